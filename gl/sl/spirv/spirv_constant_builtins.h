#ifndef QOR_GL_SL_SPIRV_SPIRV_CONSTANT_BUILTINS_H
#define QOR_GL_SL_SPIRV_SPIRV_CONSTANT_BUILTINS_H

#include <string>
#include <vector>
#include "core/variant.h"

namespace Qor {
namespace GL {
namespace SL {

/** The value of a built-in function of the common, exponential,
trigonometric, geometric, vector relational and integer bit families on
constant arguments, each given by
its components, as the shader computes it in single precision.  Returns
false for the other functions and where the result is undefined (the square
root of a negative value, a clamp whose bounds cross).  A scalar argument of
a component-wise function serves every component. */
bool evaluate_constant_builtin(const std::string& name, const std::vector<std::vector<Variant>>& args,
	std::vector<Variant>& result);

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
