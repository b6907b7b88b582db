#ifndef QOR_GL_RENDER_INSTANCE_ARRAY_H
#define QOR_GL_RENDER_INSTANCE_ARRAY_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>
#include "core/non_copyable.h"
#include "datafile/derived_object_loader.h"
#include "datafile/object_loader.h"
#include "gl/render/object_instance.h"
#include "gl/render/renderable.h"
#include "gl/vertex_array.h"
#include "gl/vertex_setup.h"

namespace Qor {
namespace GL {

class Buffer;
class Matrix;
class Object;

/**
Draws many placements of one object with one instanced draw per batch.  Each
instance's matrix is mirrored into a row of per-instance data, read by
shaders as "instance_transform"; the rows in use stay packed from 0.
Instances live in blocks that never move, so their addresses stay valid.
Only LOD 0's first submesh of the object is drawn.
*/
class InstanceArrayBase: public Renderable, private NonCopyable
{
public:
	/// Reads "instance" blocks, each appending one instance.
	class Loader: public DataFile::ObjectLoader<InstanceArrayBase>
	{
	public:
		explicit Loader(InstanceArrayBase&);

	protected:
		void init_actions() override;
		virtual void instance() = 0;
	};

	/// Slot, row and block numbers are 16 bits wide.
	static constexpr std::size_t MAX_INSTANCES = 65536;

private:
	struct Block
	{
		char* begin;
		char* end;
	};

	struct Slot
	{
		std::uint8_t used = 0;
		/// The row of a live instance, or the next free slot of a free one.
		std::uint16_t link = 0;
		std::uint16_t block_index = 0;
		std::uint16_t index_in_block = 0;
	};

	const Object& object;
	VertexArray instance_data;
	std::unique_ptr<Buffer> instance_buffer;
	VertexSetup vtx_setup;
	int matrix_location = -1;
	int matrix_offset = 0;
	std::size_t instance_size;
	std::size_t block_size;
	std::vector<Block> blocks;
	std::vector<Slot> slots;
	std::vector<int> row_owners;
	int first_free = -1;
	int last_free = -1;
	std::size_t count = 0;

protected:
	/// std::invalid_argument "InstanceArray::InstanceArray" when the object cannot be drawn instanced.
	InstanceArrayBase(const Object&, std::size_t instance_size);

public:
	~InstanceArrayBase() override;

	const Object& get_object() const { return object; }
	std::size_t size() const { return count; }
	std::size_t get_block_size() const { return block_size; }
	int get_matrix_location() const { return matrix_location; }
	const VertexArray& get_instance_data() const { return instance_data; }
	/// The row of a slot's instance.
	unsigned get_row(int slot) const;

	void render(Renderer&, Tag) override;

	/// Claims a slot and a row; the caller constructs the instance in the slot's storage.
	int allocate_slot();
	/** Gives back a slot whose instance the caller has destroyed; the last row
	moves into its row.  std::out_of_range "InstanceArrayBase::release_slot" for
	a slot the array does not have, std::invalid_argument for one not in use. */
	void release_slot(int slot);
	/// std::out_of_range "InstanceArrayBase::find_index" for an address outside the blocks.
	int find_index(const void* address) const;
	void* get_slot_storage(int slot) const;
	/// Writes the first three rows of the matrix into the slot's row.
	void update_instance_matrix(int slot, const Matrix&);

protected:
	/// Whether a slot holds a live instance.
	bool is_slot_used(int slot) const { return slots[slot].used; }
	std::size_t get_n_slots() const { return slots.size(); }

private:
	void add_block(std::size_t n);
	/// Gives the instance data a buffer large enough for every row.
	void ensure_buffer_storage();
};

template<typename T>
class InstanceArray;

/// Instance arrays of plain object instances, as scene files make them.
template<>
class InstanceArray<ObjectInstance>: public InstanceArrayBase
{
public:
	/// One placement, living in the array's storage; the array destroys it.
	class Instance: public ObjectInstance
	{
	private:
		InstanceArray& array;
		unsigned slot;

	public:
		Instance(const Object&, InstanceArray&, unsigned slot);

		/// Also writes the matrix into the instance's row.
		void set_matrix(const Matrix&) override;
	};

	/// Each "instance" block is read by an object instance loader ("transform").
	class Loader: public DataFile::DerivedObjectLoader<InstanceArray, InstanceArrayBase::Loader>
	{
	public:
		explicit Loader(InstanceArray&);

	protected:
		void instance() override;
	};

	explicit InstanceArray(const Object&);
	~InstanceArray() override;

	/// A new instance at the identity; std::length_error "InstanceArray::append" past MAX_INSTANCES.
	Instance& append();
};

} // namespace GL
} // namespace Qor

#endif
