/*
 * Gathers positions and indices in client-side objects, gives each its own static buffer, then
 * joins both in one vertex setup. The constructor does all of it in a fixed order, since each
 * buffer is sized from data already appended.
 */
#ifndef QOR_BENCH_TRIANGLE_GEOMETRY_H
#define QOR_BENCH_TRIANGLE_GEOMETRY_H

#include <vector>
#include "gl/batch.h"
#include "gl/buffer.h"
#include "gl/vertex_array.h"
#include "gl/vertex_format.h"
#include "gl/vertex_setup.h"

namespace QorBench {

/// Indexed triangles of three-float positions, uploaded and ready to bind; needs a current device.
struct TriangleGeometry
{
	Qor::GL::VertexArray vertices{Qor::GL::VERTEX3};
	Qor::GL::Buffer vertex_buffer;
	Qor::GL::Buffer index_buffer;
	Qor::GL::Batch batch{Qor::GL::TRIANGLES};
	// Declared last, so it is destroyed before the arrays and buffers it was given.
	Qor::GL::VertexSetup setup;

	TriangleGeometry(const std::vector<float>& positions, const std::vector<unsigned>& indices)
	{
		using namespace Qor::GL;
		// Needs whole triples: with 7 floats the third pass would read up to positions[8].
		for(unsigned i=0; i*3<positions.size(); ++i)
		{
			vertices.append();
			float* v = reinterpret_cast<float*>(vertices.modify(i));
			for(unsigned k=0; k<3; ++k)
				v[k] = positions[i*3+k];
		}
		vertex_buffer.storage(vertices.get_required_buffer_size(false), STATIC);
		vertices.use_buffer(&vertex_buffer);
		vertices.refresh(0);
		batch.append(indices);
		index_buffer.storage(batch.get_required_buffer_size(false), STATIC);
		batch.use_buffer(&index_buffer);
		batch.refresh(0);
		setup.set_format(VERTEX3);
		setup.set_vertex_array(vertices);
		setup.set_index_buffer(&index_buffer, batch.get_data_type());
		setup.refresh();
	}
};

} // namespace QorBench

#endif
