/*
 * Builds a flat rectangle as a four-vertex triangle strip, with one normal and the same texture
 * coordinate at every corner.
 */
#ifndef QOR_TESTS_GL_SEQUENCE_RECT_MESH_H
#define QOR_TESTS_GL_SEQUENCE_RECT_MESH_H

#include <memory>
#include "gl/mesh.h"
#include "gl/render/mesh_builder.h"

namespace QorTest {

/// A rectangle over x0..x1 and y0..y1 at height z, facing +Z.
inline std::unique_ptr<Qor::GL::Mesh> make_rect(float x0, float x1, float y0, float y1, float z)
{
	using namespace Qor::GL;
	auto mesh = std::make_unique<Mesh>((VERTEX3, NORMAL3, TEXCOORD2));
	{
		MeshBuilder builder(*mesh);
		builder.begin(TRIANGLE_STRIP);
		// In this order the strip's first triangle runs counterclockwise seen from +Z, matching
		// the winding set below.
		const float corners[4][2] = { { x0, y0 }, { x1, y0 }, { x0, y1 }, { x1, y1 } };
		for(const auto& c: corners)
		{
			builder.normal(0, 0, 1);
			builder.texcoord(0, 0);
			builder.vertex(c[0], c[1], z);
		}
		builder.end();
	}
	mesh->set_winding(COUNTERCLOCKWISE);
	return mesh;
}

} // namespace QorTest

#endif
