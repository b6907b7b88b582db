// Every built-in module and the coverage module, compiled to SPIR-V, is
// loaded stage by stage into the driver and linked into one program.
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>
#include "core/io/seekable.h"
#include "datafile/builtin_source.h"
#include "gl/resources/resources.h"
#include "gl/sl/compiler.h"
#include "tests/gl/gl_test_context.h"

using namespace Qor;
using namespace Qor::GL;
using namespace Qor::GL::SL;
using QorTest::GLTestContext;

namespace {

std::string read_builtin(const std::string& name)
{
	std::unique_ptr<IO::Seekable> in = Resources::get_builtins().open(name);
	if(!in)
		return std::string();
	std::string text;
	char buf[1024];
	while(std::size_t n = in->read(buf, sizeof(buf)))
		text.append(buf, n);
	return text;
}

template<typename F>
F proc(const char* name)
{
	return reinterpret_cast<F>(GLTestContext::get_proc(name));
}

/** The shader types of the entry points of a module, by execution model. */
std::vector<GLenum> get_entry_point_types(const std::vector<std::uint32_t>& words)
{
	static const GLenum types[] = { GL_VERTEX_SHADER, GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER,
		GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER, GL_COMPUTE_SHADER };
	std::vector<GLenum> found;
	for(std::size_t i=5; i<words.size() && (words[i]>>16); i+=(words[i]>>16))
		if((words[i]&0xFFFF)==15 && words[i+1]<6)
			found.push_back(types[words[i+1]]);
	return found;
}

/** Links the entry points of the types from the SPIR-V; empty, or the driver's log. */
std::string link_spirv(const std::vector<std::uint32_t>& words, const std::vector<GLenum>& types)
{
	static auto create_shader = proc<PFNGLCREATESHADERPROC>("glCreateShader");
	static auto shader_binary = proc<PFNGLSHADERBINARYPROC>("glShaderBinary");
	static auto specialize_shader = proc<PFNGLSPECIALIZESHADERARBPROC>("glSpecializeShaderARB");
	static auto get_shader_iv = proc<PFNGLGETSHADERIVPROC>("glGetShaderiv");
	static auto get_shader_log = proc<PFNGLGETSHADERINFOLOGPROC>("glGetShaderInfoLog");
	static auto create_program = proc<PFNGLCREATEPROGRAMPROC>("glCreateProgram");
	static auto attach_shader = proc<PFNGLATTACHSHADERPROC>("glAttachShader");
	static auto link_program = proc<PFNGLLINKPROGRAMPROC>("glLinkProgram");
	static auto get_program_iv = proc<PFNGLGETPROGRAMIVPROC>("glGetProgramiv");
	static auto get_program_log = proc<PFNGLGETPROGRAMINFOLOGPROC>("glGetProgramInfoLog");
	static auto delete_program = proc<PFNGLDELETEPROGRAMPROC>("glDeleteProgram");
	static auto delete_shader = proc<PFNGLDELETESHADERPROC>("glDeleteShader");

	std::string error;
	char log[4096] = { };
	GLint ok = 0;
	GLuint program = create_program();
	std::vector<GLuint> shaders;
	for(GLenum type: types)
	{
		GLuint shader = create_shader(type);
		shaders.push_back(shader);
		shader_binary(1, &shader, GL_SHADER_BINARY_FORMAT_SPIR_V_ARB, words.data(), words.size()*4);
		specialize_shader(shader, "main", 0, nullptr, nullptr);
		get_shader_iv(shader, GL_COMPILE_STATUS, &ok);
		if(!ok)
		{
			get_shader_log(shader, sizeof(log), nullptr, log);
			error += "stage "+std::to_string(type)+": "+log;
		}
		attach_shader(program, shader);
	}
	if(error.empty())
	{
		link_program(program);
		get_program_iv(program, GL_LINK_STATUS, &ok);
		if(!ok)
		{
			get_program_log(program, sizeof(log), nullptr, log);
			error = std::string("link: ")+log;
		}
	}
	for(GLuint s: shaders)
		delete_shader(s);
	delete_program(program);
	return error;
}

class SpirVLinkTest: public testing::TestWithParam<std::string>
{ };

TEST_P(SpirVLinkTest, ModuleLinks)
{
	if(!GLTestContext::available())
		GTEST_SKIP() << GLTestContext::get_error();
	std::string name = GetParam();
	std::string text;
	if(name=="coverage")
	{
		std::ifstream in(std::string(QOR_SOURCE_DIR)+"/tests/gl/sl/data/coverage.glsl");
		std::ostringstream buf;
		buf << in.rdbuf();
		text = buf.str();
	}
	else if(name=="cooktorrance")
	{
		// The lighting needs the world position of the common vertex stage.
		text = "import common;\nimport cooktorrance;\n";
		name += "_host";
	}
	else
		text = read_builtin(name+".glsl");
	ASSERT_FALSE(text.empty());
	Compiler compiler(Features::latest(OPENGL));
	compiler.set_source(text, name+".glsl");
	compiler.compile(Compiler::SPIRV);
	std::vector<std::uint32_t> words = compiler.get_combined_spirv();

	// A compute stage makes a program of its own.
	std::vector<GLenum> graphics;
	for(GLenum type: get_entry_point_types(words))
	{
		if(type==GL_COMPUTE_SHADER)
			EXPECT_EQ("", link_spirv(words, { type }));
		else
			graphics.push_back(type);
	}
	if(!graphics.empty())
		EXPECT_EQ("", link_spirv(words, graphics));
}

INSTANTIATE_TEST_SUITE_P(Modules, SpirVLinkTest, testing::Values(
	"coverage", "common", "cooktorrance", "phong", "pbr_material", "splat", "unlit", "occluder",
	"occluder_thsm", "flat_effect", "cubemap_effect", "environment", "_bloom_blur", "_bloom_combine",
	"_colorcurve", "_ambientocclusion", "_ambientocclusion_occlude", "_ambientocclusion_combine", "_sky",
	"_sky_transmittance", "_sky_distant", "_sky_backdrop", "_pbr_fresnel_lookup", "_envmap_irradiance",
	"_envmap_specular", "qor_interface", "lighting", "shadow", "_bloom", "_pbr_prefilter"),
	[](const testing::TestParamInfo<std::string>& info){
		std::string n = info.param;
		return (n[0]=='_' ? "effect"+n : n);
	});

}
