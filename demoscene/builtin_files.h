#ifndef QOR_DEMOSCENE_BUILTIN_FILES_H
#define QOR_DEMOSCENE_BUILTIN_FILES_H

namespace Qor {
namespace DataFile {
class BuiltinSource;
}

namespace DemoScene {

/// Registers the framework's own shader modules, samplers and meshes, in lookup order.
void init_builtin_files(DataFile::BuiltinSource&);

} // namespace DemoScene
} // namespace Qor

#endif
