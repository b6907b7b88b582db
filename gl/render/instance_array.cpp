/*
 * Keeps instances of one object in raw memory blocks and mirrors their matrices into packed rows
 * for an instanced draw. A slot number fixes where an instance lives, while its row may change:
 * release_slot moves the last row into the gap, and slots and row_owners refer to each other to
 * follow it. Free slots form a ring through their link fields. append claims a slot, constructs
 * the instance there and writes its matrix; for removal, the instance must be destroyed before its
 * slot is released.
 */
#include "gl/render/instance_array.h"
#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include "gl/batch.h"
#include "gl/buffer.h"
#include "gl/material/render_method.h"
#include "gl/material/technique.h"
#include "gl/matrix.h"
#include "gl/mesh.h"
#include "gl/pipeline/program.h"
#include "gl/render/object.h"
#include "gl/render/renderer.h"

using namespace std;

namespace Qor {
namespace GL {

namespace {

constexpr align_val_t block_alignment{64};

/// The one location of "instance_transform" in every program of the technique; -1 without methods.
int find_matrix_location(const Technique& tech)
{
	int location = -1;
	bool first = true;
	for(const auto& m: tech.get_methods())
	{
		const Program* prog = m.second.get_shader_program();
		if(!prog)
			throw invalid_argument("InstanceArray::InstanceArray");
		const int loc = prog->get_attribute_location("instance_transform");
		if(!first && loc!=location)
			throw invalid_argument("InstanceArray::InstanceArray");
		location = loc;
		first = false;
	}
	return location;
}

} // namespace

// A block takes about 4096 bytes but has at least 8 slots: 100-byte instances give 40 per block,
// 1000-byte ones 8 rather than 4. The object is kept by reference and must outlive the array.
InstanceArrayBase::InstanceArrayBase(const Object& obj, size_t isize):
	object(obj),
	instance_size(isize),
	block_size(max<size_t>(8, 4096/isize))
{
	const Technique* tech = object.get_technique(0, 0);
	const Mesh* mesh = object.get_mesh(0, 0);
	// Only the first submesh is drawn, with the index type of the mesh's first batch.
	if(!tech || !mesh || mesh->get_batches().empty())
		throw invalid_argument("InstanceArray::InstanceArray");

	matrix_location = find_matrix_location(*tech);
	const unsigned loc = static_cast<unsigned>(matrix_location);
	const VertexFormat format = (VertexFormat(make_indexed_attribute(RAW_ATTRIB4, loc)),
		make_indexed_attribute(RAW_ATTRIB4, loc+1), make_indexed_attribute(RAW_ATTRIB4, loc+2));
	instance_data.set_format(format);
	matrix_offset = 0;

	instance_buffer = make_unique<Buffer>();
	instance_data.use_buffer(instance_buffer.get());

	vtx_setup.set_format_instanced(mesh->get_vertices().get_format(), format);
	vtx_setup.set_vertex_array(mesh->get_vertices());
	vtx_setup.set_index_buffer(mesh->get_index_buffer(), mesh->get_batches().front().get_data_type());
	vtx_setup.set_instance_array(instance_data);
}

InstanceArrayBase::~InstanceArrayBase()
{
	// The data must leave the buffer before the buffer goes.
	instance_data.use_buffer(nullptr);
	for(const Block& b: blocks)
		::operator delete(b.begin, block_alignment);
}

unsigned InstanceArrayBase::get_row(int slot) const
{
	// This is a row only while the slot is in use; in a free slot the link names the next free
	// slot.
	return slots.at(slot).link;
}

void InstanceArrayBase::render(Renderer& renderer, Tag tag)
{
	if(!count)
		return;
	const Technique* tech = object.get_technique(0, 0);
	if(!tech)
		throw logic_error("no technique");
	const RenderMethod* method = tech->find_method(tag);
	if(!method)
		return;
	const Mesh* mesh = object.get_mesh(0, 0);

	ensure_buffer_storage();

	renderer.push_state();
	try
	{
		renderer.set_object_key(reinterpret_cast<uintptr_t>(this)^(static_cast<uint64_t>(tag.id)<<28));
		method->apply(renderer);
		// Drawing is not const for the mesh, which may upload its buffers first.
		const_cast<Mesh*>(mesh)->draw_instanced(renderer, vtx_setup, count);
	}
	catch(...)
	{
		renderer.pop_state();
		throw;
	}
	renderer.pop_state();
}

void InstanceArrayBase::ensure_buffer_storage()
{
	const uint64_t required = instance_data.get_required_buffer_size(false);
	if(!instance_buffer->get_size())
	{
		instance_buffer->storage(required, STREAMING);
		return;
	}
	if(instance_buffer->get_size()>=required)
		return;

	// Rows appended after the first draw: move to a larger buffer rather than fail the upload.
	auto grown = make_unique<Buffer>();
	// At least doubling keeps repeated appends from reallocating each time: 4096 bytes become 8192
	// when 5000 are required, and 10000 when 10000 are.
	grown->storage(max(required, 2*instance_buffer->get_size()), STREAMING);
	// The data leaves the old buffer first, because the assignment below destroys that buffer.
	instance_data.change_buffer(grown.get());
	instance_buffer = move(grown);
	vtx_setup.set_instance_array(instance_data);
}

int InstanceArrayBase::allocate_slot()
{
	if(first_free<0)
		add_block(block_size);

	const int s = first_free;
	if(s==last_free)
		first_free = last_free = -1;
	else
	{
		// The ring's head is removed and its tail linked to the new head: with slots 0 to 7 free,
		// 0 is taken and 7 links to 1. The link must be read here, before it is overwritten with
		// the row number.
		first_free = slots[s].link;
		slots[last_free].link = static_cast<uint16_t>(first_free);
	}

	slots[s].used = 1;
	slots[s].link = static_cast<uint16_t>(count);
	++count;
	// Releases leave spare rows at the end of the data; one of them is reused before a new row is
	// appended.
	if(instance_data.size()>=count)
		row_owners[count-1] = s;
	else
	{
		instance_data.append();
		row_owners.push_back(s);
	}
	return s;
}

void InstanceArrayBase::add_block(size_t n)
{
	// With 65530 slots, a request for 40 is cut to 6, so that slot numbers still fit 16 bits.
	n = min(n, MAX_INSTANCES-slots.size());
	if(!n)
		throw length_error("InstanceArrayBase::add_block");

	char* begin = static_cast<char*>(::operator new(n*instance_size, block_alignment));
	blocks.push_back(Block{ begin, begin+n*instance_size });

	const size_t first = slots.size();
	for(size_t i=0; i<n; ++i)
	{
		Slot slot;
		// For the last new slot this points past the block, and after slot 65535 it wraps to 0;
		// that link is replaced below when the ring is closed.
		slot.link = static_cast<uint16_t>(first+i+1);
		slot.block_index = static_cast<uint16_t>(blocks.size()-1);
		slot.index_in_block = static_cast<uint16_t>(i);
		slots.push_back(slot);
	}

	if(first_free<0)
		first_free = static_cast<int>(first);
	else
		slots[last_free].link = static_cast<uint16_t>(first);
	last_free = static_cast<int>(first+n-1);
	slots[last_free].link = static_cast<uint16_t>(first_free);
}

void InstanceArrayBase::release_slot(int s)
{
	// A second release, or a slot never allocated, would break the count and the free list.
	if(s<0 || static_cast<size_t>(s)>=slots.size())
		throw out_of_range("InstanceArrayBase::release_slot");
	if(!slots[s].used)
		throw invalid_argument("InstanceArrayBase::release_slot");
	// From here count is the index of the last used row. Releasing row 1 of 5 copies row 4 into
	// row 1 and points row 4's owner at row 1; releasing row 4 moves nothing.
	--count;
	const unsigned row = slots[s].link;
	if(row<count)
	{
		// Keep the rows in use packed: the last one moves into the freed one.
		memcpy(instance_data.modify(row), instance_data.modify(count), instance_data.get_format().stride());
		const int owner = row_owners[count];
		row_owners[row] = owner;
		slots[owner].link = static_cast<uint16_t>(row);
	}
	row_owners[count] = -1;

	slots[s].used = 0;
	if(last_free<0)
	{
		first_free = last_free = s;
		slots[s].link = static_cast<uint16_t>(s);
	}
	else
	{
		// A freed slot joins at the tail, so it is reused after the slots already free.
		slots[last_free].link = static_cast<uint16_t>(s);
		slots[s].link = static_cast<uint16_t>(first_free);
		last_free = s;
	}
}

int InstanceArrayBase::find_index(const void* address) const
{
	const char* a = static_cast<const char*>(address);
	size_t before = 0;
	for(const Block& b: blocks)
	{
		// An address anywhere within an instance finds its slot, as the division rounds down: with
		// 100-byte instances and 40 in the first block, 250 bytes into the second gives 40+2 = 42.
		// Whether the slot is in use is not checked.
		if(a>=b.begin && a<b.end)
			return static_cast<int>(before+(a-b.begin)/instance_size);
		before += (b.end-b.begin)/instance_size;
	}
	throw out_of_range("InstanceArrayBase::find_index");
}

void* InstanceArrayBase::get_slot_storage(int s) const
{
	const Slot& slot = slots[s];
	return blocks[slot.block_index].begin+slot.index_in_block*instance_size;
}

void InstanceArrayBase::update_instance_matrix(int s, const Matrix& m)
{
	// The row is looked up on each call because releases can move it. Values are stored row by
	// row, so the x translation m(0, 3) lands in row[3] and y in row[7].
	float* row = reinterpret_cast<float*>(instance_data.modify(slots[s].link)+matrix_offset);
	for(unsigned r=0; r<3; ++r)
		for(unsigned c=0; c<4; ++c)
			row[r*4+c] = m(r, c);
}


InstanceArrayBase::Loader::Loader(InstanceArrayBase& a):
	ObjectLoader<InstanceArrayBase>(a)
{
	static ActionMap shared_actions;
	set_actions(shared_actions);
}

void InstanceArrayBase::Loader::init_actions()
{
	add("instance", &Loader::instance);
}


InstanceArray<ObjectInstance>::Instance::Instance(const Object& o, InstanceArray& a, unsigned s):
	ObjectInstance(o),
	array(a),
	slot(s)
{ }

void InstanceArray<ObjectInstance>::Instance::set_matrix(const Matrix& m)
{
	ObjectInstance::set_matrix(m);
	array.update_instance_matrix(slot, m);
}


InstanceArray<ObjectInstance>::InstanceArray(const Object& o):
	InstanceArrayBase(o, sizeof(Instance))
{ }

InstanceArray<ObjectInstance>::~InstanceArray()
{
	// This has to happen here, since the base destructor frees the memory afterwards. Free slots
	// hold no object to destroy.
	for(size_t s=0; s<get_n_slots(); ++s)
		if(is_slot_used(s))
			static_cast<Instance*>(get_slot_storage(s))->~Instance();
}

InstanceArray<ObjectInstance>::Instance& InstanceArray<ObjectInstance>::append()
{
	if(size()>=MAX_INSTANCES)
		throw length_error("InstanceArray::append");
	const int s = allocate_slot();
	Instance* inst;
	try
	{
		inst = new(get_slot_storage(s)) Instance(get_object(), *this, s);
	}
	catch(...)
	{
		release_slot(s);
		throw;
	}
	// A reused row still holds its last owner's matrix.
	update_instance_matrix(s, inst->get_matrix());
	return *inst;
}


InstanceArray<ObjectInstance>::Loader::Loader(InstanceArray& a):
	DerivedObjectLoader<InstanceArray, InstanceArrayBase::Loader>(a)
{ }

void InstanceArray<ObjectInstance>::Loader::instance()
{
	// The instance is appended before its block is read, so it stays in the array if reading
	// fails.
	ObjectInstance::Loader ldr(obj.append());
	load_sub(ldr);
}

} // namespace GL
} // namespace Qor
