#ifndef QOR_GL_BUILTIN_FILES_H
#define QOR_GL_BUILTIN_FILES_H

namespace Qor {
namespace DataFile {
class BuiltinSource;
}

namespace GL {

/// Registers the engine's own samplers, meshes, placeholder image and effect shaders.
void init_builtin_data(DataFile::BuiltinSource&);
/// Registers the shader library that user shaders import.
void init_shaderlib(DataFile::BuiltinSource&);

} // namespace GL
} // namespace Qor

#endif
