// Materials drawn through the renderer on llvmpipe: the read-back pixels against the shading
// formulas, computed by python3.
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <gtest/gtest.h>
#include "datafile/collection_item_type.h"
#include "gl/backends/opengl/gl_api.h"
#include "gl/framebuffer.h"
#include "gl/material/directional_light.h"
#include "gl/material/lighting.h"
#include "gl/material/technique.h"
#include "gl/mesh.h"
#include "gl/pipeline/clear_value.h"
#include "gl/render/camera.h"
#include "gl/render/mesh_builder.h"
#include "gl/render/renderer.h"
#include "gl/texture_2d.h"
#include "tests/gl/gl_device_fixture.h"
#include "tests/gl/material/run_python.h"
#include "tests/gl/material/text_resources.h"

using namespace Qor::GL;
using Rgb = std::array<int, 3>;

namespace {

/// Three integers that python3 prints separated by spaces.
Rgb python_rgb(const std::string& expr)
{
	Rgb c = { -1, -1, -1 };
	std::sscanf(QorTest::run_python("print("+expr+")").c_str(), "%d %d %d", &c[0], &c[1], &c[2]);
	return c;
}

/// A square over the whole view at z = 0, facing +Z, with texture coordinates.
std::unique_ptr<Mesh> make_square()
{
	auto mesh = std::make_unique<Mesh>((VERTEX3, NORMAL3, TEXCOORD2));
	{
		MeshBuilder builder(*mesh);
		builder.begin(TRIANGLE_STRIP);
		const float corners[4][2] = { { -1, -1 }, { 1, -1 }, { -1, 1 }, { 1, 1 } };
		for(const auto& c: corners)
		{
			builder.normal(0, 0, 1);
			builder.texcoord((c[0]+1)/2, (c[1]+1)/2);
			builder.vertex(c[0], c[1], 0);
		}
		builder.end();
	}
	mesh->set_winding(COUNTERCLOCKWISE);
	return mesh;
}

class MaterialPixelTest: public QorTest::GLDeviceTest
{
protected:
	QorTest::TextResources res{ true };
	Renderer renderer;
	Framebuffer window_fb = Framebuffer::system();
	Camera camera;
	std::unique_ptr<Mesh> square = make_square();

	MaterialPixelTest()
	{
		window_fb.resize_system(64, 64);
		camera.set_orthographic(2, 2);
		camera.set_depth_clip(0.1f, 10.0f);
		camera.set_position(Vector3(0, 0, 1));
		camera.set_look_direction(Vector3(0, 0, -1));
	}

	/// Draws the square with the method of the empty tag and reads the middle pixel.
	Rgb draw(const Technique& technique, const Lighting* lighting = nullptr)
	{
		renderer.begin();
		renderer.set_framebuffer(&window_fb);
		renderer.set_camera(camera);
		// One value per attachment of the window: colour, then depth and stencil.
		const ClearValue values[3] = { ClearValue(Color(0, 0, 0, 1)), ClearValue(1.0f), ClearValue(1.0f) };
		renderer.clear(values);
		renderer.push_state();
		if(lighting)
			renderer.add_shader_data(lighting->get_shader_data());
		technique.get_method(Tag()).apply(renderer);
		square->draw(renderer);
		renderer.pop_state();
		unsigned char p[4] = { };
		glReadBuffer(GL_BACK);
		glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
		renderer.end();
		return { p[0], p[1], p[2] };
	}
};

void expect_near(const Rgb& expected, const Rgb& actual, int tolerance)
{
	for(unsigned i=0; i<3; ++i)
		EXPECT_NEAR(expected[i], actual[i], tolerance) << "channel " << i;
}

} // namespace

TEST_F(MaterialPixelTest, TexturedUnlitIsTexelTimesColour)
{
	auto texture = std::make_unique<Texture2D>();
	texture->storage(RGBA8, 1, 1, 1);
	const unsigned char texel[4] = { 200, 100, 50, 255 };
	texture->image(0, texel, sizeof(texel));
	res.add("texel.tex", std::move(texture));
	res.add_file("flat.tech", "method \"\" { material { type unlit; texture \"texel.tex\"; color 0.5 1 0.25; }; };\n");

	Rgb expected = python_rgb("*(round(t*c) for t, c in ((200, 0.5), (100, 1.0), (50, 0.25)))");
	expect_near(expected, draw(res.get<Technique>("flat.tech")), 1);
}

TEST_F(MaterialPixelTest, BasicMaterialUnderOneDirectionalLight)
{
	res.add_file("lit.tech", "method \"\" { material { type basic; diffuse 0.5 0.25 1; }; };\n");
	Lighting lighting;
	DirectionalLight sun;
	sun.set_color(Color(0.9f, 0.8f, 0.7f));
	sun.set_direction(Vector3(0, -0.6f, -0.8f));
	lighting.attach(sun);

	// ambient × diffuse + light × diffuse × max(n·l, 0), with l against the light's direction.
	const std::string formula = "*(round(255*min(1, 0.2*d + c*d*max(0, %s))) for d, c in ((0.5, 0.9), (0.25, 0.8), (1.0, 0.7)))";
	const Technique& t = res.get<Technique>("lit.tech");
	char expr[256];
	std::snprintf(expr, sizeof(expr), formula.c_str(), "0.8");
	expect_near(python_rgb(expr), draw(t, &lighting), 2);

	// Only the light's slot is rewritten, and the pixel follows it.
	sun.set_direction(Vector3(0, 0, -1));
	std::snprintf(expr, sizeof(expr), formula.c_str(), "1.0");
	expect_near(python_rgb(expr), draw(t, &lighting), 2);
	sun.set_direction(Vector3(0, 0, 1));
	std::snprintf(expr, sizeof(expr), formula.c_str(), "-1.0");
	expect_near(python_rgb(expr), draw(t, &lighting), 2);
}

/* Each element of a sampler array takes its texture from a technique's line of its name, and an
inheriting technique's texture line replaces one element by its slot.  'shadow_map' hashes to the
unit two after 'tex' among the 192 of llvmpipe, inside the array's run; the gl33 run draws it
without layout(binding), where the engine gives the elements their units. */
TEST_F(MaterialPixelTest, TechniqueTexturesReachEachElementOfASamplerArray)
{
	const unsigned char texels[5][4] = { { 200, 0, 0, 255 }, { 0, 150, 0, 255 }, { 0, 0, 100, 255 }, { 0, 90, 0, 255 }, { 40, 0, 0, 255 } };
	const char* names[5] = { "a.tex", "b.tex", "c.tex", "d.tex", "e.tex" };
	for(unsigned i=0; i<5; ++i)
	{
		auto texture = std::make_unique<Texture2D>();
		texture->storage(RGBA8, 1, 1, 1);
		texture->image(0, texels[i], sizeof(texels[i]));
		res.add(names[i], std::move(texture));
	}
	res.add_file("arrays.glsl",
		"uniform sampler2D tex[3];\nuniform sampler2D shadow_map;\n"
		"#pragma QOR stage(vertex)\nlayout(location=0) in vec3 vertex;\nvoid main() { gl_Position = vec4(vertex, 1.0); }\n"
		"#pragma QOR stage(fragment)\nlayout(location=0) out vec4 frag_color;\n"
		"void main() { vec2 c = vec2(0.5); frag_color = vec4(texture(tex[0], c).r+texture(shadow_map, c).r, texture(tex[1], c).g, texture(tex[2], c).b, 1.0); }\n");
	res.add_file("parent.tech", "method \"\" {\n  shader \"arrays.glsl.shader\";\n  texture \"tex\" { texture \"a.tex\"; };\n"
		"  texture \"tex[1]\" { texture \"b.tex\"; slot \"second\"; };\n  texture \"tex[2]\" { texture \"c.tex\"; };\n"
		"  texture \"shadow_map\" { texture \"e.tex\"; };\n};\n");
	res.add_file("child.tech", "inherit \"parent.tech\" { texture \"second\" \"d.tex\"; };\n");

	EXPECT_EQ((Rgb{ 240, 150, 100 }), draw(res.get<Technique>("parent.tech")));
	EXPECT_EQ((Rgb{ 240, 90, 100 }), draw(res.get<Technique>("child.tech")));
}
