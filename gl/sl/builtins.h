#ifndef QOR_GL_SL_BUILTINS_H
#define QOR_GL_SL_BUILTINS_H

#include "gl/sl/stage.h"

namespace Qor {
namespace GL {
namespace SL {

/** The built-in declarations of a stage type (the shared ones for SHARED),
parsed from "_builtin.glsl" on the first call and kept until exit.  Null when
the file is missing or has no section of that type.  The first call throws
what parsing the file throws; later calls return null then. */
const Stage* get_builtins(Stage::Type);

/** What diagnostics and errors call the source of the built-in declarations,
whose nodes have source -1. */
extern const char builtin_source_name[];

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
