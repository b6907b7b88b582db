// The driver names the GL type of every uniform; each must map to the DataType of its GLSL type.
#include <map>
#include <string>
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>
#include "gl/backends/opengl/data_type_backend.h"
#include "gl/data_type.h"
#include "tests/gl/gl_test_context.h"

using namespace Qor::GL;
using QorTest::GLTestContext;

namespace {

// One expected mapping. A vector counts as one column, so vec3 is 1 by 3, and a matrix follows
// GLSL's columns-first naming, so mat2x3 has 2 columns and 3 rows. Scalars, images and samplers
// are 1 by 1.
struct UniformType
{
	DataType type;
	const char* glsl;
	unsigned columns;
	unsigned rows;
};

// Drives both the generated shader and the checks on the driver's answer. A new row must be a type
// that use_of() can write an expression for; a new sampler also needs a coordinate there.
const UniformType uniform_types[] =
{
	{ FLOAT, "float", 1, 1 }, { DOUBLE, "double", 1, 1 }, { INT, "int", 1, 1 }, { UNSIGNED_INT, "uint", 1, 1 },
	{ BOOL, "bool", 1, 1 },
	{ FLOAT_VEC2, "vec2", 1, 2 }, { FLOAT_VEC3, "vec3", 1, 3 }, { FLOAT_VEC4, "vec4", 1, 4 },
	{ INT_VEC2, "ivec2", 1, 2 }, { INT_VEC3, "ivec3", 1, 3 }, { INT_VEC4, "ivec4", 1, 4 },
	{ UNSIGNED_INT_VEC2, "uvec2", 1, 2 }, { UNSIGNED_INT_VEC3, "uvec3", 1, 3 }, { UNSIGNED_INT_VEC4, "uvec4", 1, 4 },
	{ BOOL_VEC2, "bvec2", 1, 2 }, { BOOL_VEC3, "bvec3", 1, 3 }, { BOOL_VEC4, "bvec4", 1, 4 },
	{ FLOAT_MAT2, "mat2", 2, 2 }, { FLOAT_MAT3, "mat3", 3, 3 }, { FLOAT_MAT4, "mat4", 4, 4 },
	{ FLOAT_MAT2x3, "mat2x3", 2, 3 }, { FLOAT_MAT2x4, "mat2x4", 2, 4 }, { FLOAT_MAT3x2, "mat3x2", 3, 2 },
	{ FLOAT_MAT3x4, "mat3x4", 3, 4 }, { FLOAT_MAT4x2, "mat4x2", 4, 2 }, { FLOAT_MAT4x3, "mat4x3", 4, 3 },
	{ DOUBLE_MAT2, "dmat2", 2, 2 }, { DOUBLE_MAT3, "dmat3", 3, 3 }, { DOUBLE_MAT4, "dmat4", 4, 4 },
	{ DOUBLE_MAT2x3, "dmat2x3", 2, 3 }, { DOUBLE_MAT2x4, "dmat2x4", 2, 4 }, { DOUBLE_MAT3x2, "dmat3x2", 3, 2 },
	{ DOUBLE_MAT3x4, "dmat3x4", 3, 4 }, { DOUBLE_MAT4x2, "dmat4x2", 4, 2 }, { DOUBLE_MAT4x3, "dmat4x3", 4, 3 },
	{ IMAGE_1D, "image1D", 1, 1 }, { IMAGE_2D, "image2D", 1, 1 }, { IMAGE_3D, "image3D", 1, 1 },
	{ IMAGE_CUBE, "imageCube", 1, 1 }, { IMAGE_1D_ARRAY, "image1DArray", 1, 1 },
	{ IMAGE_2D_ARRAY, "image2DArray", 1, 1 }, { IMAGE_CUBE_ARRAY, "imageCubeArray", 1, 1 },
	{ SAMPLER_1D, "sampler1D", 1, 1 }, { SAMPLER_2D, "sampler2D", 1, 1 }, { SAMPLER_3D, "sampler3D", 1, 1 },
	{ SAMPLER_CUBE, "samplerCube", 1, 1 }, { SAMPLER_1D_ARRAY, "sampler1DArray", 1, 1 },
	{ SAMPLER_2D_ARRAY, "sampler2DArray", 1, 1 }, { SAMPLER_CUBE_ARRAY, "samplerCubeArray", 1, 1 },
	{ SAMPLER_1D_SHADOW, "sampler1DShadow", 1, 1 }, { SAMPLER_2D_SHADOW, "sampler2DShadow", 1, 1 },
	{ SAMPLER_CUBE_SHADOW, "samplerCubeShadow", 1, 1 }, { SAMPLER_1D_ARRAY_SHADOW, "sampler1DArrayShadow", 1, 1 },
	{ SAMPLER_2D_ARRAY_SHADOW, "sampler2DArrayShadow", 1, 1 },
	{ SAMPLER_CUBE_ARRAY_SHADOW, "samplerCubeArrayShadow", 1, 1 }
};

// A use of the uniform u_<glsl> that keeps it active, as a float.
std::string use_of(const UniformType& u)
{
	std::string name = std::string("u_")+u.glsl;
	std::string t = u.glsl;
	// Images and samplers are picked out by prefix before the size is looked at. They are 1 by 1
	// in the table and would otherwise reach the final float(name), which GLSL doesn't allow for
	// them.
	if(t.compare(0, 5, "image")==0)
	{
		// imageLoad takes integer coordinates whose count depends on the type: one for 1D, two for
		// 2D and 1D arrays, three for 3D, cube, 2D array and cube array images.
		const char* coord = (t=="image1D" ? "0" : t=="image2D" || t=="image1DArray" ? "ivec2(0)" : "ivec3(0)");
		return "imageLoad("+name+", "+coord+").x";
	}
	if(t.compare(0, 7, "sampler")==0)
	{
		// The coordinate includes the array layer and, for shadow samplers, the reference value. A
		// sampler2DArray thus takes vec3, and its shadow form vec4. The sampler1DShadow needs vec3
		// as well, although its second component is unused.
		const std::map<std::string, std::string> coords =
		{
			{ "sampler1D", "0.5" }, { "sampler2D", "vec2(0.5)" }, { "sampler3D", "vec3(0.5)" },
			{ "samplerCube", "vec3(1.0)" }, { "sampler1DArray", "vec2(0.5)" }, { "sampler2DArray", "vec3(0.5)" },
			{ "samplerCubeArray", "vec4(1.0)" }, { "sampler1DShadow", "vec3(0.5)" }, { "sampler2DShadow", "vec3(0.5)" },
			{ "samplerCubeShadow", "vec4(1.0)" }, { "sampler1DArrayShadow", "vec3(0.5)" },
			{ "sampler2DArrayShadow", "vec4(0.5)" }
		};
		// Four components are already taken by direction and layer, so the reference value is a
		// separate argument. This type has no entry in coords, and at() would throw for it, hence
		// the early return.
		if(t=="samplerCubeArrayShadow")
			return "texture("+name+", vec4(1.0), 0.5)";
		// A shadow lookup gives a single float, whereas the others give a vec4 of which the first
		// component is taken.
		std::string lookup = "texture("+name+", "+coords.at(t)+")";
		return t.find("Shadow")!=std::string::npos ? lookup : lookup+".x";
	}
	// One element is enough to keep the whole matrix active. The float() conversion lets double
	// matrices be added to the float sum.
	if(u.columns>1)
		return "float("+name+"[0][0])";
	if(u.rows>1)
		return "float("+name+".x)";
	return "float("+name+")";
}

// Builds a compute shader with one uniform per table row. The row for mat2 gives "uniform mat2
// u_mat2;" and "r += float(u_mat2[0][0]);". Because the sum goes to a storage buffer, the uniforms
// affect the output and the linker has no ground to drop them as unused.
std::string shader_source()
{
	std::string decls;
	std::string sum;
	for(const UniformType& u: uniform_types)
	{
		std::string t = u.glsl;
		// An image that is read needs a format qualifier in its declaration; the other uniforms
		// get no layout.
		std::string layout = (t.compare(0, 5, "image")==0 ? "layout(rgba32f) readonly " : "");
		decls += layout+"uniform "+t+" u_"+t+";\n";
		sum += "\tr += "+use_of(u)+";\n";
	}
	// The #version directive has to come before the declarations. A compute shader is a complete
	// program by itself, so no other stage is needed.
	return "#version 450\nlayout(local_size_x = 1) in;\nlayout(std430, binding = 0) buffer Out { float r; };\n"+decls+
		"void main()\n{\n"+sum+"}\n";
}

} // namespace

TEST(DataTypeGL, UniformTypesFromDriver)
{
	// Has to come before the function lookups, which need a usable context. A machine without one
	// skips the test instead of failing it.
	if(!GLTestContext::available())
		GTEST_SKIP() << GLTestContext::get_error();

	// The entry points are fetched from the test context and cast to their prototypes, so this
	// test doesn't depend on the engine's own function loading.
	auto create_shader = reinterpret_cast<PFNGLCREATESHADERPROC>(GLTestContext::get_proc("glCreateShader"));
	auto shader_source_fn = reinterpret_cast<PFNGLSHADERSOURCEPROC>(GLTestContext::get_proc("glShaderSource"));
	auto compile_shader = reinterpret_cast<PFNGLCOMPILESHADERPROC>(GLTestContext::get_proc("glCompileShader"));
	auto get_shader_iv = reinterpret_cast<PFNGLGETSHADERIVPROC>(GLTestContext::get_proc("glGetShaderiv"));
	auto get_shader_log = reinterpret_cast<PFNGLGETSHADERINFOLOGPROC>(GLTestContext::get_proc("glGetShaderInfoLog"));
	auto create_program = reinterpret_cast<PFNGLCREATEPROGRAMPROC>(GLTestContext::get_proc("glCreateProgram"));
	auto attach_shader = reinterpret_cast<PFNGLATTACHSHADERPROC>(GLTestContext::get_proc("glAttachShader"));
	auto link_program = reinterpret_cast<PFNGLLINKPROGRAMPROC>(GLTestContext::get_proc("glLinkProgram"));
	auto get_program_iv = reinterpret_cast<PFNGLGETPROGRAMIVPROC>(GLTestContext::get_proc("glGetProgramiv"));
	auto get_program_log = reinterpret_cast<PFNGLGETPROGRAMINFOLOGPROC>(GLTestContext::get_proc("glGetProgramInfoLog"));
	auto get_active_uniform = reinterpret_cast<PFNGLGETACTIVEUNIFORMPROC>(GLTestContext::get_proc("glGetActiveUniform"));
	// Stops here if a function is absent, before any of the pointers is called.
	ASSERT_TRUE(create_shader && shader_source_fn && compile_shader && get_shader_iv && get_shader_log &&
		create_program && attach_shader && link_program && get_program_iv && get_program_log && get_active_uniform);

	std::string source = shader_source();
	const char* text = source.c_str();
	GLuint shader = create_shader(GL_COMPUTE_SHADER);
	shader_source_fn(shader, 1, &text, nullptr);
	compile_shader(shader);
	GLint ok = 0;
	// Zero-filled, so that printing it is harmless even when the driver writes no log.
	char log[4096] = { };
	get_shader_iv(shader, GL_COMPILE_STATUS, &ok);
	get_shader_log(shader, sizeof(log), nullptr, log);
	// The source is printed with the log because it is generated and exists in no file to look it
	// up in.
	ASSERT_TRUE(ok) << log << source;

	GLuint program = create_program();
	attach_shader(program, shader);
	link_program(program);
	get_program_iv(program, GL_LINK_STATUS, &ok);
	get_program_log(program, sizeof(log), nullptr, log);
	ASSERT_TRUE(ok) << log;

	// Keyed by name, since the order in which a driver numbers its uniforms is its own choice and
	// need not match the table.
	std::map<std::string, GLenum> reported;
	GLint n_uniforms = 0;
	get_program_iv(program, GL_ACTIVE_UNIFORMS, &n_uniforms);
	for(GLint i=0; i<n_uniforms; ++i)
	{
		// Must hold the longest name with its zero: u_samplerCubeArrayShadow has 24 characters, so
		// 64 is ample.
		char name[64];
		GLint size;
		GLenum type;
		get_active_uniform(program, i, sizeof(name), nullptr, &size, &type, name);
		reported[name] = type;
	}

	for(const UniformType& u: uniform_types)
	{
		SCOPED_TRACE(u.glsl);
		auto i = reported.find(std::string("u_")+u.glsl);
		// A uniform that the driver dropped or renamed ends the test here, because the iterator is
		// dereferenced next.
		ASSERT_NE(reported.end(), i);
		// Both directions are checked against the value the driver reported, not against a GL
		// constant, so a wrong pair of conversions that merely undo each other would still fail.
		EXPECT_EQ(u.type, from_gl_type(i->second));
		EXPECT_EQ(i->second, get_gl_type(u.type));
		EXPECT_EQ(u.columns, get_type_columns(u.type));
		EXPECT_EQ(u.rows, get_type_rows(u.type));
	}
}
