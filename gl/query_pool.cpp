#include "gl/query_pool.h"

namespace Qor {
namespace GL {

QueryPool::QueryPool(QueryType t, unsigned n):
	OpenGLQueryPool(t),
	type(t)
{
	resize(n);
}

void QueryPool::resize(unsigned n)
{
	size = n;
	OpenGLQueryPool::resize(size);
}

} // namespace GL
} // namespace Qor
