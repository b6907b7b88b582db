#ifndef QOR_TESTS_GL_RENDER_SCENE_PROBE_H
#define QOR_TESTS_GL_RENDER_SCENE_PROBE_H

#include <optional>
#include <string>
#include <vector>
#include "gl/geometry/bounding_sphere.h"
#include "gl/matrix.h"
#include "gl/render/renderable.h"

namespace QorTest {

/// A renderable that writes its name into a log for each call a scene makes of it.
class SceneProbe: public Qor::GL::Renderable
{
public:
	std::string name;
	std::vector<std::string>* log = nullptr;
	std::optional<Qor::GL::Matrix> matrix;
	std::optional<Qor::Geometry::BoundingSphere<float, 3>> sphere;

	/// Placed at p with a sphere of radius r around its origin.
	void place(float x, float y, float z, float r)
	{
		matrix = Qor::GL::Matrix::translation(Qor::GL::Vector3(x, y, z));
		sphere = Qor::Geometry::BoundingSphere<float, 3>(Qor::GL::Vector3(0, 0, 0), r);
	}

	const Qor::GL::Matrix* get_matrix() const override { return matrix ? &*matrix : nullptr; }
	const Qor::Geometry::BoundingSphere<float, 3>* get_bounding_sphere() const override { return sphere ? &*sphere : nullptr; }
	void setup_frame(Qor::GL::Renderer&) override { log->push_back("setup "+name); }
	void finish_frame() override { log->push_back("finish "+name); }
	void render(Qor::GL::Renderer&, Qor::GL::Tag) override { log->push_back(name); }
};

/// The log's entries joined by spaces.
inline std::string joined(const std::vector<std::string>& log)
{
	std::string s;
	for(const std::string& e: log)
		s += (s.empty() ? "" : " ")+e;
	return s;
}

} // namespace QorTest

#endif
