#ifndef QOR_GL_BATCH_H
#define QOR_GL_BATCH_H

#include <cstddef>
#include <cstdint>
#include <vector>
#include "datafile/object_loader.h"
#include "gl/backends/opengl/opengl_batch.h"
#include "gl/bufferable.h"
#include "gl/data_type.h"
#include "gl/primitive_type.h"

namespace Qor {
namespace GL {

/**
The vertex indices of one primitive type, 16-bit until an index needs 32.
65535 (or 4294967295 when 32-bit) is the restart index and never a real index.
*/
class Batch: public OpenGLBatch, public Bufferable
{
public:
	class Loader: public DataFile::ObjectLoader<Batch>
	{
	private:
		unsigned max_index_line = 0;

	public:
		explicit Loader(Batch&);

		/// The line of the first indices statement holding the batch's highest index.
		unsigned get_max_index_line() const { return max_index_line; }
	private:
		void indices(const std::vector<unsigned>&);
		void patch_size(unsigned);
	};

private:
	PrimitiveType prim_type;
	DataType index_type = UNSIGNED_SHORT;
	std::vector<std::uint8_t> data;
	unsigned max_index = 0;
	unsigned patch_size = 3;

public:
	explicit Batch(PrimitiveType);
	Batch(Batch&&) = default;

	PrimitiveType get_type() const { return prim_type; }
	DataType get_data_type() const { return index_type; }
	unsigned get_patch_size() const { return patch_size; }
	unsigned get_max_index() const { return max_index; }
	std::size_t size() const { return data.size()/get_type_size(index_type); }

	/// invalid_operation unless a PATCHES batch; std::invalid_argument for 0.
	void set_patch_size(unsigned);
	/// Converts the stored indices to UNSIGNED_SHORT or UNSIGNED_INT.
	void set_data_type(DataType);

	Batch& append(unsigned index);
	Batch& append(const std::vector<unsigned>& indices);
	/// Joins another batch of the same type, with a restart index or degenerate triangles between.
	Batch& append(const Batch& other);
	/// Appends one primitive's indices, joined to the ones before as a batch of them would be.
	Batch& append_primitive(const std::vector<unsigned>& indices);
	/** The same as append_primitive for each run of indices; a shorter last run
	is a primitive too, and a run of 0 takes them all. */
	Batch& append_primitives(const unsigned* indices, std::size_t count, std::size_t run);
	bool can_append(PrimitiveType) const;
	unsigned get_index(std::size_t i) const;

	std::uint64_t get_data_size() const override { return data.size(); }
	const void* get_data_pointer() const override { return data.data(); }
	unsigned get_alignment() const override { return get_type_size(index_type); }

private:
	/// Separates what follows, starting at index first, from the primitives already there.
	void join(unsigned first);
	void append_index(unsigned);
	void append_raw(unsigned);
	void end_change();
};

} // namespace GL
} // namespace Qor

#endif
