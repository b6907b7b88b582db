/*
 * Keeps a list of GL query names that grows and shrinks at its end, so a name keeps its index for
 * as long as it is in the pool. The pool owns the names: a move empties the source, and deletion
 * happens on a shrink, on assignment over the pool or in the destructor.
 */
#include "gl/backends/opengl/opengl_query_pool.h"
#include <stdexcept>
#include "gl/extensions/arb_occlusion_query.h"
#include "gl/extensions/arb_occlusion_query2.h"

namespace Qor {
namespace GL {

unsigned get_gl_query_type(QueryType type)
{
	if(type==OCCLUSION_QUERY)
		return GL_ANY_SAMPLES_PASSED;
	throw std::invalid_argument("get_gl_query_type");
}

// gl_type is set before the body runs, so an unknown type throws before any extension is asked
// for.
OpenGLQueryPool::OpenGLQueryPool(QueryType type):
	gl_type(get_gl_query_type(type))
{
	static RequiredExtension _query(GL_ARB_occlusion_query);
	static RequiredExtension _query2(GL_ARB_occlusion_query2);
}

OpenGLQueryPool::OpenGLQueryPool(OpenGLQueryPool&& other) noexcept:
	gl_type(other.gl_type),
	queries(std::move(other.queries))
{
	other.queries.clear();
}

OpenGLQueryPool& OpenGLQueryPool::operator=(OpenGLQueryPool&& other) noexcept
{
	// Without this test a self-move would delete the very names it has to keep.
	if(&other!=this)
	{
		delete_queries();
		gl_type = other.gl_type;
		queries = std::move(other.queries);
		other.queries.clear();
	}
	return *this;
}

OpenGLQueryPool::~OpenGLQueryPool()
{
	delete_queries();
}

void OpenGLQueryPool::delete_queries() noexcept
{
	if(!queries.empty())
		glDeleteQueries(queries.size(), queries.data());
	queries.clear();
}

void OpenGLQueryPool::resize(unsigned size)
{
	const std::size_t old_size = queries.size();
	if(size<old_size)
	{
		// Going from 5 names to 2 deletes 3 of them, starting at index 2.
		glDeleteQueries(old_size-size, queries.data()+size);
		queries.resize(size);
	}
	else if(size>old_size)
	{
		// The slots must exist before GL writes to them: going from 2 names to 5 adds three zeros,
		// which are then filled from index 2.
		queries.resize(size, 0);
		glGenQueries(size-old_size, queries.data()+old_size);
	}
}

unsigned OpenGLQueryPool::get_result(unsigned index) const
{
	if(index>=queries.size())
		throw std::out_of_range("QueryPool::get_result");
	unsigned result = 0;
	glGetQueryObjectuiv(queries[index], GL_QUERY_RESULT, &result);
	return result ? 1 : 0;
}

std::uint32_t OpenGLQueryPool::get_query(unsigned index) const
{
	if(index>=queries.size())
		throw std::out_of_range("QueryPool::get_query");
	return queries[index];
}

} // namespace GL
} // namespace Qor
