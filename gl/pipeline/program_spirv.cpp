/*
 * Builds a program from a SPIR-V module and derives its reflection from the module's records
 * instead of asking the driver. build_from_spirv picks the module to use, adds its stages and runs
 * the collectors, which all write into reflect_data. Uniforms are first gathered under their
 * names, then sorted, and only then linked to their blocks by pointer, because growing or sorting
 * the list would invalidate earlier pointers.
 */
#include <algorithm>
#include <cstdint>
#include "core/format.h"
#include "gl/pipeline/program.h"
#include "gl/pipeline/spirv_module.h"

using namespace std;

namespace Qor {
namespace GL {

namespace {

// These constants must equal the numbers that the SPIR-V specification gives to storage classes,
// built-ins and execution models, as they are compared with the module's values directly.
const int STORAGE_UNIFORM_CONSTANT = 0;
const int STORAGE_INPUT = 1;
const int STORAGE_UNIFORM = 2;
const int STORAGE_OUTPUT = 3;
const int STORAGE_PUSH_CONSTANT = 9;
const int STORAGE_STORAGE_BUFFER = 12;
const int BUILTIN_CLIP_DISTANCE = 3;
const unsigned MODEL_VERTEX = 0;
const unsigned MODEL_GL_COMPUTE = 5;

// Packs the descriptor set above bit 20: set 1, binding 3 becomes 1048576+3 = 1048579, and set 0
// leaves the binding as it is. A variable without a binding gives -1.
int get_set_binding(const SpirVModule::Variable& v)
{
	return (v.binding>=0 ? static_cast<int>((v.descriptor_set<<20)|v.binding) : -1);
}

/** Offsets in tag order, as the GLSL road lays out its default block, so
that values of non-opaque loose uniforms have room in the block's data. */
void pack_default_block(vector<ReflectData::UniformInfo>& uniforms, ReflectData::UniformBlockInfo& block)
{
	unsigned offset = 0;
	for(ReflectData::UniformInfo& u: uniforms)
	{
		// The list holds the uniforms of all blocks, so those that are not this block's are passed
		// over. The comparison is by address, so the block must already be linked.
		if(find(block.uniforms.begin(), block.uniforms.end(), &u)==block.uniforms.end())
			continue;
		// Rounds up to a multiple of 4: after a value that ends at 6, the next starts at (6+3)&~3
		// = 8.
		offset = (offset+3)&~3U;
		u.offset = offset;
		const unsigned size = get_type_size(u.type);
		u.array_stride = size;
		if(get_type_columns(u.type)>1)
			u.matrix_stride = size/get_type_columns(u.type);
		offset += u.array_size*size;
	}
	block.data_size = offset;
}

/** A block's size comes from its last member; a module whose earlier member
lies past that one would have its values stored beyond the data. */
void cover_members(ReflectData::UniformBlockInfo& block)
{
	for(const ReflectData::UniformInfo* u: block.uniforms)
	{
		const unsigned size = get_type_size(u->type);
		const unsigned columns = get_type_columns(u->type);
		unsigned last = size;
		if(columns>1 && u->matrix_stride)
		{
			// The last column of a matrix, or its last row where it is stored row after row.
			const unsigned vectors = (u->row_major ? get_type_rows(u->type) : columns);
			// The last vector counts with its own size and not the full stride: three columns of
			// 12 bytes, 16 apart, span 2*16+12 = 44 bytes.
			last = (vectors-1)*u->matrix_stride+size/vectors;
		}
		// Worked out in 64 bits so that a large stride times the element count can't wrap. Three
		// elements of 64 bytes, 64 apart from offset 16, end at 16+2*64+64 = 208.
		const uint64_t end = uint64_t(u->offset)+uint64_t(max(u->array_size, 1U)-1)*u->array_stride+last;
		// The reader refuses blocks past 64 KiB, so the end fits.
		block.data_size = static_cast<unsigned>(max<uint64_t>(block.data_size, end));
	}
}

} // namespace

// The stages and all the reflection come from the same module, the specialised copy where there is
// one. The copy is kept in a member, so used stays valid after the assignment.
void Program::build_from_spirv(const SpirVModule& module, const map<string, int>& spec_values)
{
	const SpirVModule* used = &module;
	if(module.is_specializable())
	{
		specialized_module = module.specialize(spec_values);
		used = specialized_module.get();
	}
	OpenGLProgram::add_spirv_stages(*used, spec_values);
	collect_uniforms(*used);
	collect_attributes(*used);
	collect_clip_distances(*used);
	// Without a compute entry point the size stays at the zeros set when the reflection was
	// cleared.
	for(const SpirVModule::EntryPoint& e: used->get_entry_points())
		if(e.stage==MODEL_GL_COMPUTE)
			copy(e.compute_local_size, e.compute_local_size+3, reflect_data.compute_work_group_size);
}

void Program::collect_uniforms(const SpirVModule& module)
{
	vector<ReflectData::UniformBlockInfo>& blocks = reflect_data.uniform_blocks;
	// Entry 0 is the default block for loose uniforms. block_names runs parallel to blocks, so an
	// entry added to or erased from one must be matched in the other.
	blocks.emplace_back();
	vector<vector<string>> block_names(1);

	for(const SpirVModule::Variable& v: module.get_variables())
	{
		const bool block_storage = (v.storage==STORAGE_UNIFORM || v.storage==STORAGE_PUSH_CONSTANT ||
			v.storage==STORAGE_STORAGE_BUFFER);
		if(block_storage && v.struct_type)
		{
			// Each element of an array of blocks is a block of its own, at the binding after the one before.
			const SpirVModule::Struct& s = *v.struct_type;
			// An array size of 0 means no array and still takes one pass. An array of 3 at binding
			// 4 gives "P[0]", "P[1]" and "P[2]" at bindings 4, 5 and 6.
			for(unsigned i=0; i<max(v.array_size, 1U); ++i)
			{
				blocks.emplace_back();
				ReflectData::UniformBlockInfo& block = blocks.back();
				block.name = (v.array_size ? format("%s[%d]", s.name, i) : s.name);
				block.tag = Tag(block.name);
				if(v.storage==STORAGE_PUSH_CONSTANT)
				{
					block.data_size = s.size;
					// The value -2 keeps push constants apart from the default block's -1, which
					// selects the packing below.
					block.binding = -2;
					reflect_data.push_constant_size = s.size;
				}
				else
				{
					// A storage buffer keeps data_size at 0, which is how is_storage recognises it
					// once it has a binding; its members are then not collected.
					if(v.storage==STORAGE_UNIFORM)
						block.data_size = s.size;
					block.binding = get_set_binding(v);
					if(block.binding>=0)
						block.binding += i;
					reflect_data.n_descriptor_sets = max(reflect_data.n_descriptor_sets, v.descriptor_set+1);
				}
				block_names.emplace_back();
				// The first element's members keep the bare names, as GL gives them.
				const string prefix = (v.name.empty() ? string() : (i ? block.name : s.name)+".");
				if(!block.is_storage())
					collect_block_uniforms(s, prefix, 0, block_names.back());
			}
		}
		else if(v.storage==STORAGE_UNIFORM_CONSTANT && (v.location>=0 || v.binding>=0))
		{
			block_names[0].push_back(v.name);
			reflect_data.uniforms.emplace_back();
			ReflectData::UniformInfo& u = reflect_data.uniforms.back();
			u.name = v.name;
			u.tag = Tag(v.name);
			u.location = v.location;
			u.binding = get_set_binding(v);
			u.array_size = max(v.array_size, 1U);
			u.type = v.type;
			reflect_data.n_descriptor_sets = max(reflect_data.n_descriptor_sets, v.descriptor_set+1);
		}
	}

	vector<ReflectData::UniformInfo>& uniforms = reflect_data.uniforms;
	// find_uniform searches by tag and needs this order. Being stable, the sort keeps uniforms of
	// equal tag in the order they were collected.
	stable_sort(uniforms.begin(), uniforms.end(),
		[](const ReflectData::UniformInfo& a, const ReflectData::UniformInfo& b){ return a.tag<b.tag; });

	// With no loose uniforms there is no default block, and both lists lose their first entry
	// together.
	if(block_names[0].empty())
	{
		blocks.erase(blocks.begin());
		block_names.erase(block_names.begin());
	}

	for(const ReflectData::UniformInfo& u: uniforms)
		if(is_image(u.type) && u.array_size>1)
			reflect_data.add_elements(u);

	// The uniform list is final from here on, so pointers into it hold. Each block is linked
	// before its size is worked out, and its members are sorted before hashing, since the hash
	// depends on their order.
	for(size_t i=0; i<blocks.size(); ++i)
	{
		for(const string& name: block_names[i])
			if(ReflectData::UniformInfo* u = reflect_data.find_uniform(Tag(name)))
				blocks[i].uniforms.push_back(u);
		if(blocks[i].binding==-1)
			pack_default_block(uniforms, blocks[i]);
		else if(!blocks[i].is_storage())
			cover_members(blocks[i]);
		blocks[i].sort_uniforms();
		blocks[i].update_layout_hash();
	}

	// Sorting moves the blocks, so sort_blocks also sets the members' pointers back to them. The
	// overall hash follows because it takes the blocks in their sorted order.
	reflect_data.sort_blocks();
	reflect_data.update_layout_hash();
}

// Flattens nested structs into one record for each leaf, with names and offsets built up on the
// way down. With a prefix of "P.", a struct array "a" at offset 32 with stride 16 puts the member
// "c" at offset 4 of its second element at 32+16+4 = 52, named "P.a[1].c". An array of plain
// values stays a single record.
void Program::collect_block_uniforms(const SpirVModule::Struct& structure, const string& prefix, unsigned base_offset,
	vector<string>& names)
{
	for(const SpirVModule::StructMember& m: structure.members)
	{
		const unsigned offset = base_offset+m.offset;
		if(m.struct_type && m.array_size)
		{
			for(unsigned i=0; i<m.array_size; ++i)
				collect_block_uniforms(*m.struct_type, format("%s%s[%d].", prefix, m.name, i),
					offset+i*m.array_stride, names);
		}
		else if(m.struct_type)
			collect_block_uniforms(*m.struct_type, prefix+m.name+".", offset, names);
		else
		{
			const string name = prefix+m.name;
			names.push_back(name);
			// The location keeps its default of -1, as members are reached by offset.
			reflect_data.uniforms.emplace_back();
			ReflectData::UniformInfo& u = reflect_data.uniforms.back();
			u.name = name;
			u.tag = Tag(name);
			u.offset = offset;
			u.array_size = max(m.array_size, 1U);
			u.array_stride = m.array_stride;
			u.matrix_stride = m.matrix_stride;
			u.row_major = m.row_major;
			u.type = m.type;
		}
	}
}

// Only inputs of a vertex entry point called "main" count as attributes. They are sorted by name
// at the end because find_attribute does a binary search.
void Program::collect_attributes(const SpirVModule& module)
{
	for(const SpirVModule::EntryPoint& e: module.get_entry_points())
	{
		if(e.stage!=MODEL_VERTEX || e.name!="main")
			continue;
		for(const SpirVModule::Variable* v: e.interface_variables)
			if(v->storage==STORAGE_INPUT)
			{
				ReflectData::AttributeInfo a;
				a.name = v->name;
				a.location = v->location;
				a.array_size = v->array_size;
				a.type = v->type;
				reflect_data.attributes.push_back(a);
			}
	}
	sort(reflect_data.attributes.begin(), reflect_data.attributes.end(),
		[](const ReflectData::AttributeInfo& a, const ReflectData::AttributeInfo& b){ return a.name<b.name; });
}

// The count is the declared array size of the clip distance member in an output block; without
// such a member it stays 0.
void Program::collect_clip_distances(const SpirVModule& module)
{
	for(const SpirVModule::Variable& v: module.get_variables())
		if(v.storage==STORAGE_OUTPUT && v.struct_type)
			for(const SpirVModule::StructMember& m: v.struct_type->members)
				if(m.builtin==BUILTIN_CLIP_DISTANCE)
					reflect_data.n_clip_distances = m.array_size;
}

} // namespace GL
} // namespace Qor
