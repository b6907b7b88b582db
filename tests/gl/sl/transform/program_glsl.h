#ifndef QOR_TESTS_GL_SL_TRANSFORM_PROGRAM_GLSL_H
#define QOR_TESTS_GL_SL_TRANSFORM_PROGRAM_GLSL_H

#include <string>

namespace Qor {
namespace GL {
namespace SL {

/** The GLSL that a program compile makes of one fragment stage. */
std::string compile_fragment(const std::string& text);
/** The same without the optimiser loop, then with one run of the constant
folder, so that nothing folded is inlined or removed. */
std::string fold_fragment(const std::string& text);
/** The text without spaces and tabs, so that checks don't depend on the
formatter's spacing. */
std::string squeeze(const std::string&);

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
