/*
 * Turns the reflected default block into a list of upload calls. A static table pairs each data
 * type it covers with a GL upload function and the extension that provides it; finalize_uniforms
 * looks the members up there and stores location, element count, byte offset and function.
 * Locations and offsets come from query_uniforms, so reflection has to run first.
 */
#include "gl/backends/opengl/opengl_program.h"
#include "gl/extensions/arb_shader_objects.h"
#include "gl/extensions/ext_gpu_shader4.h"
#include "gl/extensions/nv_non_square_matrices.h"

using namespace std;

namespace Qor {
namespace GL {

namespace {

// The extension is held by pointer and tested only in finalize_uniforms, so a type that a program
// does not use demands nothing of the device.
struct UniformFuncRow
{
	DataType type;
	OpenGLProgram::UniformFunc func;
	const Extension* extension;
};

template<typename T>
const T* as(const void* data) { return static_cast<const T*>(data); }

// The lambdas capture nothing, which lets them convert to the plain function pointer of
// UniformFunc. n counts array elements, not components: two FLOAT_VEC3 values are n = 2 and six
// floats. The matrix rows pass GL_FALSE for transpose, so the data must lie column by column
// without padding.
const UniformFuncRow uniform_funcs[] =
{
	{ FLOAT, [](int l, int n, const void* d){ glUniform1fv(l, n, as<GLfloat>(d)); }, &GL_ARB_shader_objects },
	{ FLOAT_VEC2, [](int l, int n, const void* d){ glUniform2fv(l, n, as<GLfloat>(d)); }, &GL_ARB_shader_objects },
	{ FLOAT_VEC3, [](int l, int n, const void* d){ glUniform3fv(l, n, as<GLfloat>(d)); }, &GL_ARB_shader_objects },
	{ FLOAT_VEC4, [](int l, int n, const void* d){ glUniform4fv(l, n, as<GLfloat>(d)); }, &GL_ARB_shader_objects },
	{ INT, [](int l, int n, const void* d){ glUniform1iv(l, n, as<GLint>(d)); }, &GL_ARB_shader_objects },
	{ INT_VEC2, [](int l, int n, const void* d){ glUniform2iv(l, n, as<GLint>(d)); }, &GL_ARB_shader_objects },
	{ INT_VEC3, [](int l, int n, const void* d){ glUniform3iv(l, n, as<GLint>(d)); }, &GL_ARB_shader_objects },
	{ INT_VEC4, [](int l, int n, const void* d){ glUniform4iv(l, n, as<GLint>(d)); }, &GL_ARB_shader_objects },
	{ UNSIGNED_INT, [](int l, int n, const void* d){ glUniform1uiv(l, n, as<GLuint>(d)); }, &GL_EXT_gpu_shader4 },
	{ UNSIGNED_INT_VEC2, [](int l, int n, const void* d){ glUniform2uiv(l, n, as<GLuint>(d)); }, &GL_EXT_gpu_shader4 },
	{ UNSIGNED_INT_VEC3, [](int l, int n, const void* d){ glUniform3uiv(l, n, as<GLuint>(d)); }, &GL_EXT_gpu_shader4 },
	{ UNSIGNED_INT_VEC4, [](int l, int n, const void* d){ glUniform4uiv(l, n, as<GLuint>(d)); }, &GL_EXT_gpu_shader4 },
	{ FLOAT_MAT2, [](int l, int n, const void* d){ glUniformMatrix2fv(l, n, GL_FALSE, as<GLfloat>(d)); }, &GL_ARB_shader_objects },
	{ FLOAT_MAT3, [](int l, int n, const void* d){ glUniformMatrix3fv(l, n, GL_FALSE, as<GLfloat>(d)); }, &GL_ARB_shader_objects },
	{ FLOAT_MAT4, [](int l, int n, const void* d){ glUniformMatrix4fv(l, n, GL_FALSE, as<GLfloat>(d)); }, &GL_ARB_shader_objects },
	{ FLOAT_MAT2x3, [](int l, int n, const void* d){ glUniformMatrix2x3fv(l, n, GL_FALSE, as<GLfloat>(d)); }, &GL_NV_non_square_matrices },
	{ FLOAT_MAT3x2, [](int l, int n, const void* d){ glUniformMatrix3x2fv(l, n, GL_FALSE, as<GLfloat>(d)); }, &GL_NV_non_square_matrices },
	{ FLOAT_MAT2x4, [](int l, int n, const void* d){ glUniformMatrix2x4fv(l, n, GL_FALSE, as<GLfloat>(d)); }, &GL_NV_non_square_matrices },
	{ FLOAT_MAT4x2, [](int l, int n, const void* d){ glUniformMatrix4x2fv(l, n, GL_FALSE, as<GLfloat>(d)); }, &GL_NV_non_square_matrices },
	{ FLOAT_MAT3x4, [](int l, int n, const void* d){ glUniformMatrix3x4fv(l, n, GL_FALSE, as<GLfloat>(d)); }, &GL_NV_non_square_matrices },
	{ FLOAT_MAT4x3, [](int l, int n, const void* d){ glUniformMatrix4x3fv(l, n, GL_FALSE, as<GLfloat>(d)); }, &GL_NV_non_square_matrices }
};

const UniformFuncRow* find_uniform_func(DataType type)
{
	for(const UniformFuncRow& row: uniform_funcs)
		if(row.type==type)
			return &row;
	return nullptr;
}

} // namespace

// Appends to uniform_calls without clearing it, so a second run on the same reflection would
// repeat the calls.
void OpenGLProgram::finalize_uniforms()
{
	const ReflectData::UniformBlockInfo* default_block = nullptr;
	// A binding of -1 marks the default block; the first such block is used, and a program without
	// one gets no calls.
	for(const ReflectData::UniformBlockInfo& b: reflect_data.uniform_blocks)
		if(b.binding==-1)
		{
			default_block = &b;
			break;
		}
	if(!default_block)
		return;

	for(const ReflectData::UniformInfo* u: default_block->uniforms)
	{
		if(u->location<0)
			continue;
		// Types without a row, image types among them, get no upload call; query_units reads the
		// units of images into their binding instead.
		const UniformFuncRow* row = find_uniform_func(u->type);
		if(!row)
			continue;
		// Asking loads the unit's entry points.
		if(!*row->extension)
			throw unsupported_extension(row->extension->get_name());
		uniform_calls.push_back(UniformCall{ u->location, u->array_size, u->offset, row->func });
	}
}

} // namespace GL
} // namespace Qor
