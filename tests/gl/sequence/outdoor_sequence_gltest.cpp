// A ".seq" that puts a shadow map and a sky around a lit floor and a caster, built by the
// builder and rendered into the window: the read-back shows the sky where nothing is drawn
// and the caster's shadow on the floor.
#include <cmath>
#include <memory>
#include <vector>
#include <gtest/gtest.h>
#include "datafile/collection_item_type.h"
#include "gl/backends/opengl/gl_api.h"
#include "gl/extensions/ext_framebuffer_object.h"
#include "gl/material/directional_light.h"
#include "gl/material/technique.h"
#include "gl/mesh.h"
#include "gl/render/camera.h"
#include "gl/render/renderer.h"
#include "gl/render/window_view.h"
#include "gl/sequence/sequence.h"
#include "gl/sequence/sequence_builder.h"
#include "gl/sequence/sequence_template.h"
#include "gl/sequence/shadow_map.h"
#include "gl/sequence/sky.h"
#include "tests/gl/gl_device_fixture.h"
#include "tests/gl/material/text_resources.h"
#include "tests/gl/sequence/rect_mesh.h"

using namespace Qor::GL;
using QorTest::make_rect;
using Qor::LinAl::Vector3;
using Qor::LinAl::Vector4;

namespace {

/// A mesh drawn with its technique's method for the tag, if it has one.
class TechniqueMesh: public Renderable
{
public:
	Mesh& mesh;
	const Technique& technique;

	TechniqueMesh(Mesh& m, const Technique& t): mesh(m), technique(t) { }

	void render(Renderer& renderer, Tag tag) override
	{
		if(!technique.has_method(tag))
			return;
		renderer.push_state();
		technique.get_method(tag).apply(renderer);
		mesh.draw(renderer);
		renderer.pop_state();
	}
};

/// Renders each of its parts in turn.
class Group: public Renderable
{
public:
	std::vector<Renderable*> parts;

	void setup_frame(Renderer& r) override { for(Renderable* p: parts) p->setup_frame(r); }
	void finish_frame() override { for(Renderable* p: parts) p->finish_frame(); }
	void render(Renderer& r, Tag tag) override { for(Renderable* p: parts) p->render(r, tag); }
};

class OutdoorSequenceTest: public QorTest::GLDeviceTest
{
protected:
	QorTest::TextResources res{ true };
	Renderer renderer;

	OutdoorSequenceTest() { renderer.begin(); }
	~OutdoorSequenceTest() override { renderer.end(); }
};

/// The window pixel that a world point lands on.
void to_pixel(const Camera& camera, const Vector3& p, int& x, int& y)
{
	const Vector4 c = camera.get_projection_matrix()*(camera.get_view_matrix()*Vector4(p.x, p.y, p.z, 1));
	x = static_cast<int>(std::floor((c.x/c.w*0.5f+0.5f)*64));
	y = static_cast<int>(std::floor((c.y/c.w*0.5f+0.5f)*64));
}

} // namespace

TEST_F(OutdoorSequenceTest, SkyBehindAndShadowOnTheFloor)
{
	res.add_file("sun.light", "type directional;\ndirection 0 0 -1;\ncolor 0.6 0.6 0.6;\n");
	res.add_file("sun.lightn", "light \"sun.light\";\n");
	res.add_file("floor.tech", "method \"\" { receive_shadows true; material { type basic; diffuse 0.5 0.25 1; }; };\n");
	res.add_file("caster.tech",
		"method \"\" { material { type basic; diffuse 1 1 1; }; };\n"
		"method \"shadow\" { shader \"occluder.glsl.shader\"; };\n");
	// The casters are a sequence of their own, which clears the light's region once.
	res.add_file("casters.seq",
		"clear { depth 1; };\n"
		"renderable \"caster\";\n"
		"step \"shadow\" \"caster\" { depth_test LEQUAL; };\n");
	res.add_file("outdoor.seq",
		"clear { color 0 0 0 1; depth 1; };\n"
		"renderable \"scene\";\n"
		"renderable \"caster\";\n"
		"sequence \"casters\" \"casters.seq\" { renderable \"caster\" \"caster\"; };\n"
		"effect \"shadows\"\n"
		"{\n"
		"\ttype shadow_map;\n"
		"\tcontent \"scene\";\n"
		"\tlighting \"sun.lightn\";\n"
		"\tsize 256;\n"
		"\ttarget 0 0 0;\n"
		"\tradius 2;\n"
		"\tdarkness 0.75;\n"
		"\tlight \"sun.light\" { size 256; shadow_caster \"casters\"; };\n"
		"};\n"
		"effect \"sky\" { type sky; content \"shadows\"; sun \"sun.light\"; };\n"
		"step \"\" \"sky\" { depth_test LEQUAL; lighting \"sun.lightn\"; };\n");

	auto floor_mesh = make_rect(-2, 2, -2, 2, 0);
	auto caster_mesh = make_rect(-2, 0, -1, 1, 0.5f);
	TechniqueMesh floor(*floor_mesh, res.get<Technique>("floor.tech"));
	TechniqueMesh caster(*caster_mesh, res.get<Technique>("caster.tech"));
	Group scene;
	scene.parts = { &floor, &caster };

	WindowView view(window);
	Camera camera;
	camera.set_aspect_ratio(1.0f);
	camera.set_position(Vector3(0, -4, 1.5f));
	camera.set_look_direction(Vector3(0, 1, -0.2f));
	view.set_camera(&camera);

	SequenceBuilder builder(res.get<SequenceTemplate>("outdoor.seq"));
	builder.set_renderable("scene", scene);
	builder.set_renderable("caster", caster);
	std::unique_ptr<Sequence> seq = builder.build(view);
	view.set_content(seq.get());

	// Two frames: the second one's shadows follow what the first one left.
	std::vector<unsigned char> px(64*64*4);
	for(unsigned frame=0; frame<2; ++frame)
	{
		// The view's frame without its swap, so that the back buffer can be read.
		view.View::render(renderer);
		glFinish();
		glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
		glReadBuffer(GL_BACK);
		glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
		SCOPED_TRACE(frame);

		// High up in the middle the view looks above the horizon at a clear day's sky.
		const unsigned char* sky = &px[(62*64+32)*4];
		EXPECT_GT(sky[2], 3);
		EXPECT_GT(sky[2], sky[0]);

		// The sky has lit the sun through the air above it.
		const Color t = res.get<DirectionalLight>("sun.light").get_transmittance();
		EXPECT_NEAR(0.92058f, t.r, 1e-4f);

		// Beside the caster the floor takes the sun; under it, a quarter of it.
		const float diffuse[3] = { 0.5f, 0.25f, 1.0f };
		const float sun[3] = { 0.6f*t.r, 0.6f*t.g, 0.6f*t.b };
		const struct { Vector3 at; float light; } points[] = {
			{ Vector3(1.0f, -0.25f, 0), 1.0f }, { Vector3(1.5f, 0.5f, 0), 1.0f },
			{ Vector3(-1.0f, -0.25f, 0), 0.25f }, { Vector3(-1.5f, -0.5f, 0), 0.25f },
		};
		for(const auto& p: points)
		{
			int x, y;
			to_pixel(camera, p.at, x, y);
			ASSERT_TRUE(x>=0 && x<64 && y>=0 && y<64) << p.at.x << "," << p.at.y;
			const unsigned char* c = &px[(y*64+x)*4];
			for(unsigned i=0; i<3; ++i)
				EXPECT_NEAR(std::round((0.2f+sun[i]*p.light)*diffuse[i]*255), c[i], 3)
					<< p.at.x << "," << p.at.y << " channel " << i;
		}
	}
}
