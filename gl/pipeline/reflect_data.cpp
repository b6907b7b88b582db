/*
 * Keeps a program's reflection in sorted lists and provides the lookups, alias names and hashes
 * over them. Uniforms and blocks point at each other, so the uniform list must be complete and
 * sorted before blocks link to it, and sort_blocks restores the links back. The element list adds
 * further names for arrays: some carry a binding themselves, others lead to a uniform's record
 * through its tag.
 */
#include <algorithm>
#include "core/format.h"
#include "gl/detail/fnv1a.h"
#include "gl/pipeline/reflect_data.h"

using namespace std;

namespace Qor {
namespace GL {

namespace {

/** "P[0]" of an array of blocks, named so on both roads. */
bool is_first_block_element(const ReflectData::UniformBlockInfo& b)
{
	// The size test keeps the subtraction from wrapping and demands at least one character before
	// "[0]".
	return b.name.size()>3 && !b.name.compare(b.name.size()-3, 3, "[0]");
}

/** A member of element 0 of an array of blocks under that element's name,
"P[0].v" for "P.v"; empty for any other. */
string get_element_member_name(const ReflectData::UniformBlockInfo& b, const ReflectData::UniformInfo& u)
{
	if(!is_first_block_element(b))
		return string();
	const string::size_type bare = b.name.size()-3;
	// For block "P[0]", bare is 1, so "P.v" passes and becomes "P[0].v". The test for the dot
	// turns away a name such as "Px.v", which only shares the beginning.
	if(u.name.size()<=bare || u.name.compare(0, bare, b.name, 0, bare) || u.name[bare]!='.')
		return string();
	return b.name+u.name.substr(bare);
}

} // namespace

void ReflectData::UniformBlockInfo::sort_uniforms()
{
	stable_sort(uniforms.begin(), uniforms.end(),
		[](const UniformInfo* a, const UniformInfo* b){ return a->location<b->location; });
}

// The hash depends on the order of the members, so sort_uniforms has to run first.
void ReflectData::UniformBlockInfo::update_layout_hash()
{
	Fnv1a h;
	h.feed_count(uniforms.size());
	for(const UniformInfo* u: uniforms)
	{
		h.feed_u32(u->location);
		h.feed(u->name);
		// A lone block of the same members reads none of them as "P[0].v".
		const string element_name = get_element_member_name(*this, *u);
		if(!element_name.empty())
			h.feed(element_name);
		h.feed_u32(u->type);
		h.feed_u32(u->array_size);
		// The same matrix row by row holds other bytes.
		h.feed_u32(u->row_major);
	}
	layout_hash = h.get();
}

void ReflectData::clear()
{
	uniform_blocks.clear();
	uniforms.clear();
	layout_hash = 0;
	attributes.clear();
	n_clip_distances = 0;
	n_descriptor_sets = 0;
	push_constant_size = 0;
	used_bindings.clear();
	elements.clear();
	fill(compute_work_group_size, compute_work_group_size+3, 0);
}

void ReflectData::update_layout_hash()
{
	Fnv1a h;
	// The count includes storage blocks, so adding one changes the hash although its binding and
	// contents are left out.
	h.feed_count(uniform_blocks.size());
	for(const UniformBlockInfo& b: uniform_blocks)
		if(!b.is_storage())
		{
			h.feed_u32(b.binding);
			h.feed_u32(b.layout_hash);
		}
	layout_hash = h.get();
}

// Bit 24 separates unit 2, stored as 16777218, from block binding 2.
void ReflectData::update_used_bindings()
{
	used_bindings.clear();
	for(const UniformInfo& u: uniforms)
		if(u.binding>=0 && is_image(u.type))
			used_bindings.push_back(u.binding|0x1000000);
	// Elements of type 0 stand for blocks or their members, and the blocks' bindings are added
	// from their own records.
	for(const ElementInfo& e: elements)
		if(e.binding>=0 && e.type)
			used_bindings.push_back(e.binding|0x1000000);
	for(const UniformBlockInfo& b: uniform_blocks)
		used_bindings.push_back(b.binding);
	// An array's first unit comes both from its uniform and from its element 0. unique drops only
	// neighbouring duplicates, hence the sort before it.
	sort(used_bindings.begin(), used_bindings.end());
	used_bindings.erase(unique(used_bindings.begin(), used_bindings.end()), used_bindings.end());
}

// The reference returned is into the vector and holds only until the next insertion.
ReflectData::ElementInfo& ReflectData::add_element(const string& name, int binding, DataType type)
{
	ElementInfo e;
	e.name = name;
	e.tag = Tag(name);
	e.binding = binding;
	e.type = type;
	auto i = upper_bound(elements.begin(), elements.end(), e.tag,
		[](Tag t, const ElementInfo& x){ return t<x.tag; });
	return *elements.insert(i, move(e));
}

// An array of 3 at unit 2 gets units 2, 3 and 4; without a unit, each element gets -1.
void ReflectData::add_elements(const UniformInfo& u)
{
	for(unsigned i=0; i<u.array_size; ++i)
		add_element(format("%s[%d]", u.name, i), (u.binding>=0 ? u.binding+static_cast<int>(i) : -1), u.type);
}

// Needs the blocks linked to their members and the bindings settled, as the block's binding is
// copied.
void ReflectData::add_block_elements()
{
	for(UniformBlockInfo& b: uniform_blocks)
		if(is_first_block_element(b))
		{
			add_element(b.name.substr(0, b.name.size()-3), b.binding, static_cast<DataType>(0));
			// Its members by the element's name as the other elements' by theirs, under one record each.
			for(UniformInfo* u: b.uniforms)
			{
				const string element_name = get_element_member_name(b, *u);
				if(element_name.empty())
					continue;
				u->element_tag = Tag(element_name);
				// The member tag marks this entry as an alias, which find_uniform follows and
				// find_element skips.
				add_element(element_name, -1, static_cast<DataType>(0)).member = u->tag;
			}
		}
}

// The blocks change places but the uniforms do not, so only the pointers from uniform to block
// need setting again.
void ReflectData::sort_blocks()
{
	sort(uniform_blocks.begin(), uniform_blocks.end(),
		[](const UniformBlockInfo& a, const UniformBlockInfo& b){ return a.tag<b.tag; });
	for(UniformBlockInfo& b: uniform_blocks)
		for(UniformInfo* u: b.uniforms)
			u->block = &b;
}

// Real names take precedence over aliases. An alias is followed for one step only, through by_tag,
// so it can't lead into a loop.
ReflectData::UniformInfo* ReflectData::find_uniform(Tag tag)
{
	auto by_tag = [this](Tag t){
		auto i = lower_bound(uniforms.begin(), uniforms.end(), t,
			[](const UniformInfo& u, Tag k){ return u.tag<k; });
		return (i!=uniforms.end() && i->tag==t ? &*i : nullptr);
	};
	if(UniformInfo* u = by_tag(tag))
		return u;
	auto e = lower_bound(elements.begin(), elements.end(), tag,
		[](const ElementInfo& x, Tag t){ return x.tag<t; });
	// Entries of equal tag lie side by side; those without a member are array elements and are
	// passed over.
	for(; (e!=elements.end() && e->tag==tag); ++e)
		if(e->member!=Tag())
			return by_tag(e->member);
	return nullptr;
}

ReflectData::ElementInfo* ReflectData::find_element(Tag tag, bool block)
{
	auto i = lower_bound(elements.begin(), elements.end(), tag,
		[](const ElementInfo& e, Tag t){ return e.tag<t; });
	// The negation binds first, so this compares "type is 0" with block: true selects block
	// arrays, false samplers and images.
	for(; (i!=elements.end() && i->tag==tag); ++i)
		if(!i->type==block && i->member==Tag())
			return &*i;
	return nullptr;
}

} // namespace GL
} // namespace Qor
