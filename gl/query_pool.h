#ifndef QOR_GL_QUERY_POOL_H
#define QOR_GL_QUERY_POOL_H

#include "gl/backends/opengl/opengl_query_pool.h"
#include "gl/query_type.h"

namespace Qor {
namespace GL {

/// A resizable set of GL queries of one type, addressed by index.
class QueryPool: public OpenGLQueryPool
{
private:
	QueryType type;
	unsigned size = 0;

public:
	/// std::invalid_argument "get_gl_query_type" for an unknown type.
	QueryPool(QueryType type, unsigned size);

	/// Keeps the first n queries and their names; new ones are appended.
	void resize(unsigned n);

	unsigned get_size() const { return size; }
	QueryType get_type() const { return type; }
};

} // namespace GL
} // namespace Qor

#endif
