// Arrays of samplers and of uniform blocks set through the renderer, a render method and
// program data, on every road a program is built by: our GLSL for targets with and without
// layout(binding), and our SPIR-V.  Each texture has a colour of its own, so a wrong unit shows.
#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "core/format.h"
#include "gl/material/program_data.h"
#include "gl/material/render_method.h"
#include "gl/pipeline/clear_value.h"
#include "gl/pipeline/glsl_module.h"
#include "gl/pipeline/spirv_module.h"
#include "gl/render/render_target.h"
#include "gl/sl/compiler.h"
#include "gl/texture_2d.h"
#include "gl/texture_2d_array.h"
#include "gl/texture_cube.h"
#include "tests/gl/pipeline/compiler_program.h"
#include "tests/gl/render/render_fixture.h"

using namespace Qor::GL;
using QorTest::Rgba;

namespace {

enum Needs: unsigned
{
	LAYERS = 1,
	BLOCKS = 2
};

struct Road
{
	const char* name;
	enum Kind { TARGET, MODULE, SPIRV } kind;
	GraphicsApi api;
	Version version;
	bool geometry;
	unsigned has;
};

const Road roads[] =
{
	{ "es20", Road::TARGET, OPENGL_ES, Version(2, 0), false, 0 },
	{ "gl33", Road::TARGET, OPENGL, Version(3, 3), true, LAYERS|BLOCKS },
	{ "gl41", Road::TARGET, OPENGL, Version(4, 1), true, LAYERS|BLOCKS },
	{ "es30", Road::TARGET, OPENGL_ES, Version(3, 0), false, LAYERS|BLOCKS },
	{ "gl45", Road::TARGET, OPENGL, Version(4, 5), true, LAYERS|BLOCKS },
	// The module as the engine builds it for the device, 4.5 on llvmpipe, and as SPIR-V.
	{ "module", Road::MODULE, OPENGL, Version(), true, LAYERS|BLOCKS },
	{ "spirv", Road::SPIRV, OPENGL, Version(), true, LAYERS|BLOCKS }
};

/** What one pixel column shows: a value read in one stage.  A geometry
stage's read is made in the vertex stage where the road has none. */
struct Read
{
	char stage;
	const char* expression;
	Rgba expected;
	unsigned needs;
};

const Rgba tex_colours[2] = { { 255, 0, 0, 255 }, { 0, 255, 0, 255 } };
const Rgba cube_colours[2] = { { 0, 0, 255, 255 }, { 255, 255, 0, 255 } };
const Rgba single_colour = { 255, 0, 255, 255 };
// Read by one stage alone.
const Rgba pair_colours[2] = { { 255, 128, 0, 255 }, { 128, 0, 255, 255 } };
// Two layers in each of two array textures.
const Rgba layer_colours[2][2] = { { { 0, 255, 255, 255 }, { 128, 0, 0, 255 } }, { { 0, 128, 0, 255 }, { 0, 0, 128, 255 } } };
const Rgba block_colours[2] = { { 51, 102, 153, 255 }, { 204, 153, 102, 255 } };
const Rgba block_w_colours[2] = { { 102, 51, 0, 255 }, { 0, 51, 204, 255 } };

const Read reads[] =
{
	{ 'f', "texture(tex[0], centre)", tex_colours[0], 0 },
	{ 'f', "texture(tex[1], centre)", tex_colours[1], 0 },
	{ 'f', "texture(cubes[0], direction)", cube_colours[0], 0 },
	{ 'v', "texture(cubes[1], direction)", cube_colours[1], 0 },
	{ 'f', "texture(single, centre)", single_colour, 0 },
	{ 'v', "texture(single, centre)", single_colour, 0 },
	{ 'f', "texture(pair[0], centre)", pair_colours[0], 0 },
	{ 'f', "texture(pair[1], centre)", pair_colours[1], 0 },
	{ 'v', "from_helper()", tex_colours[1], 0 },
	{ 'f', "from_helper()", tex_colours[1], 0 },
	{ 'g', "texture(tex[0], centre)", tex_colours[0], 0 },
	{ 'g', "texture(cubes[1], direction)", cube_colours[1], 0 },
	{ 'f', "texture(layers[0], vec3(centre, 1.0))", layer_colours[0][1], LAYERS },
	{ 'g', "texture(layers[1], vec3(centre, 0.0))", layer_colours[1][0], LAYERS },
	{ 'v', "texture(layers[1], vec3(centre, 1.0))", layer_colours[1][1], LAYERS },
	{ 'f', "p[0].v", block_colours[0], BLOCKS },
	{ 'f', "p[1].v", block_colours[1], BLOCKS },
	{ 'v', "p[1].v", block_colours[1], BLOCKS },
	{ 'g', "p[0].v", block_colours[0], BLOCKS },
	{ 'f', "p[0].w", block_w_colours[0], BLOCKS },
	{ 'g', "p[1].w", block_w_colours[1], BLOCKS }
};

const unsigned n_reads = sizeof(reads)/sizeof(reads[0]);

bool takes(const Road& road, const Read& read)
{
	return (read.needs&road.has)==read.needs;
}

/** The module: a varying per read of an earlier stage, which the fragment
stage shows in the read's column. */
std::string make_module(const Road& road)
{
	std::string common = "uniform sampler2D tex[2];\nuniform samplerCube cubes[2];\nuniform sampler2D single;\nuniform sampler2D pair[2];\n";
	if(road.has&LAYERS)
		common += "uniform sampler2DArray layers[2];\n";
	if(road.has&BLOCKS)
		common += "uniform P { vec4 v; vec4 w; } p[2];\n";
	common += "const vec2 centre = vec2(0.5);\nconst vec3 direction = vec3(1.0, 0.0, 0.0);\n"
		"vec4 from_helper() { return texture(tex[1], centre); }\n";

	std::string vertex = "layout(location=0) in vec3 vertex;\n";
	std::string vertex_body = "  gl_Position = vec4(vertex, 1.0);\n";
	std::string geometry = "layout(triangles) in;\nlayout(triangle_strip, max_vertices=3) out;\n";
	std::string geometry_body;
	std::string fragment = "layout(location=0) out vec4 frag_color;\n";
	std::string fragment_body = "  int column = int(gl_FragCoord.x);\n  vec4 c = vec4(0.0);\n";
	for(unsigned i=0; i<n_reads; ++i)
	{
		const Read& r = reads[i];
		if(!takes(road, r))
			continue;
		std::string value = r.expression;
		if(r.stage=='v' || (r.stage=='g' && !road.geometry))
		{
			vertex += Qor::format("out vec4 vr%d;\n", i);
			vertex_body += Qor::format("  vr%d = %s;\n", i, value);
			value = Qor::format("vr%d", i);
			if(road.geometry)
			{
				geometry += Qor::format("in vec4 vr%d[];\n", i);
				value = Qor::format("vr%d[i]", i);
			}
		}
		if(r.stage!='f' && road.geometry)
		{
			geometry += Qor::format("out vec4 gr%d;\n", i);
			geometry_body += Qor::format("    gr%d = %s;\n", i, value);
			value = Qor::format("gr%d", i);
		}
		if(r.stage!='f')
			fragment += Qor::format("in vec4 %s;\n", value);
		fragment_body += Qor::format("  if(column==%d)\n    c = %s;\n", i, value);
	}

	std::string text = common+"#pragma QOR stage(vertex)\n"+vertex+"void main()\n{\n"+vertex_body+"}\n";
	if(road.geometry)
		text += "#pragma QOR stage(geometry)\n"+geometry+"void main()\n{\n  for(int i=0; i<3; ++i)\n  {\n"
			"    gl_Position = gl_in[i].gl_Position;\n"+geometry_body+"    EmitVertex();\n  }\n}\n";
	return text+"#pragma QOR stage(fragment)\n"+fragment+"void main()\n{\n"+fragment_body+"  frag_color = c;\n}\n";
}

/** The program and the module it may have been built from. */
struct Built
{
	std::unique_ptr<Module> module;
	std::unique_ptr<Program> program;
};

Built build(const Road& road, const std::string& text)
{
	Built built;
	if(road.kind==Road::TARGET)
	{
		SL::Compiler compiler(SL::Features::from_api_version(road.api, road.version));
		compiler.set_source(text, "<module>");
		compiler.specialize({});
		compiler.compile(SL::Compiler::PROGRAM);
		built.program = std::make_unique<QorTest::CompilerProgram>(compiler);
		return built;
	}
	if(road.kind==Road::MODULE)
		built.module = std::make_unique<GlslModule>();
	else
		built.module = std::make_unique<SpirVModule>();
	built.module->set_source(text);
	built.program = std::make_unique<Program>(*built.module, std::map<std::string, int>());
	return built;
}

std::unique_ptr<Texture2D> make_2d(const Rgba& c)
{
	auto tex = std::make_unique<Texture2D>();
	tex->storage(RGBA8, 1, 1, 1);
	const unsigned char texel[4] = { static_cast<unsigned char>(c[0]), static_cast<unsigned char>(c[1]),
		static_cast<unsigned char>(c[2]), static_cast<unsigned char>(c[3]) };
	tex->image(0, texel, 4);
	return tex;
}

std::unique_ptr<TextureCube> make_cube(const Rgba& c)
{
	auto tex = std::make_unique<TextureCube>();
	tex->storage(RGBA8, 1, 1);
	const unsigned char texel[4] = { static_cast<unsigned char>(c[0]), static_cast<unsigned char>(c[1]),
		static_cast<unsigned char>(c[2]), static_cast<unsigned char>(c[3]) };
	for(unsigned f=0; f<6; ++f)
		tex->image(static_cast<TextureCubeFace>(f), 0, texel, 4);
	return tex;
}

std::unique_ptr<Texture2DArray> make_layers(const Rgba (&c)[2])
{
	auto tex = std::make_unique<Texture2DArray>();
	tex->storage(RGBA8, 1, 1, 2, 1);
	for(unsigned l=0; l<2; ++l)
	{
		const unsigned char texel[4] = { static_cast<unsigned char>(c[l][0]), static_cast<unsigned char>(c[l][1]),
			static_cast<unsigned char>(c[l][2]), static_cast<unsigned char>(c[l][3]) };
		tex->layer_image(0, l, texel);
	}
	return tex;
}

void set_colour(ProgramData& data, const char* name, const Rgba& c)
{
	data.uniform(Tag(name), c[0]/255.0f, c[1]/255.0f, c[2]/255.0f, c[3]/255.0f);
}

class RendererTexturesTest: public QorTest::RenderTest, public testing::WithParamInterface<Road>
{ };

void PrintTo(const Road& road, std::ostream* out)
{
	*out << road.name;
}

} // namespace

TEST_P(RendererTexturesTest, ArraysOfSamplersAndBlocksReadWhatWasSetByName)
{
	const Road& road = GetParam();
	const std::string text = make_module(road);
	Built built;
	try
	{
		built = build(road, text);
	}
	catch(const std::exception& e)
	{
		FAIL() << e.what() << "\n" << text;
	}
	const Program& program = *built.program;
	// Each element under its own name, after the one before; the first under the bare name too.
	const int unit = program.get_uniform_binding(Tag("cubes"));
	EXPECT_GE(unit, 0);
	EXPECT_EQ(unit, program.get_uniform_binding(Tag("cubes[0]")));
	EXPECT_EQ(unit+1, program.get_uniform_binding(Tag("cubes[1]")));
	EXPECT_EQ(-1, program.get_uniform_binding(Tag("cubes[2]")));
	if(road.has&BLOCKS)
	{
		const int point = program.get_uniform_block_binding(Tag("P[0]"));
		EXPECT_GE(point, 0);
		EXPECT_EQ(point, program.get_uniform_block_binding(Tag("P")));
		EXPECT_EQ(point+1, program.get_uniform_block_binding(Tag("P[1]")));
	}

	const std::unique_ptr<Texture2D> tex[2] = { make_2d(tex_colours[0]), make_2d(tex_colours[1]) };
	const std::unique_ptr<TextureCube> cubes[2] = { make_cube(cube_colours[0]), make_cube(cube_colours[1]) };
	const std::unique_ptr<Texture2D> single = make_2d(single_colour);
	const std::unique_ptr<Texture2D> pair[2] = { make_2d(pair_colours[0]), make_2d(pair_colours[1]) };
	std::unique_ptr<Texture2DArray> layers[2];
	if(road.has&LAYERS)
		for(unsigned i=0; i<2; ++i)
			layers[i] = make_layers(layer_colours[i]);

	// Element 0 by the bare name and by its own; the others by theirs, through a render method too.
	RenderMethod method;
	method.set_texture(Tag("cubes[1]"), cubes[1].get());
	method.set_texture(Tag("tex[1]"), tex[1].get());
	method.set_texture(Tag("pair[1]"), pair[1].get());
	if(road.has&LAYERS)
		method.set_texture(Tag("layers[1]"), layers[1].get());
	// The first element's members by the name GL reports and by the element's own, one each.
	ProgramData data((road.has&BLOCKS) ? &program : nullptr);
	set_colour(data, "P[0].v", block_colours[0]);
	set_colour(data, "P.w", block_w_colours[0]);
	set_colour(data, "P[1].v", block_colours[1]);
	set_colour(data, "P[1].w", block_w_colours[1]);

	auto quad = QorTest::make_rect(-1, -1, 1, 1);
	RenderTarget target(n_reads, 1, FrameFormat(COLOR_ATTACHMENT));
	renderer.begin();
	renderer.set_framebuffer(&target.get_framebuffer());
	const ClearValue clear(Color(0, 0, 0, 0));
	renderer.clear(&clear);
	method.apply(renderer);
	renderer.set_shader_program(&program, ((road.has&BLOCKS) ? &data : nullptr));
	renderer.set_texture(Tag("tex"), tex[0].get(), nullptr);
	renderer.set_texture(Tag("cubes[0]"), cubes[0].get(), nullptr);
	renderer.set_texture(Tag("single"), single.get(), nullptr);
	renderer.set_texture(Tag("pair"), pair[0].get(), nullptr);
	if(road.has&LAYERS)
		renderer.set_texture(Tag("layers[0]"), layers[0].get(), nullptr);
	quad->draw(renderer);
	renderer.end();

	for(unsigned i=0; i<n_reads; ++i)
	{
		if(!takes(road, reads[i]))
			continue;
		EXPECT_EQ(reads[i].expected, QorTest::read_pixel(target.get_framebuffer(), i, 0))
			<< "column " << i << ": " << reads[i].expression << " in stage " << reads[i].stage;
	}
	if(HasFailure())
		std::cout << text;
}

TEST_P(RendererTexturesTest, ALoneBlockIsNotFilledByNamesOfAFirstElement)
{
	const Road& road = GetParam();
	if(!(road.has&BLOCKS))
		GTEST_SKIP() << "no uniform blocks on " << road.name;
	auto text = [](const char* declarator, const char* block){
		return Qor::format("uniform P { vec4 v; vec4 w; } %s;\n#pragma QOR stage(vertex)\n"
			"layout(location=0) in vec3 vertex;\nvoid main() { gl_Position = vec4(vertex, 1.0); }\n"
			"#pragma QOR stage(fragment)\nlayout(location=0) out vec4 frag_color;\n"
			"void main() { frag_color = (int(gl_FragCoord.x)==0 ? %s.v : %s.w); }\n", declarator, block, block);
	};
	Built array = build(road, text("p[2]", "p[0]"));
	Built lone = build(road, text("p", "p"));

	/* A store that filled the first element under its names then meets a lone
	block of the same members, which takes the other store's values. */
	ProgramData elements;
	set_colour(elements, "P[0].v", block_colours[0]);
	set_colour(elements, "P[0].w", block_w_colours[0]);
	ProgramData bare;
	set_colour(bare, "P.v", block_colours[1]);
	set_colour(bare, "P.w", block_w_colours[1]);

	auto quad = QorTest::make_rect(-1, -1, 1, 1);
	RenderTarget target(2, 1, FrameFormat(COLOR_ATTACHMENT));
	renderer.begin();
	renderer.set_framebuffer(&target.get_framebuffer());
	renderer.set_shader_program(array.program.get(), &elements);
	quad->draw(renderer);
	EXPECT_EQ(block_colours[0], QorTest::read_pixel(target.get_framebuffer(), 0, 0));
	renderer.set_shader_program(lone.program.get(), &bare);
	renderer.add_shader_data(elements);
	quad->draw(renderer);
	renderer.end();
	EXPECT_EQ(block_colours[1], QorTest::read_pixel(target.get_framebuffer(), 0, 0));
	EXPECT_EQ(block_w_colours[1], QorTest::read_pixel(target.get_framebuffer(), 1, 0));
}

INSTANTIATE_TEST_SUITE_P(Roads, RendererTexturesTest, testing::ValuesIn(roads),
	[](const testing::TestParamInfo<Road>& info){ return std::string(info.param.name); });
