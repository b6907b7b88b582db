#include "gl/geometry/hyper_sphere.h"

namespace Qor {
namespace Geometry {

// The one instantiation the engine uses is compiled once here.
template class HyperSphere<float, 3>;

} // namespace Geometry
} // namespace Qor
