#ifndef QOR_GL_VERTEX_ARRAY_H
#define QOR_GL_VERTEX_ARRAY_H

#include <cstddef>
#include <vector>
#include "datafile/loader.h"
#include "gl/bufferable.h"
#include "gl/vertex_array_builder.h"
#include "gl/vertex_format.h"

namespace Qor {
namespace GL {

/// Interleaved vertices in one format, mirrored into a buffer.
class VertexArray: public Bufferable
{
public:
	/// Reads vertex and attribute statements, emitting one vertex per "vertex".
	class Loader: public DataFile::Loader, public VertexArrayBuilder
	{
	public:
		explicit Loader(VertexArray&);
	private:
		template<typename... Args>
		void add_builder(const std::string& keyword, void (VertexBuilder::*func)(Args...))
		{ add(keyword, static_cast<void (Loader::*)(Args...)>(func)); }
	};

private:
	VertexFormat format;
	std::vector<char> data;
	unsigned stride = 0;

public:
	VertexArray() = default;
	explicit VertexArray(const VertexFormat&);

	/// Fixes the format; invalid_operation once one is set.  An empty format sets nothing.
	void set_format(const VertexFormat&);
	const VertexFormat& get_format() const { return format; }
	unsigned get_stride() const { return stride; }
	std::size_t size() const { return stride ? data.size()/stride : 0; }

	void reserve(std::size_t n);
	/** Appends n zeroed vertices and points at the first; the pointer stays
	valid until the next append, reserve or clear. */
	char* append(std::size_t n = 1);
	/// Vertex i for writing; std::out_of_range past the end.
	char* modify(std::size_t i);
	/// Removes the vertices; the data is neither marked dirty nor moved in the buffer.
	void clear() { data.clear(); }

	std::uint64_t get_data_size() const override { return data.size(); }
	const void* get_data_pointer() const override { return data.data(); }
};

} // namespace GL
} // namespace Qor

#endif
