#ifndef QOR_GL_DETAIL_BUILTIN_TABLE_H
#define QOR_GL_DETAIL_BUILTIN_TABLE_H

#include <cstddef>

namespace Qor {
namespace GL {
namespace Internal {

/// One file compiled into the program; data[size] is a zero byte outside the file.
struct BuiltinFile
{
	const char* name;
	const char* data;
	std::size_t size;
};

/// The files of gl/builtin/ in registration order, each table ended by a null name.
/// Made at build time by cmake/embed_builtin.cmake.
extern const BuiltinFile builtin_data_files[];
extern const BuiltinFile shaderlib_files[];

} // namespace Internal
} // namespace GL
} // namespace Qor

#endif
