#ifndef QOR_GL_MATERIAL_PROGRAM_DATA_H
#define QOR_GL_MATERIAL_PROGRAM_DATA_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "datafile/object_loader.h"
#include "gl/data_type.h"
#include "gl/linal/matrix.h"
#include "gl/linal/vector.h"
#include "gl/pipeline/reflect_data.h"
#include "gl/tag.h"

namespace Qor {
namespace GL {

class Buffer;
class Matrix;
class PipelineState;
class Program;
class UniformBlock;
struct Color;

/**
Typed uniform values keyed by tag, for any shader program.  Up to 32 uniforms
are kept as records sorted by tag over one byte array in creation order; a
uniform's index is its record's position, and bit i of every uniform mask
stands for index i.  Every change raises the generation once per round of
pending changes, so that users copy the values again only when they moved.

Applied with a program, the values go into that program's uniform blocks: one
UniformBlock per distinct block layout, shared by every program that shows it,
and all named blocks in one buffer.  A member of the first element of an array
of blocks is filled from "P.v", as GL names it, or else from "P[0].v", as the
other elements' are from "P[1].v".
*/
class ProgramData
{
public:
	/// Reads uniform statements into a store.
	class Loader: public DataFile::ObjectLoader<ProgramData>
	{
	public:
		explicit Loader(ProgramData&);

	private:
		void uniform1i(const std::string&, int);
		void uniform1f(const std::string&, float);
		void uniform2i(const std::string&, int, int);
		void uniform2f(const std::string&, float, float);
		void uniform3i(const std::string&, int, int, int);
		void uniform3f(const std::string&, float, float, float);
		void uniform4i(const std::string&, int, int, int, int);
		void uniform4f(const std::string&, float, float, float, float);
		/// Element type and components of an array keyword; 0 and 0 take the first element's.
		struct ArrayElement
		{
			DataType type;
			unsigned size;
		};

		void uniform_array(ArrayElement, const std::string&);
	};

	/// Collects the elements of an array block; all elements have one type and size.
	class ArrayLoader: public DataFile::Loader
	{
	private:
		DataType type;
		unsigned element_size;
		std::vector<std::uint8_t> values;

	public:
		/// Type 0 and size 0 take them from the first element.
		ArrayLoader(DataType type, unsigned element_size);

		DataType get_type() const { return type; }
		unsigned get_element_size() const { return element_size; }
		/// Elements read so far.
		unsigned get_count() const;
		/// 4 bytes per component.
		const std::uint8_t* get_values() const { return values.data(); }

	private:
		void uniform1i(int);
		void uniform1f(float);
		void uniform2f(float, float);
		void uniform3f(float, float, float);
		void uniform4f(float, float, float, float);
		/// std::logic_error "heterogeneous array contents" unless the element fits the earlier ones.
		void add_element(DataType, unsigned n, const void* data);
	};

	/// One uniform: elements of type at data_offset in the byte array.
	struct UniformRecord
	{
		Tag tag;
		/// Its low byte is the size of one element.
		DataType type;
		std::uint32_t array_size;
		std::uint32_t data_offset;
		std::uint32_t data_size;
	};

	static constexpr unsigned MAX_UNIFORMS = 32;
	/// Change mask value of a change in the set of uniforms itself.
	static constexpr std::uint32_t ALL = 0xFFFFFFFFu;

private:
	/// Member tables of up to this many uniforms live inside their layout block.
	static constexpr unsigned INLINE_MEMBERS = 16;
	/// Index byte of a block member that this store lacks.
	static constexpr std::uint8_t NO_INDEX = 0xFF;

	/// The values of one block layout, whichever programs show it.
	struct LayoutBlock
	{
		std::uint32_t layout_hash = 0;
		/// Indices of this store's uniforms that are members of the block.
		std::uint32_t used = 0;
		/// Values to write again; ALL: the index table first.
		std::uint32_t dirty = 0;
		/// Made once the block has a present uniform.
		std::unique_ptr<UniformBlock> block;
		/// Record index per member in member order, or NO_INDEX.
		std::uint8_t inline_indices[INLINE_MEMBERS] = { };
		/// For blocks of more than INLINE_MEMBERS members.
		std::unique_ptr<std::uint8_t[]> extra_indices;

		explicit LayoutBlock(std::uint32_t hash);
		LayoutBlock(LayoutBlock&&) noexcept;
		LayoutBlock& operator=(LayoutBlock&&) noexcept;
		~LayoutBlock();

		std::uint8_t* get_indices() { return extra_indices ? extra_indices.get() : inline_indices; }
	};

	/** A program layout is a header entry followed by one binding entry per
	block that it binds (the default block and named blocks with data). */
	struct ProgramEntry
	{
		std::uint32_t layout_hash = 0;
		/// -1 in headers and for the default block.
		std::int32_t bind_point = -1;
		/// Position in layout_blocks; -1 in headers.
		std::int32_t block_index = -1;
		/// Header: union of the layout blocks' used masks.
		std::uint32_t used = ALL;
		/// Header: work pending for this program.
		std::uint32_t dirty = ALL;
		/// Binding: the layout block's UniformBlock while it has used uniforms.
		UniformBlock* block = nullptr;
	};

	/// When set, setters refuse tags that this program lacks or that name samplers.
	const Program* reference_program = nullptr;
	std::vector<UniformRecord> records;
	std::vector<std::uint8_t> values;
	std::uint32_t generation = 0;
	mutable std::uint32_t change_mask = 0;
	bool dynamic = false;
	/// Holds the named uniform blocks; made when the first such block is.
	mutable std::unique_ptr<Buffer> buffer;
	/// The block that joined the buffer's chain last.
	mutable UniformBlock* chain_tail = nullptr;
	/// Sorted by layout hash.
	mutable std::vector<LayoutBlock> layout_blocks;
	/// Sorted by program layout hash.
	mutable std::vector<ProgramEntry> programs;

public:
	/// Without a reference program, any tag is accepted.
	explicit ProgramData(const Program* reference = nullptr);
	/// Takes everything over but the dynamic flag; the source is left empty.
	ProgramData(ProgramData&&) noexcept;
	ProgramData& operator=(ProgramData&&) noexcept;
	~ProgramData();

	ProgramData(const ProgramData&) = delete;
	ProgramData& operator=(const ProgramData&) = delete;

	/* Setters.  A new tag is inserted; an existing one must keep its type
	(invalid_operation "ProgramData::uniform"), and a longer array grows it
	while a shorter one replaces only its first elements.  A 33rd tag raises
	too_many_uniforms.  Matrices are column-major, columns x rows. */
	void uniform(Tag, int);
	void uniform(Tag, unsigned);
	void uniform(Tag, float);
	void uniform(Tag, int, int);
	void uniform(Tag, int, int, int);
	void uniform(Tag, int, int, int, int);
	void uniform(Tag, unsigned, unsigned);
	void uniform(Tag, unsigned, unsigned, unsigned);
	void uniform(Tag, unsigned, unsigned, unsigned, unsigned);
	void uniform(Tag, float, float);
	void uniform(Tag, float, float, float);
	void uniform(Tag, float, float, float, float);
	void uniform(Tag, const LinAl::Vector<float, 2>&);
	void uniform(Tag, const LinAl::Vector<float, 3>&);
	void uniform(Tag, const LinAl::Vector<float, 4>&);
	/// A vec4 of red, green, blue and alpha.
	void uniform(Tag, const Color&);
	void uniform(Tag, const LinAl::Matrix<float, 3, 3>&);
	void uniform(Tag, const Matrix&);
	void uniform2(Tag, const int*);
	void uniform2(Tag, const unsigned*);
	void uniform2(Tag, const float*);
	void uniform3(Tag, const int*);
	void uniform3(Tag, const unsigned*);
	void uniform3(Tag, const float*);
	void uniform4(Tag, const int*);
	void uniform4(Tag, const unsigned*);
	void uniform4(Tag, const float*);
	void uniform_matrix2(Tag, const float*);
	void uniform_matrix3x2(Tag, const float*);
	void uniform_matrix4x2(Tag, const float*);
	void uniform_matrix2x3(Tag, const float*);
	void uniform_matrix3(Tag, const float*);
	void uniform_matrix4x3(Tag, const float*);
	void uniform_matrix2x4(Tag, const float*);
	void uniform_matrix3x4(Tag, const float*);
	void uniform_matrix4(Tag, const float*);
	void uniform1_array(Tag, unsigned count, const int*);
	void uniform1_array(Tag, unsigned count, const unsigned*);
	void uniform1_array(Tag, unsigned count, const float*);
	void uniform2_array(Tag, unsigned count, const int*);
	void uniform2_array(Tag, unsigned count, const unsigned*);
	void uniform2_array(Tag, unsigned count, const float*);
	void uniform3_array(Tag, unsigned count, const int*);
	void uniform3_array(Tag, unsigned count, const float*);
	void uniform4_array(Tag, unsigned count, const int*);
	void uniform4_array(Tag, unsigned count, const unsigned*);
	void uniform4_array(Tag, unsigned count, const float*);
	void uniform_matrix2_array(Tag, unsigned count, const float*);
	void uniform_matrix3x2_array(Tag, unsigned count, const float*);
	void uniform_matrix4x2_array(Tag, unsigned count, const float*);
	void uniform_matrix2x3_array(Tag, unsigned count, const float*);
	void uniform_matrix3_array(Tag, unsigned count, const float*);
	void uniform_matrix4x3_array(Tag, unsigned count, const float*);
	void uniform_matrix2x4_array(Tag, unsigned count, const float*);
	void uniform_matrix3x4_array(Tag, unsigned count, const float*);
	void uniform_matrix4_array(Tag, unsigned count, const float*);

	/** The setter all others go through: count elements of type from bytes.
	std::invalid_argument "ProgramData::add_uniform" for no elements, a type
	of size 0, no bytes or a size beyond 32-bit offsets. */
	void add_uniform(Tag, DataType type, unsigned count, const void* bytes);

	/// key_error with the tag when source lacks it.
	void copy_uniform(const ProgramData& source, Tag);
	void copy_uniforms(const ProgramData& source);
	/// Nothing happens for an absent tag.
	void remove_uniform(Tag);

	/// In ascending tag order.
	std::vector<Tag> get_uniform_tags() const;
	/// Null when absent.
	const UniformRecord* find_uniform(Tag) const;
	/// The byte array that the records index.
	const std::vector<std::uint8_t>& get_values() const { return values; }
	std::uint32_t get_generation() const { return generation; }
	/// Changes not yet handed to uniform blocks.
	std::uint32_t get_change_mask() const { return change_mask; }
	bool is_dynamic() const { return dynamic; }

	/// Accepted and ignored: program data carries no debug labels.
	void set_debug_name(const std::string&) { }

	/** Brings the program's uniform blocks up to date and binds them in the
	state; frame goes to the buffer uploads.  incomplete_uniform_block with
	the block's name when the store fills a named block only in part; the
	program then keeps failing until the missing values are set. */
	void apply(const Program&, PipelineState&, unsigned frame) const;

private:
	/// Drops everything but the generation, as a moved-from store.
	void leave_empty();
	/// key_error or invalid_operation "ProgramData::uniform" against the reference program.
	void check_uniform_tag(Tag) const;
	/// Index of the tag's record, or -1.
	int locate_uniform(Tag) const;
	void flag_changed(std::uint32_t mask);
	/// A new buffer (never at the old one's address) for the chain, without storage.
	void replace_buffer() const;

	/// Position of the program's header entry, after handing it the pending changes.
	std::size_t sync_program_blocks(const Program&) const;
	/// Position of the program's header entry, built with its blocks when new.
	std::size_t get_program_entry(const Program&) const;
	/// Rebuilds the index table; may make the UniformBlock and join it to the buffer.
	void resolve_block_uniforms(LayoutBlock&, const ReflectData::UniformBlockInfo&) const;
	/// Stores the present members whose uniforms are in the block's dirty mask into the UniformBlock.
	void write_block_values(LayoutBlock&, const ReflectData::UniformBlockInfo&) const;
	/** Record indices of the block's members and the used mask, without
	changing anything; incomplete_uniform_block for a named block that is
	only partly present. */
	std::uint32_t find_block_uniforms(const ReflectData::UniformBlockInfo&, std::uint8_t* indices) const;
	/// Storage for the whole chain when the buffer has less.
	void update_buffer_storage() const;
};

} // namespace GL
} // namespace Qor

#endif
