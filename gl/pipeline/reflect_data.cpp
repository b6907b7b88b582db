#include <algorithm>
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
	for(const UniformBlockInfo& b: uniform_blocks)
		used_bindings.push_back(b.binding);
	sort(used_bindings.begin(), used_bindings.end());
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

} // namespace GL
} // namespace Qor
