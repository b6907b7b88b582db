#ifndef QOR_GL_SL_DETAIL_PARSER_LIMITS_H
#define QOR_GL_SL_DETAIL_PARSER_LIMITS_H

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

} // namespace Detail
} // namespace SL
} // namespace GL
} // namespace Qor

#endif
