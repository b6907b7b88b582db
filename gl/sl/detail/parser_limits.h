#ifndef QOR_GL_SL_DETAIL_PARSER_LIMITS_H
#define QOR_GL_SL_DETAIL_PARSER_LIMITS_H

#include <cstddef>

namespace Qor {
namespace GL {
namespace SL {
namespace Detail {

/** Levels of nested expressions and statements the parser reads; the passes
that recurse over the tree rely on it. */
const unsigned max_nesting = 1000;
/** The highest source number a pragma or line directive may name, counted
from the module's own index. */
const unsigned max_source_reference = 65536;
/** The largest source text read, far above any real module (the largest
built-in one has some 25 KB); a bigger file is refused before it is parsed.
The tree and the passes take up to some 170 bytes per byte of dense
expressions, so this also bounds a compile's memory to a few hundred MB. */
const std::size_t max_source_size = 1024*1024;
/** Errors gathered before the parser gives up on a text: past a few, more
messages help nobody, and recovering through the rest costs time. */
const unsigned max_errors = 100;

} // namespace Detail
} // namespace SL
} // namespace GL
} // namespace Qor

#endif
