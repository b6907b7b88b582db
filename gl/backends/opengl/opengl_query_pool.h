#ifndef QOR_GL_BACKENDS_OPENGL_OPENGL_QUERY_POOL_H
#define QOR_GL_BACKENDS_OPENGL_OPENGL_QUERY_POOL_H

#include <cstdint>
#include <vector>
#include "gl/query_type.h"

namespace Qor {
namespace GL {

/// GL query target (a GLenum); std::invalid_argument for an unknown type.
unsigned get_gl_query_type(QueryType type);

/// The GL query names of a pool, in pool order.
class OpenGLQueryPool
{
protected:
	std::uint32_t gl_type;
	std::vector<std::uint32_t> queries;

	/** No names yet.  Needs GL_ARB_occlusion_query and
	GL_ARB_occlusion_query2. */
	explicit OpenGLQueryPool(QueryType type);
	/// Takes over the names and leaves the other pool empty.
	OpenGLQueryPool(OpenGLQueryPool&& other) noexcept;
	OpenGLQueryPool& operator=(OpenGLQueryPool&& other) noexcept;
	~OpenGLQueryPool();

	/** Deletes the names past size, or generates new ones up to it; the
	names kept do not change. */
	void resize(unsigned size);

public:
	OpenGLQueryPool(const OpenGLQueryPool&) = delete;
	OpenGLQueryPool& operator=(const OpenGLQueryPool&) = delete;

	/** The result of query index, waiting for it; for an occlusion query 1
	when any sample passed, else 0.  std::out_of_range
	"QueryPool::get_result" for an index past the pool. */
	unsigned get_result(unsigned index) const;

	std::uint32_t get_gl_type() const { return gl_type; }
	/// The GL name of query index; std::out_of_range "QueryPool::get_query".
	std::uint32_t get_query(unsigned index) const;

private:
	void delete_queries() noexcept;
};

} // namespace GL
} // namespace Qor

#endif
