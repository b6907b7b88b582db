/*
 * Stores typed uniform values and feeds them to the uniform blocks of the programs they are
 * applied with. The setters end in add_uniform, which writes the bytes and notes the record's bit
 * in change_mask. Nothing reaches a block until apply, which finds or builds the program's
 * entries, passes pending bits on to blocks and headers, rewrites the blocks that are behind,
 * sizes the common buffer and binds the result. Masks and index tables refer to record positions,
 * so inserting or removing a record marks everything with ALL. The apply path is const but updates
 * mutable caches.
 */
#include "gl/material/program_data.h"
#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include "core/exceptions.h"
#include "gl/buffer.h"
#include "gl/bufferable.h"
#include "gl/color.h"
#include "gl/error.h"
#include "gl/matrix.h"
#include "gl/pipeline/pipeline_state.h"
#include "gl/pipeline/program.h"
#include "gl/pipeline/uniform_block.h"

using namespace std;

namespace Qor {
namespace GL {

namespace {

// The caller names T so that the array has the element type that the DataType stands for;
// add_uniform sees only bytes and cannot check it.
template<typename T, typename... Args>
void components(ProgramData& data, Tag tag, DataType type, Args... args)
{
	const T v[] = { args... };
	data.add_uniform(tag, type, 1, v);
}

// Copies component by component, so nothing is assumed about how the vector class lays out its
// elements.
template<unsigned N>
void vector_uniform(ProgramData& data, Tag tag, const LinAl::Vector<float, N>& v)
{
	float f[N];
	for(unsigned i=0; i<N; ++i)
		f[i] = v[i];
	data.add_uniform(tag, (N==2 ? FLOAT_VEC2 : N==3 ? FLOAT_VEC3 : FLOAT_VEC4), 1, f);
}

} // namespace

ProgramData::ProgramData(const Program* reference):
	reference_program(reference)
{ }

// The raw pointers in chain_tail and in the program entries stay right, because the UniformBlocks
// are heap objects: their owners move, not the blocks. dynamic starts out false, but with a
// generation above 0 the next round of changes sets it again.
ProgramData::ProgramData(ProgramData&& other) noexcept:
	reference_program(other.reference_program),
	records(move(other.records)),
	values(move(other.values)),
	generation(other.generation),
	change_mask(other.change_mask),
	buffer(move(other.buffer)),
	chain_tail(other.chain_tail),
	layout_blocks(move(other.layout_blocks)),
	programs(move(other.programs))
{
	other.leave_empty();
}

ProgramData& ProgramData::operator=(ProgramData&& other) noexcept
{
	// Without this test a self-assignment would end in leave_empty and lose the values.
	if(&other==this)
		return *this;

	// Our blocks leave the old buffer's chain before that buffer goes.
	layout_blocks = move(other.layout_blocks);
	programs = move(other.programs);
	buffer = move(other.buffer);
	chain_tail = other.chain_tail;
	reference_program = other.reference_program;
	records = move(other.records);
	values = move(other.values);
	generation = other.generation;
	change_mask = other.change_mask;
	dynamic = false;

	other.leave_empty();
	return *this;
}

ProgramData::~ProgramData()
{
	// The blocks unlink from the buffer's chain, so they go first.
	layout_blocks.clear();
	buffer.reset();
}

void ProgramData::leave_empty()
{
	records.clear();
	values.clear();
	layout_blocks.clear();
	programs.clear();
	buffer.reset();
	chain_tail = nullptr;
	// The generation stays: the next change raises it, so nobody takes the store for unchanged.
	change_mask = 0;
}

void ProgramData::uniform(Tag tag, int v) { add_uniform(tag, INT, 1, &v); }
void ProgramData::uniform(Tag tag, unsigned v) { add_uniform(tag, UNSIGNED_INT, 1, &v); }
void ProgramData::uniform(Tag tag, float v) { add_uniform(tag, FLOAT, 1, &v); }

void ProgramData::uniform(Tag tag, int x, int y) { components<int>(*this, tag, INT_VEC2, x, y); }
void ProgramData::uniform(Tag tag, int x, int y, int z) { components<int>(*this, tag, INT_VEC3, x, y, z); }
void ProgramData::uniform(Tag tag, int x, int y, int z, int w) { components<int>(*this, tag, INT_VEC4, x, y, z, w); }

void ProgramData::uniform(Tag tag, unsigned x, unsigned y)
{
	components<unsigned>(*this, tag, UNSIGNED_INT_VEC2, x, y);
}

void ProgramData::uniform(Tag tag, unsigned x, unsigned y, unsigned z)
{
	components<unsigned>(*this, tag, UNSIGNED_INT_VEC3, x, y, z);
}

void ProgramData::uniform(Tag tag, unsigned x, unsigned y, unsigned z, unsigned w)
{
	components<unsigned>(*this, tag, UNSIGNED_INT_VEC4, x, y, z, w);
}

void ProgramData::uniform(Tag tag, float x, float y) { components<float>(*this, tag, FLOAT_VEC2, x, y); }
void ProgramData::uniform(Tag tag, float x, float y, float z) { components<float>(*this, tag, FLOAT_VEC3, x, y, z); }

void ProgramData::uniform(Tag tag, float x, float y, float z, float w)
{
	components<float>(*this, tag, FLOAT_VEC4, x, y, z, w);
}

void ProgramData::uniform(Tag tag, const LinAl::Vector<float, 2>& v) { vector_uniform(*this, tag, v); }
void ProgramData::uniform(Tag tag, const LinAl::Vector<float, 3>& v) { vector_uniform(*this, tag, v); }
void ProgramData::uniform(Tag tag, const LinAl::Vector<float, 4>& v) { vector_uniform(*this, tag, v); }

void ProgramData::uniform(Tag tag, const Color& c)
{
	uniform(tag, c.r, c.g, c.b, c.a);
}

void ProgramData::uniform(Tag tag, const LinAl::Matrix<float, 3, 3>& m) { uniform_matrix3(tag, m.data()); }
void ProgramData::uniform(Tag tag, const Matrix& m) { uniform_matrix4(tag, m.data()); }

// The pointer forms read as many values as the name says: uniform2 takes two in a row from v.
void ProgramData::uniform2(Tag tag, const int* v) { add_uniform(tag, INT_VEC2, 1, v); }
void ProgramData::uniform2(Tag tag, const unsigned* v) { add_uniform(tag, UNSIGNED_INT_VEC2, 1, v); }
void ProgramData::uniform2(Tag tag, const float* v) { add_uniform(tag, FLOAT_VEC2, 1, v); }
void ProgramData::uniform3(Tag tag, const int* v) { add_uniform(tag, INT_VEC3, 1, v); }
void ProgramData::uniform3(Tag tag, const unsigned* v) { add_uniform(tag, UNSIGNED_INT_VEC3, 1, v); }
void ProgramData::uniform3(Tag tag, const float* v) { add_uniform(tag, FLOAT_VEC3, 1, v); }
void ProgramData::uniform4(Tag tag, const int* v) { add_uniform(tag, INT_VEC4, 1, v); }
void ProgramData::uniform4(Tag tag, const unsigned* v) { add_uniform(tag, UNSIGNED_INT_VEC4, 1, v); }
void ProgramData::uniform4(Tag tag, const float* v) { add_uniform(tag, FLOAT_VEC4, 1, v); }

void ProgramData::uniform_matrix2(Tag tag, const float* v) { add_uniform(tag, FLOAT_MAT2, 1, v); }
// Three columns of two floats each, so six floats are read from v.
void ProgramData::uniform_matrix3x2(Tag tag, const float* v) { add_uniform(tag, FLOAT_MAT3x2, 1, v); }
void ProgramData::uniform_matrix4x2(Tag tag, const float* v) { add_uniform(tag, FLOAT_MAT4x2, 1, v); }
void ProgramData::uniform_matrix2x3(Tag tag, const float* v) { add_uniform(tag, FLOAT_MAT2x3, 1, v); }
void ProgramData::uniform_matrix3(Tag tag, const float* v) { add_uniform(tag, FLOAT_MAT3, 1, v); }
void ProgramData::uniform_matrix4x3(Tag tag, const float* v) { add_uniform(tag, FLOAT_MAT4x3, 1, v); }
void ProgramData::uniform_matrix2x4(Tag tag, const float* v) { add_uniform(tag, FLOAT_MAT2x4, 1, v); }
void ProgramData::uniform_matrix3x4(Tag tag, const float* v) { add_uniform(tag, FLOAT_MAT3x4, 1, v); }
void ProgramData::uniform_matrix4(Tag tag, const float* v) { add_uniform(tag, FLOAT_MAT4, 1, v); }

// n counts elements, not components: uniform3_array with an n of 4 reads 12 values.
void ProgramData::uniform1_array(Tag tag, unsigned n, const int* v) { add_uniform(tag, INT, n, v); }
void ProgramData::uniform1_array(Tag tag, unsigned n, const unsigned* v) { add_uniform(tag, UNSIGNED_INT, n, v); }
void ProgramData::uniform1_array(Tag tag, unsigned n, const float* v) { add_uniform(tag, FLOAT, n, v); }
void ProgramData::uniform2_array(Tag tag, unsigned n, const int* v) { add_uniform(tag, INT_VEC2, n, v); }
void ProgramData::uniform2_array(Tag tag, unsigned n, const unsigned* v) { add_uniform(tag, UNSIGNED_INT_VEC2, n, v); }
void ProgramData::uniform2_array(Tag tag, unsigned n, const float* v) { add_uniform(tag, FLOAT_VEC2, n, v); }
void ProgramData::uniform3_array(Tag tag, unsigned n, const int* v) { add_uniform(tag, INT_VEC3, n, v); }
void ProgramData::uniform3_array(Tag tag, unsigned n, const float* v) { add_uniform(tag, FLOAT_VEC3, n, v); }
void ProgramData::uniform4_array(Tag tag, unsigned n, const int* v) { add_uniform(tag, INT_VEC4, n, v); }
void ProgramData::uniform4_array(Tag tag, unsigned n, const unsigned* v) { add_uniform(tag, UNSIGNED_INT_VEC4, n, v); }
void ProgramData::uniform4_array(Tag tag, unsigned n, const float* v) { add_uniform(tag, FLOAT_VEC4, n, v); }

void ProgramData::uniform_matrix2_array(Tag tag, unsigned n, const float* v) { add_uniform(tag, FLOAT_MAT2, n, v); }
void ProgramData::uniform_matrix3x2_array(Tag tag, unsigned n, const float* v) { add_uniform(tag, FLOAT_MAT3x2, n, v); }
void ProgramData::uniform_matrix4x2_array(Tag tag, unsigned n, const float* v) { add_uniform(tag, FLOAT_MAT4x2, n, v); }
void ProgramData::uniform_matrix2x3_array(Tag tag, unsigned n, const float* v) { add_uniform(tag, FLOAT_MAT2x3, n, v); }
void ProgramData::uniform_matrix3_array(Tag tag, unsigned n, const float* v) { add_uniform(tag, FLOAT_MAT3, n, v); }
void ProgramData::uniform_matrix4x3_array(Tag tag, unsigned n, const float* v) { add_uniform(tag, FLOAT_MAT4x3, n, v); }
void ProgramData::uniform_matrix2x4_array(Tag tag, unsigned n, const float* v) { add_uniform(tag, FLOAT_MAT2x4, n, v); }
void ProgramData::uniform_matrix3x4_array(Tag tag, unsigned n, const float* v) { add_uniform(tag, FLOAT_MAT3x4, n, v); }
void ProgramData::uniform_matrix4_array(Tag tag, unsigned n, const float* v) { add_uniform(tag, FLOAT_MAT4, n, v); }

// An existing record that is long enough is overwritten in place, a shorter one grows, and a new
// tag gets a record at its sorted position with its bytes at the end of values. The checks of each
// path come before its first change, so a refused call leaves the store as it was.
void ProgramData::add_uniform(Tag tag, DataType type, unsigned count, const void* bytes)
{
	check_uniform_tag(tag);

	// Offsets are 32-bit; a uniform of no bytes would share its offset with the next one.
	const uint64_t element_size = get_type_size(type);
	// Computed in 64 bits, so that the product does not wrap before the range test below.
	const uint64_t size = count*element_size;
	if(!size || !bytes || values.size()+size>numeric_limits<uint32_t>::max())
		throw invalid_argument("ProgramData::add_uniform");

	auto i = lower_bound(records.begin(), records.end(), tag,
		[](const UniformRecord& r, Tag t){ return r.tag<t; });
	// The position doubles as the record's bit number in the masks. It is kept as a number because
	// reserving room may invalidate i.
	const uint32_t index = i-records.begin();

	if(i!=records.end() && i->tag==tag)
	{
		if(i->type!=type)
			throw invalid_operation("ProgramData::uniform");
		if(count>i->array_size)
		{
			// When a vec4 at offset 0 grows to three elements, its size goes from 16 to 48: 32
			// bytes are inserted at 16, and a record that began at 16 moves to 48. Record
			// positions do not change, so flagging this one uniform is enough.
			const uint32_t end = i->data_offset+i->data_size;
			const uint32_t extra = size-i->data_size;
			values.insert(values.begin()+end, extra, 0);
			for(UniformRecord& r: records)
				if(r.data_offset>i->data_offset)
					r.data_offset += extra;
			i->array_size = count;
			i->data_size = size;
		}
	}
	else
	{
		// The masks have one bit per record, so a 33rd record would have none.
		if(records.size()>=MAX_UNIFORMS)
			throw too_many_uniforms(tag.str());
		// Room first, so that a failed allocation leaves the store as it was.
		records.reserve(records.size()+1);
		const uint32_t offset = values.size();
		values.resize(offset+size);
		i = records.insert(records.begin()+index, UniformRecord{ tag, type, count, offset, static_cast<uint32_t>(size) });
		// The insertion shifts the position of every later record, which makes existing index
		// tables and used masks stale.
		flag_changed(ALL);
	}

	// memmove: copying from this store's own bytes is allowed.
	memmove(values.data()+i->data_offset, bytes, size);
	// After an insertion the mask is ALL already, so this adds no bits and does not raise the
	// generation a second time.
	flag_changed(1u<<index);
}

void ProgramData::copy_uniform(const ProgramData& source, Tag tag)
{
	int i = source.locate_uniform(tag);
	if(i<0)
		throw key_error(tag);
	const UniformRecord rec = source.records[i];
	add_uniform(rec.tag, rec.type, rec.array_size, source.values.data()+rec.data_offset);
}

// Merges into what is there: tags that source lacks keep their values. If a uniform is refused,
// those before it in tag order have already been taken over.
void ProgramData::copy_uniforms(const ProgramData& source)
{
	for(unsigned i=0; i<source.records.size(); ++i)
	{
		const UniformRecord rec = source.records[i];
		add_uniform(rec.tag, rec.type, rec.array_size, source.values.data()+rec.data_offset);
	}
}

void ProgramData::remove_uniform(Tag tag)
{
	int i = locate_uniform(tag);
	if(i<0)
		return;

	const UniformRecord rec = records[i];
	// Closes the gap, so the byte array has no holes. With records of 4, 12 and 4 bytes at offsets
	// 0, 4 and 16, removing the middle one moves the last to 4.
	values.erase(values.begin()+rec.data_offset, values.begin()+rec.data_offset+rec.data_size);
	for(UniformRecord& r: records)
		if(r.data_offset>rec.data_offset)
			r.data_offset -= rec.data_size;
	records.erase(records.begin()+i);
	// Later records have moved down by one position, so their old bits and table entries no longer
	// fit.
	flag_changed(ALL);
}

vector<Tag> ProgramData::get_uniform_tags() const
{
	vector<Tag> tags;
	tags.reserve(records.size());
	for(const UniformRecord& r: records)
		tags.push_back(r.tag);
	return tags;
}

// The pointer goes into the record vector, so it holds only until a uniform is added or removed.
const ProgramData::UniformRecord* ProgramData::find_uniform(Tag tag) const
{
	int i = locate_uniform(tag);
	return (i<0 ? nullptr : &records[i]);
}

void ProgramData::check_uniform_tag(Tag tag) const
{
	if(!reference_program)
		return;
	// Sampler units belong to the program's bindings, never to stored values.
	if(is_image(reference_program->get_uniform_info(tag).type))
		throw invalid_operation("ProgramData::uniform");
}

// The binary search relies on add_uniform inserting each record at its sorted position.
int ProgramData::locate_uniform(Tag tag) const
{
	auto i = lower_bound(records.begin(), records.end(), tag,
		[](const UniformRecord& r, Tag t){ return r.tag<t; });
	if(i==records.end() || i->tag!=tag)
		return -1;
	return i-records.begin();
}

// A round starts with the first change after change_mask was cleared. Filling a new store takes
// the generation from 0 to 1 however many setters run, and dynamic stays false. A change after an
// apply has cleared the mask starts round two, which sets dynamic.
void ProgramData::flag_changed(uint32_t mask)
{
	if(!change_mask)
	{
		if(generation && !dynamic)
		{
			dynamic = true;
			// Storage cannot change usage; the next apply gives a fresh buffer the dynamic one.
			if(buffer && buffer->get_size())
				replace_buffer();
		}
		++generation;
	}
	change_mask |= mask;
}

void ProgramData::replace_buffer() const
{
	// Made before the old one goes, so that the addresses differ: bindings are recognised by address.
	unique_ptr<Buffer> fresh = make_unique<Buffer>();
	// The chain moves over while the old buffer still exists; the assignment below then deletes
	// that one.
	if(chain_tail)
		chain_tail->change_buffer(fresh.get());
	buffer = move(fresh);
}

ProgramData::LayoutBlock::LayoutBlock(uint32_t hash):
	layout_hash(hash)
{ }

ProgramData::LayoutBlock::LayoutBlock(LayoutBlock&&) noexcept = default;
ProgramData::LayoutBlock& ProgramData::LayoutBlock::operator=(LayoutBlock&&) noexcept = default;
ProgramData::LayoutBlock::~LayoutBlock() = default;

namespace {

/// The default block and named blocks with data get binding entries; storage blocks do not.
bool is_bound_block(const ReflectData::UniformBlockInfo& info)
{
	return info.binding==-1 || (info.binding>=0 && info.data_size>0);
}

/// Calls func with each binding entry after the header and its block's reflection.
template<typename E, typename F>
void for_each_binding(E* header, const ReflectData& reflect, const F& func)
{
	// Entries and reflection are walked in parallel, so the entries must have been laid out with
	// the same filter and order. get_program_entry sees to that by counting them with
	// is_bound_block.
	E* entry = header+1;
	for(const ReflectData::UniformBlockInfo& info: reflect.uniform_blocks)
		if(is_bound_block(info))
			func(*entry++, info);
}

} // namespace

void ProgramData::apply(const Program& program, PipelineState& state, unsigned frame) const
{
	const size_t h = sync_program_blocks(program);
	const uint32_t hash = programs[h].layout_hash;
	// The binding entries directly follow their header and carry its hash, so the group ends at
	// the first different one.
	for(size_t i=h+1; i<programs.size() && programs[i].layout_hash==hash; ++i)
	{
		const ProgramEntry& entry = programs[i];
		// Null means that this store has no uniforms for the block; the state's binding is then
		// left alone.
		if(!entry.block)
			continue;
		state.set_uniform_block(entry.bind_point, entry.block);
		// The default block's values go to the program's uniform calls when the state is applied.
		if(entry.bind_point>=0 && entry.block->get_dirty())
			entry.block->upload_data(frame, nullptr);
	}
}

// Hands out the pending bits, rebuilds index tables if the set of uniforms changed, then writes
// changed values. The header's dirty mask is cleared only after the writing, so an exception on
// the way leaves the work to the next apply.
size_t ProgramData::sync_program_blocks(const Program& program) const
{
	const size_t h = get_program_entry(program);
	ProgramEntry& header = programs[h];

	// Pending changes that this program does not use stay for a later one.
	if(change_mask==ALL || (change_mask&header.used))
	{
		// ALL has to reach blocks with an empty used mask too, since a new uniform may be a member
		// of one. Single bits go only where they are used: a change mask of 3 adds 2 to the dirty
		// mask of a block that uses 6.
		const uint32_t force = (change_mask==ALL ? ALL : 0);
		for(LayoutBlock& lb: layout_blocks)
			lb.dirty |= (change_mask&lb.used)|force;
		// Every header gets its bits, not just this program's, because change_mask is cleared next
		// and the other programs then learn of the change from their dirty masks alone.
		for(ProgramEntry& e: programs)
			if(e.block_index<0)
				e.dirty |= (change_mask&e.used)|force;
		change_mask = 0;
	}

	if(header.dirty)
	{
		const ReflectData& reflect = program.get_reflect_data();
		if(header.dirty==ALL)
		{
			header.used = 0;
			for_each_binding(&header, reflect, [this, &header](ProgramEntry& entry, const ReflectData::UniformBlockInfo& info){
				LayoutBlock& lb = layout_blocks[entry.block_index];
				// Another program with the same block layout may have rebuilt the table already;
				// then only its used mask and block pointer are picked up.
				if(lb.dirty==ALL)
					resolve_block_uniforms(lb, info);
				header.used |= lb.used;
				entry.block = (lb.used ? lb.block.get() : nullptr);
			});
		}

		for_each_binding(&header, reflect, [this](ProgramEntry& entry, const ReflectData::UniformBlockInfo& info){
			LayoutBlock& lb = layout_blocks[entry.block_index];
			// A shared block that was written while another program was applied has no dirty bits
			// left.
			if(lb.dirty)
			{
				write_block_values(lb, info);
				lb.dirty = 0;
			}
		});
		header.dirty = 0;
	}

	// Runs even when this program has no pending work, since flag_changed may have swapped the
	// buffer for one without storage. It comes after the steps that can lengthen the chain, when
	// the full size is known.
	update_buffer_storage();
	return h;
}

// Programs with equal layout hashes share one group of entries. A new group is built by checking
// its blocks, inserting header and bindings, adding the layouts not yet known, and last filling in
// block positions.
size_t ProgramData::get_program_entry(const Program& program) const
{
	const ReflectData& reflect = program.get_reflect_data();
	const uint32_t hash = reflect.layout_hash;
	auto by_hash = [](const ProgramEntry& e, uint32_t h){ return e.layout_hash<h; };
	auto i = lower_bound(programs.begin(), programs.end(), hash, by_hash);
	const size_t pos = i-programs.begin();
	if(i!=programs.end() && i->layout_hash==hash)
		return pos;

	auto find_layout = [this](uint32_t h){
		return lower_bound(layout_blocks.begin(), layout_blocks.end(), h,
			[](const LayoutBlock& lb, uint32_t k){ return lb.layout_hash<k; });
	};
	auto has_layout = [this, &find_layout](uint32_t h){
		auto j = find_layout(h);
		return j!=layout_blocks.end() && j->layout_hash==h;
	};

	/* Blocks of new layouts are checked before anything is built, so that a
	partly filled one leaves no entries behind and fails again next time. */
	unsigned n = 0;
	for(const ReflectData::UniformBlockInfo& info: reflect.uniform_blocks)
		if(is_bound_block(info))
		{
			++n;
			if(!has_layout(info.layout_hash))
				find_block_uniforms(info, nullptr);
		}

	layout_blocks.reserve(layout_blocks.size()+n);
	// The used mask starts as ALL so that the first sync accepts any pending change, and the dirty
	// mask so that it resolves the whole group.
	programs.insert(programs.begin()+pos, n+1, ProgramEntry{ hash, -1, -1, ALL, ALL, nullptr });
	// This pointer holds through both passes below, because programs does not grow again in this
	// call.
	ProgramEntry* header = &programs[pos];
	for_each_binding(header, reflect, [&](ProgramEntry& entry, const ReflectData::UniformBlockInfo& info){
		entry.bind_point = info.binding;
		auto j = find_layout(info.layout_hash);
		if(j!=layout_blocks.end() && j->layout_hash==info.layout_hash)
			return;

		const int index = j-layout_blocks.begin();
		// Entries refer to blocks by position, so those at or after the insertion point move up:
		// with a new block at 1, an entry for block 2 now needs 3. The new program's own entries
		// still hold -1 and are passed over.
		for(ProgramEntry& e: programs)
			if(e.block_index>=index)
				++e.block_index;
		resolve_block_uniforms(*layout_blocks.emplace(j, info.layout_hash), info);
	});

	// A separate pass, because a block inserted late in the first one could shift positions noted
	// earlier.
	for_each_binding(header, reflect, [&](ProgramEntry& entry, const ReflectData::UniformBlockInfo& info){
		entry.block_index = find_layout(info.layout_hash)-layout_blocks.begin();
	});

	return pos;
}

// With null indices this only checks the block and returns the mask. Members found at record
// positions 0 and 3 give a mask of 9.
uint32_t ProgramData::find_block_uniforms(const ReflectData::UniformBlockInfo& info, uint8_t* indices) const
{
	uint32_t used = 0;
	bool missing = false;
	for(unsigned i=0; i<info.uniforms.size(); ++i)
	{
		// Element 0 of a block array reads "P[0].v" where "P.v" is not set, never both.
		const ReflectData::UniformInfo& member = *info.uniforms[i];
		int j = locate_uniform(member.tag);
		if(j<0 && member.element_tag!=Tag())
			j = locate_uniform(member.element_tag);
		if(j<0)
			missing = true;
		else
			used |= 1u<<j;
		if(indices)
			indices[i] = (j<0 ? NO_INDEX : j);
	}

	// Another store of the same draw may fill a block that this one leaves alone, but not half of it.
	if(used && missing && info.binding>=0)
		throw incomplete_uniform_block(info.name);
	return used;
}

void ProgramData::resolve_block_uniforms(LayoutBlock& lb, const ReflectData::UniformBlockInfo& info) const
{
	// The first call has no table to fill, so an incomplete block throws before lb is touched.
	const uint32_t used = find_block_uniforms(info, nullptr);
	const unsigned n_members = info.uniforms.size();
	if(n_members>INLINE_MEMBERS && !lb.extra_indices)
		lb.extra_indices = make_unique<uint8_t[]>(n_members);
	find_block_uniforms(info, lb.get_indices());

	lb.used = used;
	lb.dirty = used;
	// A block once made is kept even if all its uniforms are removed, as chain_tail may point to
	// it. The program entries get null for it while used is 0.
	if(!used || lb.block)
		return;

	unique_ptr<UniformBlock> block = make_unique<UniformBlock>(info);
	if(info.binding>=0)
	{
		// Only named blocks live in the buffer. Each joins behind the current tail and becomes the
		// tail itself, which is what update_buffer_storage measures by.
		if(!buffer)
			replace_buffer();
		block->use_buffer(buffer.get(), chain_tail);
		chain_tail = block.get();
	}
	// Only the owning pointer moves, so the address just stored in chain_tail remains valid.
	lb.block = move(block);
}

void ProgramData::write_block_values(LayoutBlock& lb, const ReflectData::UniformBlockInfo& info) const
{
	if(!lb.block)
		return;

	const uint8_t* indices = lb.get_indices();
	for(unsigned i=0; i<info.uniforms.size(); ++i)
	{
		const ReflectData::UniformInfo& member = *info.uniforms[i];
		// Members whose values did not change since the last write keep their bytes.
		if(is_image(member.type) || indices[i]==NO_INDEX || !(lb.dirty&(1u<<indices[i])))
			continue;

		// A value stored with a smaller type than the member's must not be read past its end.
		const UniformRecord& rec = records[indices[i]];
		const unsigned element_size = get_type_size(member.type);
		// Four stored floats are 16 bytes: for a vec4 member that gives min(4, 16/16) = 1 element.
		// A stored vec3 has 12 bytes, gives 0 for the same member, and nothing is written.
		const unsigned count = (element_size ? min(rec.array_size, rec.data_size/element_size) : 0);
		if(count)
			lb.block->store(member, count, values.data()+rec.data_offset);
	}
}

void ProgramData::update_buffer_storage() const
{
	if(!buffer || !chain_tail)
		return;

	// The tail is the last member, so its end is the end of the chain.
	const uint64_t required = chain_tail->get_offset()+chain_tail->get_data_size();
	if(buffer->get_size()>=required)
		return;

	// Storage cannot grow: a buffer that has some too little is swapped for a new one.
	if(buffer->get_size())
		replace_buffer();
	// A store still in its first round of changes gets exactly the bytes it needs with STATIC
	// usage; a dynamic one lets the tail block work out the size.
	const uint64_t requested = (dynamic ? chain_tail->get_required_buffer_size(true) : required);
	buffer->storage(requested, dynamic ? STREAMING : STATIC);
}

} // namespace GL
} // namespace Qor
