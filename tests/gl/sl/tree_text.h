#ifndef QOR_TESTS_GL_SL_TREE_TEXT_H
#define QOR_TESTS_GL_SL_TREE_TEXT_H

#include <string>
#include "gl/sl/syntax.h"

namespace Qor {
namespace GL {
namespace SL {

/** A compact one-line printout of a node for table tests: every operator
application in parentheses, blocks in braces when they were braced. */
std::string tree_text(const Node&);
/** The statements of a block, each followed by a blank when not the last. */
std::string tree_text(const Block&);

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
