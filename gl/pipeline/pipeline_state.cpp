/*
 * Gathers the state for coming commands by comparing each new value with the stored one and
 * raising the group's bit in changes when they differ. No setter clears a bit, so changes pile up
 * over calls. Resource bindings sit in a vector sorted by binding; their setters go through
 * get_resource and set_resource, which also mark the single entry as changed. Because objects are
 * held by bare address, forget has to drop an object before it goes away.
 */
#include "gl/pipeline/pipeline_state.h"
#include <algorithm>
#include <stdexcept>
#include "gl/error.h"
#include "core/format.h"
#include "core/io/console.h"
#include "gl/pipeline/program.h"
#include "gl/pipeline/uniform_block.h"

namespace Qor {
namespace GL {

namespace {

// Pointers are compared by address alone, so a change inside an object that is already set raises
// no bit.
template<typename T>
bool update(T& stored, const T& value)
{
	if(stored==value)
		return false;
	stored = value;
	return true;
}

// A field added to DepthTest must be compared here too: update_group stores nothing when same
// returns true, so a change in that field alone would be lost. The other overloads carry the same
// duty.
bool same(const DepthTest& a, const DepthTest& b)
{
	return a.enabled==b.enabled && a.compare==b.compare && a.write==b.write;
}

bool same(const StencilTest& a, const StencilTest& b)
{
	return a.enabled==b.enabled && a.compare==b.compare && a.stencil_fail_op==b.stencil_fail_op
		&& a.depth_fail_op==b.depth_fail_op && a.depth_pass_op==b.depth_pass_op && a.reference==b.reference;
}

// Float comparison, so a NaN in the constant colour never compares equal.
bool same(const Blend& a, const Blend& b)
{
	return a.enabled==b.enabled && a.equation==b.equation && a.src_factor==b.src_factor
		&& a.dst_factor==b.dst_factor && a.write_mask==b.write_mask && a.alpha_to_coverage==b.alpha_to_coverage
		&& a.constant.r==b.constant.r && a.constant.g==b.constant.g && a.constant.b==b.constant.b
		&& a.constant.a==b.constant.a;
}

template<typename T>
bool update_group(T& stored, const T& value)
{
	if(same(stored, value))
		return false;
	stored = value;
	return true;
}

} // namespace

void PipelineState::set_framebuffer(const Framebuffer* fb, bool upper_left)
{
	// The single | makes both updates run. With ||, a new framebuffer would leave a new origin
	// unstored.
	if(update(framebuffer, fb) | update(clip_origin_upper_left, upper_left))
		changes |= FRAMEBUFFER;
}

void PipelineState::set_viewport(const Rect& r)
{
	if(update(viewport, r))
		changes |= VIEWPORT;
}

void PipelineState::set_scissor(const Rect& r)
{
	if(update(scissor, r))
		changes |= SCISSOR;
}

void PipelineState::set_shader_program(const Program* p)
{
	if(update(shprog, p))
	{
		// Default blocks follow the layout of the program they were set for.
		default_blocks.clear();
		changes |= SHADER_PROGRAM;
	}
}

// Finds the entry or inserts an empty one at its sorted place: with bindings 0 and 3 present,
// asking for 2 inserts between them. The reference holds until the next insertion, which may move
// the entries.
PipelineState::BoundResource& PipelineState::get_resource(int binding)
{
	auto i = std::lower_bound(resources.begin(), resources.end(), binding,
		[](const BoundResource& r, int b) { return r.binding<b; });
	if(i==resources.end() || i->binding!=binding)
		i = resources.insert(i, BoundResource(binding));
	return *i;
}

void PipelineState::set_resource(int binding, ResourceType type, const void* object, const void* buffer_or_sampler, int level)
{
	BoundResource& r = get_resource(binding);
	// An entry made just now is already empty, so setting nothing on a new binding with level -1
	// returns here without raising a bit, yet leaves the entry in place.
	if(r.type==type && r.object==object && r.buffer_or_sampler==buffer_or_sampler && r.mipmap_level==level)
		return;
	r.type = type;
	r.object = object;
	r.buffer_or_sampler = buffer_or_sampler;
	r.mipmap_level = level;
	// A storage block keeps its buffer in the second slot and has a null object, so it needs its
	// own test.
	r.used = (type==STORAGE_BLOCK ? buffer_or_sampler!=nullptr : object!=nullptr);
	r.changed = true;
	changes |= RESOURCES;
}

void PipelineState::set_uniform_block(int binding, const UniformBlock* block)
{
	const void* buffer = nullptr;
	// The buffer is part of the comparison, so the same block with a different buffer counts as a
	// change.
	if(block)
		buffer = block->get_buffer();
	// The entry exists from here on, so set_resource inserts nothing and r stays valid. Its own
	// level is passed back, as blocks have none to set.
	BoundResource& r = get_resource(binding);
	set_resource(binding, block ? UNIFORM_BLOCK : NO_RESOURCE, block, buffer, r.mipmap_level);
	// The default block's values are uploaded again at every apply it is set for.
	if(binding<0)
	{
		// Only the last block is checked for a repeat: A, A queues one entry, while A, B, A queues
		// three and keeps their order.
		if(!block)
			default_blocks.clear();
		else if(default_blocks.empty() || default_blocks.back()!=block)
			default_blocks.push_back(block);
		r.changed = true;
		changes |= RESOURCES;
	}
}

void PipelineState::set_storage_block(int binding, const Buffer* buffer)
{
	int level = get_resource(binding).mipmap_level;
	set_resource(binding, buffer ? STORAGE_BLOCK : NO_RESOURCE, nullptr, buffer, level);
}

void PipelineState::set_texture(int binding, const Texture* tex, int level, const Sampler* samp)
{
	// True when exactly one of the two is null. Both checks come before set_resource, so a throw
	// changes no state and adds no entry.
	if(!tex!=!samp)
		throw std::invalid_argument("PipelineState::set_texture");
	if(level>0)
		throw invalid_operation("PipelineState::set_texture");
	set_resource(binding, tex ? SAMPLED_TEXTURE : NO_RESOURCE, tex, samp, level);
}

void PipelineState::set_storage_texture(int binding, const Texture* tex)
{
	set_resource(binding, tex ? STORAGE_TEXTURE : NO_RESOURCE, tex, nullptr, 0);
}

void PipelineState::set_vertex_setup(const VertexSetup* s)
{
	if(update(vertex_setup, s))
		changes |= VERTEX_SETUP;
}

void PipelineState::set_primitive_type(PrimitiveType t)
{
	if(update(primitive_type, t))
		changes |= PRIMITIVE_TYPE;
}

void PipelineState::set_patch_size(unsigned s)
{
	if(update(patch_size, s))
		changes |= PATCH_SIZE;
}

void PipelineState::set_front_face(FaceWinding w)
{
	// Shares its bit with set_face_cull, so winding and cull mode count as one group.
	if(update(front_face, w))
		changes |= FACE_CULL;
}

void PipelineState::set_face_cull(CullMode c)
{
	if(update(face_cull, c))
		changes |= FACE_CULL;
}

void PipelineState::set_depth_test(const DepthTest& d)
{
	if(update_group(depth_test, d))
		changes |= DEPTH_TEST;
}

void PipelineState::set_stencil_test(const StencilTest& s)
{
	if(update_group(stencil_test, s))
		changes |= STENCIL_TEST;
}

void PipelineState::set_blend(const Blend& b)
{
	// With a NaN in the constant colour this raises the bit at every call.
	if(update_group(blend, b))
		changes |= BLEND;
}

void PipelineState::reset()
{
	set_framebuffer(nullptr, clip_origin_upper_left);
	set_viewport(Rect());
	set_scissor(Rect());
	set_shader_program(nullptr);
	// Needed even after the call above, which empties the list only if a program was set.
	default_blocks.clear();
	for(BoundResource& r: resources)
	{
		r.changed = (r.type!=NO_RESOURCE);
		r.type = NO_RESOURCE;
		r.used = false;
		r.object = nullptr;
		r.buffer_or_sampler = nullptr;
	}
	set_vertex_setup(nullptr);
	set_primitive_type(TRIANGLES);
	set_patch_size(0);
	set_front_face(COUNTERCLOCKWISE);
	set_face_cull(NO_CULL);
	set_depth_test(DepthTest());
	set_stencil_test(StencilTest());
	set_blend(Blend());
}

// If a destroyed object stayed recorded, a new one at the same address would compare equal in the
// setters and its binding would be skipped.
void PipelineState::forget(const void* object) noexcept
{
	if(framebuffer==object)
	{
		framebuffer = nullptr;
		changes |= FRAMEBUFFER;
	}
	if(shprog==object)
	{
		shprog = nullptr;
		default_blocks.clear();
		changes |= SHADER_PROGRAM;
	}
	if(vertex_setup==object)
	{
		vertex_setup = nullptr;
		changes |= VERTEX_SETUP;
	}
	// Takes out every occurrence, as a block can be queued more than once.
	default_blocks.erase(std::remove(default_blocks.begin(), default_blocks.end(), object), default_blocks.end());
	// Either slot is enough for a match, so forgetting a sampler also empties the texture entries
	// that use it.
	for(BoundResource& r: resources)
		if(r.type!=NO_RESOURCE && (r.object==object || r.buffer_or_sampler==object))
		{
			r.type = NO_RESOURCE;
			r.used = false;
			r.object = nullptr;
			r.buffer_or_sampler = nullptr;
			r.changed = true;
			changes |= RESOURCES;
		}
}

bool PipelineState::has_resource_entry(int binding) const
{
	// Searches without inserting, so checking never creates the entry it looks for. An entry that
	// was emptied still counts as present.
	auto i = std::lower_bound(resources.begin(), resources.end(), binding,
		[](const BoundResource& r, int b) { return r.binding<b; });
	return i!=resources.end() && i->binding==binding;
}

void PipelineState::check_bound_resources() const
{
	if(!shprog)
		return;
	// Bindings from SPIR-V reflection carry the descriptor set above bit 20.
	const ReflectData& rd = shprog->get_reflect_data();
	// Binding -1, the default block, is passed over. In the message, 0x200003 prints as 2:3.
	for(const ReflectData::UniformBlockInfo& b: rd.uniform_blocks)
		if(b.binding!=-1 && !has_resource_entry(b.binding))
			IO::Console::instance(2).write(format("Warning: No resource present for block binding %d:%d (%s)\n",
				b.binding>>20, b.binding&0xFFFFF, b.name));
	auto check_texture = [this](int binding, DataType type, const std::string& name){
		if(binding>=0 && (type&0x70000) && !has_resource_entry(binding))
			IO::Console::instance(2).write(format("Warning: No resource present for texture binding %d:%d (%s)\n",
				binding>>20, binding&0xFFFFF, name));
	};
	// Arrays of two or more are left to the elements loop, which avoids a second warning under the
	// array's name.
	for(const ReflectData::UniformInfo& u: rd.uniforms)
		if(u.array_size<2)
			check_texture(u.binding, u.type, u.name);
	// An array is looked at element by element, under their own names.
	for(const ReflectData::ElementInfo& e: rd.elements)
		check_texture(e.binding, e.type, e.name);
}

} // namespace GL
} // namespace Qor
