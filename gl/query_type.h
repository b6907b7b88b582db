#ifndef QOR_GL_QUERY_TYPE_H
#define QOR_GL_QUERY_TYPE_H

#include <cstdint>

namespace Qor {
namespace GL {

/// What the queries of a pool measure.
enum QueryType: std::uint32_t
{
	/// Whether any sample passed the depth and stencil tests.
	OCCLUSION_QUERY
};

} // namespace GL
} // namespace Qor

#endif
