#ifndef QOR_GL_QUERY_POOL_H
#define QOR_GL_QUERY_POOL_H

#include "core/non_copyable.h"
#include "gl/backends/opengl/opengl_query_pool.h"
#include "gl/query_type.h"

namespace Qor {
namespace GL {

class Renderer;

/// A resizable set of GL queries of one type, addressed by index.
class QueryPool: public OpenGLQueryPool
{
private:
	QueryType type;
	unsigned size = 0;

public:
	/// Runs one query of a pool through a renderer for as long as it lives.
	class ScopedQuery: public NonCopyable
	{
	private:
		Renderer& renderer;
		const QueryPool& pool;
		unsigned index;

	public:
		ScopedQuery(Renderer&, const QueryPool&, unsigned index);
		~ScopedQuery();
	};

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
