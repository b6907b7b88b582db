#include "gl/query_pool.h"
#include "gl/render/renderer.h"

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

QueryPool::ScopedQuery::ScopedQuery(Renderer& r, const QueryPool& p, unsigned i):
	renderer(r),
	pool(p),
	index(i)
{
	renderer.begin_query(pool, index);
}

QueryPool::ScopedQuery::~ScopedQuery()
{
	// Ending a query that began cannot fail on a live context.
	renderer.end_query(pool, index);
}

} // namespace GL
} // namespace Qor
