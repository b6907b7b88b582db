#ifndef QOR_DEMOSCENE_DETAIL_BUILTIN_TABLE_H
#define QOR_DEMOSCENE_DETAIL_BUILTIN_TABLE_H

#include "gl/detail/builtin_table.h"

namespace Qor {
namespace DemoScene {
namespace Internal {

using BuiltinFile = GL::Internal::BuiltinFile;

/// The files of demoscene/builtin/ in registration order, ended by a null name.
/// Made at build time by cmake/embed_builtin.cmake.
extern const BuiltinFile builtin_data_files[];

} // namespace Internal
} // namespace DemoScene
} // namespace Qor

#endif
