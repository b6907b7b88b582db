#include <algorithm>
#include "core/format.h"
#include "gl/detail/fnv1a.h"
#include "gl/pipeline/reflect_data.h"

using namespace std;

namespace Qor {
namespace GL {

void ReflectData::UniformBlockInfo::sort_uniforms()
{
	stable_sort(uniforms.begin(), uniforms.end(),
		[](const UniformInfo* a, const UniformInfo* b){ return a->location<b->location; });
}

void ReflectData::UniformBlockInfo::update_layout_hash()
{
	Fnv1a h;
	h.feed_count(uniforms.size());
	for(const UniformInfo* u: uniforms)
	{
		h.feed_u32(u->location);
		h.feed(u->name);
		h.feed_u32(u->type);
		h.feed_u32(u->array_size);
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
	h.feed_count(uniform_blocks.size());
	for(const UniformBlockInfo& b: uniform_blocks)
		if(!b.is_storage())
		{
			h.feed_u32(b.binding);
			h.feed_u32(b.layout_hash);
		}
	layout_hash = h.get();
}

void ReflectData::update_used_bindings()
{
	used_bindings.clear();
	for(const UniformInfo& u: uniforms)
		if(u.binding>=0 && is_image(u.type))
			used_bindings.push_back(u.binding|0x1000000);
	for(const ElementInfo& e: elements)
		if(e.binding>=0 && e.type)
			used_bindings.push_back(e.binding|0x1000000);
	for(const UniformBlockInfo& b: uniform_blocks)
		used_bindings.push_back(b.binding);
	sort(used_bindings.begin(), used_bindings.end());
	used_bindings.erase(unique(used_bindings.begin(), used_bindings.end()), used_bindings.end());
}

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

void ReflectData::add_elements(const UniformInfo& u)
{
	for(unsigned i=0; i<u.array_size; ++i)
		add_element(format("%s[%d]", u.name, i), (u.binding>=0 ? u.binding+static_cast<int>(i) : -1), u.type);
}

void ReflectData::add_block_elements()
{
	for(const UniformBlockInfo& b: uniform_blocks)
		if(b.name.size()>3 && !b.name.compare(b.name.size()-3, 3, "[0]"))
			add_element(b.name.substr(0, b.name.size()-3), b.binding, static_cast<DataType>(0));
}

void ReflectData::sort_blocks()
{
	sort(uniform_blocks.begin(), uniform_blocks.end(),
		[](const UniformBlockInfo& a, const UniformBlockInfo& b){ return a.tag<b.tag; });
	for(UniformBlockInfo& b: uniform_blocks)
		for(UniformInfo* u: b.uniforms)
			u->block = &b;
}

ReflectData::UniformInfo* ReflectData::find_uniform(Tag tag)
{
	auto i = lower_bound(uniforms.begin(), uniforms.end(), tag,
		[](const UniformInfo& u, Tag t){ return u.tag<t; });
	return (i!=uniforms.end() && i->tag==tag ? &*i : nullptr);
}

ReflectData::ElementInfo* ReflectData::find_element(Tag tag, bool block)
{
	auto i = lower_bound(elements.begin(), elements.end(), tag,
		[](const ElementInfo& e, Tag t){ return e.tag<t; });
	for(; (i!=elements.end() && i->tag==tag); ++i)
		if(!i->type==block)
			return &*i;
	return nullptr;
}

} // namespace GL
} // namespace Qor
