/*
 * Sends a pipeline state to GL, leaving out what the context already has. The device's
 * last_pipeline_state and the state's applied_device point at each other; while both links hold,
 * apply sends just the groups flagged in changes, and a broken link makes it send everything. Each
 * step compares or records what it sets in tables kept by the device where that is needed, and
 * clear uses those tables to unbind. Live states also form one linked list, through which the
 * destruction of a shared object reaches all of them.
 */
#include "gl/backends/opengl/opengl_pipeline_state.h"
#include "gl/backends/opengl/pixel_format_backend.h"
#include "gl/backends/opengl/render_state_backend.h"
#include "gl/buffer.h"
#include "gl/device.h"
#include "gl/extensions/arb_clip_control.h"
#include "gl/extensions/arb_direct_state_access.h"
#include "gl/extensions/arb_multitexture.h"
#include "gl/extensions/arb_sampler_objects.h"
#include "gl/extensions/arb_shader_image_load_store.h"
#include "gl/extensions/arb_shader_objects.h"
#include "gl/extensions/arb_shader_storage_buffer_object.h"
#include "gl/extensions/arb_tessellation_shader.h"
#include "gl/extensions/arb_uniform_buffer_object.h"
#include "gl/extensions/arb_vertex_array_object.h"
#include "gl/extensions/ext_blend_color.h"
#include "gl/extensions/ext_blend_minmax.h"
#include "gl/extensions/ext_framebuffer_object.h"
#include "gl/extensions/qor_primitive_restart.h"
#include "gl/framebuffer.h"
#include "gl/pipeline/pipeline_state.h"
#include "gl/pipeline/sampler.h"
#include "gl/texture.h"
#include "gl/vertex_setup.h"
#include "gl/pipeline/program.h"
#include "gl/pipeline/uniform_block.h"

namespace Qor {
namespace GL {

namespace {

// Marks a full send: apply_resources compares changes with exactly this value to decide whether
// unchanged resources go out too.
constexpr std::uint32_t ALL_GROUPS = 0xFFFFFFFFU;

// Clips one axis of a rectangle to a target of the given size.
void clip_axis(unsigned size, int& start, unsigned& length)
{
	// The length is cut at the far edge: with size 50, start 30 and length 100 give 20. A start
	// beyond 50 gives length 0 and is itself left as it is.
	if(start>0)
		length = (size<static_cast<unsigned>(start) ? 0 : std::min(size-start, length));
	else
	{
		// The part before 0 is cut off first, then the far edge: with size 50, start -10 and
		// length 100, before is 10, 90 remain and the result is 50. Negating after the cast to
		// unsigned avoids the signed overflow that the lowest int would cause.
		unsigned before = -static_cast<unsigned>(start);
		length = (length<before ? 0 : std::min(static_cast<unsigned>(start)+length, size));
		start = 0;
	}
}

// Works on a copy, so the state keeps its full rectangle and can clip it anew for a framebuffer of
// another size.
Rect clip_rect(Rect r, const Framebuffer& fb)
{
	clip_axis(fb.get_width(), r.left, r.width);
	clip_axis(fb.get_height(), r.bottom, r.height);
	return r;
}

void set_enabled(GLenum cap, bool enable)
{
	if(enable)
		glEnable(cap);
	else
		glDisable(cap);
}

} // namespace

OpenGLPipelineState* OpenGLPipelineState::first_live = nullptr;

OpenGLPipelineState::OpenGLPipelineState():
	next_live(first_live)
{
	// New states go to the front. The list has no lock, so creating or destroying states and
	// forgetting objects must not overlap between threads.
	if(first_live)
		first_live->prev_live = this;
	first_live = this;
}

OpenGLPipelineState::~OpenGLPipelineState()
{
	// Without this the device would keep a dangling pointer, which the next apply of another state
	// would write through.
	if(applied_device)
		applied_device->last_pipeline_state = nullptr;
	(prev_live ? prev_live->next_live : first_live) = next_live;
	if(next_live)
		next_live->prev_live = prev_live;
}

void OpenGLPipelineState::forget_object(const void* object) noexcept
{
	// The whole list is walked because several states may share one object. The downcast relies on
	// every listed state being the base part of a PipelineState.
	for(OpenGLPipelineState* s=first_live; s; s=s->next_live)
		static_cast<PipelineState*>(s)->forget(object);
}

const PipelineState& OpenGLPipelineState::self() const
{
	return static_cast<const PipelineState&>(*this);
}

// Decides first which groups are due, then sends them in a fixed order, and records itself as the
// device's last state once all of them have gone out.
void OpenGLPipelineState::apply() const
{
	const PipelineState& s = self();
	Device& device = Device::get_current();
	// This state was last applied on another device. Both ends of that link are cut, so the other
	// device gets a full send next time, and everything goes out here as well, since this context
	// may hold something else.
	if(applied_device && applied_device!=&device)
	{
		applied_device->last_pipeline_state = nullptr;
		applied_device = nullptr;
		s.changes = ALL_GROUPS;
	}
	OpenGLPipelineState* last = device.last_pipeline_state;
	// No state is on record, for example after clear or after the last one was destroyed, so
	// nothing can be assumed about the context.
	if(!last)
	{
		OpenGLTexture::unbind_scratch();
		s.changes = ALL_GROUPS;
	}
	else if(last!=this)
	{
		// The outgoing state loses its link and will send everything when it returns. The device's
		// pointer stays null until the end of this call, so an exception in between makes the next
		// apply a full one.
		last->applied_device = nullptr;
		device.last_pipeline_state = nullptr;
		s.changes = ALL_GROUPS;
	}

	const std::uint32_t changes = s.changes;
	if(changes&PipelineState::FRAMEBUFFER)
		apply_framebuffer(device);
	// Both rectangles are clipped to the framebuffer's size, so a new framebuffer calls for them
	// again even if neither has changed.
	if(changes&(PipelineState::FRAMEBUFFER|PipelineState::VIEWPORT|PipelineState::SCISSOR))
		apply_viewport_scissor();
	// The program must be current before the resources go out, because default-block uniforms are
	// written to the current program.
	if(changes&PipelineState::SHADER_PROGRAM)
		apply_program(device);
	if(changes&PipelineState::RESOURCES)
		apply_resources(device);
	if(changes&PipelineState::VERTEX_SETUP)
		apply_vertex_setup(device);
	// A patch size of 0 counts as unset; GL accepts positive sizes only.
	if((changes&PipelineState::PATCH_SIZE) && s.patch_size)
	{
		static RequiredExtension tessellation(GL_ARB_tessellation_shader);
		glPatchParameteri(GL_PATCH_VERTICES, s.patch_size);
	}
	if(changes&PipelineState::FACE_CULL)
		apply_face_cull();
	if(changes&(PipelineState::DEPTH_TEST|PipelineState::STENCIL_TEST))
		apply_depth_stencil();
	if(changes&PipelineState::BLEND)
		apply_blend();

	applied_device = &device;
	device.last_pipeline_state = const_cast<OpenGLPipelineState*>(this);
	// Cleared last, so that groups stay pending if a step above throws. The collected default
	// blocks go too, and the next apply starts with a new sequence.
	s.changes = 0;
	s.default_blocks.clear();
}

void OpenGLPipelineState::apply_framebuffer(Device& device) const
{
	const PipelineState& s = self();
	static RequiredExtension framebuffer_object(GL_EXT_framebuffer_object);
	glBindFramebuffer(GL_FRAMEBUFFER, s.framebuffer ? s.framebuffer->get_id() : 0);
	if(s.framebuffer)
		s.framebuffer->check_completeness();
	// Comparing with the device's value means that GL_ARB_clip_control is not required as long as
	// states keep to the default lower-left origin.
	if(device.clip_origin_upper_left!=s.clip_origin_upper_left)
	{
		static RequiredExtension clip_control(GL_ARB_clip_control);
		// GL_UPPER_LEFT (0x8CA2) is one above GL_LOWER_LEFT (0x8CA1), so adding the flag as 0 or 1
		// picks the origin.
		glClipControl(GL_LOWER_LEFT+s.clip_origin_upper_left, GL_NEGATIVE_ONE_TO_ONE);
		device.clip_origin_upper_left = s.clip_origin_upper_left;
	}
}

void OpenGLPipelineState::apply_viewport_scissor() const
{
	const PipelineState& s = self();
	// With no framebuffer set there is no size to clip against, so GL keeps its earlier viewport
	// and scissor.
	if(!s.framebuffer)
		return;
	const Framebuffer& fb = *s.framebuffer;
	if(s.changes&(PipelineState::FRAMEBUFFER|PipelineState::VIEWPORT))
	{
		Rect v = clip_rect(s.viewport, fb);
		glViewport(v.left, v.bottom, v.width, v.height);
	}
	if(s.changes&(PipelineState::FRAMEBUFFER|PipelineState::SCISSOR))
	{
		Rect c = clip_rect(s.scissor, fb);
		// A scissor that covers the whole target cuts nothing. On an 800 by 600 target, a scissor
		// of 1000 by 1000 at 0, 0 is clipped to 800 by 600 and the test is turned off.
		if(c==Rect(0, 0, fb.get_width(), fb.get_height()))
			glDisable(GL_SCISSOR_TEST);
		else
		{
			glEnable(GL_SCISSOR_TEST);
			glScissor(c.left, c.bottom, c.width, c.height);
		}
	}
}

void OpenGLPipelineState::apply_program(Device& device) const
{
	const PipelineState& s = self();
	static RequiredExtension shader_objects(GL_ARB_shader_objects);
	glUseProgram(s.shprog ? s.shprog->get_id() : 0);
	unsigned n_clip = (s.shprog ? s.shprog->get_reflect_data().n_clip_distances : 0);
	// Only the difference is sent: going from 4 distances to 1 disables 1, 2 and 3, going from 1
	// to 4 enables the same three, and equal counts run neither loop.
	for(unsigned i=n_clip; i<device.n_clip_distances; ++i)
		glDisable(GL_CLIP_DISTANCE0+i);
	for(unsigned i=device.n_clip_distances; i<n_clip; ++i)
		glEnable(GL_CLIP_DISTANCE0+i);
	device.n_clip_distances = n_clip;
}

void OpenGLPipelineState::apply_resources(Device& device) const
{
	const PipelineState& s = self();
	const bool full = (s.changes==ALL_GROUPS);
	for(PipelineState::BoundResource& r: s.resources)
	{
		if(!r.changed && !full)
			continue;
		r.changed = false;
		// An unused resource is passed over, not unbound, so its binding point keeps what it held.
		if(!r.used)
			continue;
		switch(r.type)
		{
		case PipelineState::UNIFORM_BLOCK:
			{
				const UniformBlock& block = *static_cast<const UniformBlock*>(r.object);
				if(r.binding>=0)
				{
					static RequiredExtension uniform_buffers(GL_ARB_uniform_buffer_object);
					const Buffer& buffer = *static_cast<const Buffer*>(r.buffer_or_sampler);
					glBindBufferRange(GL_UNIFORM_BUFFER, r.binding, buffer.get_id(), block.get_offset(), block.get_data_size());
					// Tells clear that this point needs unbinding. The device's tables are indexed
					// without being grown, so they must already cover every binding in use.
					device.bound_uniform_blocks[r.binding] = 1;
				}
				else if(r.binding==-1 && s.shprog)
				{
					/* The first block sets every uniform (absent ones to zero), each later
					one only what it stored, so later data override earlier data. */
					const UniformBlock* only[1] = { &block };
					const UniformBlock* const* first = only;
					const UniformBlock* const* last = only+1;
					// With no collected blocks the resource's own block is sent alone and whole.
					// Otherwise, say, A stores x and then B stores y: A writes x and a zero y, and
					// B then writes y alone.
					if(!s.default_blocks.empty())
					{
						first = s.default_blocks.data();
						last = first+s.default_blocks.size();
					}
					for(const UniformBlock* const* b=first; b!=last; ++b)
					{
						const char* data = static_cast<const char*>((*b)->get_data_pointer());
						for(const OpenGLProgram::UniformCall& call: s.shprog->get_uniform_calls())
							if(b==first || (*b)->is_stored(call.offset))
								call.func(call.location, call.size, data+call.offset);
					}
				}
			}
			break;
		case PipelineState::STORAGE_BLOCK:
			{
				static RequiredExtension storage_buffers(GL_ARB_shader_storage_buffer_object);
				const Buffer& buffer = *static_cast<const Buffer*>(r.buffer_or_sampler);
				glBindBufferBase(GL_SHADER_STORAGE_BUFFER, r.binding, buffer.get_id());
				device.bound_storage_buffers[r.binding] = 1;
			}
			break;
		case PipelineState::SAMPLED_TEXTURE:
			{
				const Texture& tex = *static_cast<const Texture*>(r.object);
				std::uint32_t& bound_target = device.bound_tex_targets[r.binding];
				if(GL_ARB_direct_state_access)
					glBindTextureUnit(r.binding, tex.get_id());
				else
				{
					static RequiredExtension multitexture(GL_ARB_multitexture);
					glActiveTexture(GL_TEXTURE0+r.binding);
					// A unit has a separate binding for each target. If a 2D texture followed a
					// cube map, the cube map would stay bound beside it, and the table, which
					// holds one target per unit, would lose track of it.
					if(bound_target && bound_target!=tex.get_target())
						glBindTexture(bound_target, 0);
					glBindTexture(tex.get_target(), tex.get_id());
				}
				bound_target = tex.get_target();
				// The sampler object overrides the texture's own sampling parameters on this unit;
				// the resource must have one, as the pointer is dereferenced here.
				glBindSampler(r.binding, static_cast<const Sampler*>(r.buffer_or_sampler)->get_id());
			}
			break;
		case PipelineState::STORAGE_TEXTURE:
			{
				static RequiredExtension image_load_store(GL_ARB_shader_image_load_store);
				const Texture& tex = *static_cast<const Texture*>(r.object);
				// Level 0 is bound as layered, so a shader reaches all layers of an array, cube or
				// 3D texture through one image unit.
				glBindImageTexture(r.binding, tex.get_id(), 0, GL_TRUE, 0, GL_READ_WRITE,
					get_gl_pixelformat(tex.get_storage_format()));
				device.bound_storage_textures[r.binding] = 1;
			}
			break;
		case PipelineState::NO_RESOURCE:
			break;
		}
	}
}

void OpenGLPipelineState::apply_vertex_setup(Device& device) const
{
	const PipelineState& s = self();
	static RequiredExtension vertex_array_object(GL_ARB_vertex_array_object);
	if(!s.vertex_setup)
	{
		glBindVertexArray(0);
		return;
	}
	glBindVertexArray(s.vertex_setup->get_id());
	// A batch that needs restarts asks for them as it is built; others draw without.
	if(!GL_QOR_primitive_restart)
		return;
	std::uint32_t index = (s.vertex_setup->get_index_type()==UNSIGNED_INT ? 0xFFFFFFFFU : 0xFFFFU);
	if(index!=device.primitive_restart_index)
	{
		// An index of 0 means restart is still off. It is switched on once and stays on; a later
		// setup with another index type changes just the index, for example from 0xFFFF to
		// 0xFFFFFFFF.
		if(!device.primitive_restart_index)
			glEnable(GL_PRIMITIVE_RESTART);
		glPrimitiveRestartIndex(index);
		device.primitive_restart_index = index;
	}
}

void OpenGLPipelineState::apply_face_cull() const
{
	const PipelineState& s = self();
	glFrontFace(s.front_face==CLOCKWISE ? GL_CW : GL_CCW);
	// Non-manifold geometry has no consistent front side, so culling stays off for it whatever
	// face_cull asks.
	if(s.face_cull!=NO_CULL && s.front_face!=NON_MANIFOLD)
	{
		glEnable(GL_CULL_FACE);
		glCullFace(s.face_cull==CULL_FRONT ? GL_FRONT : GL_BACK);
	}
	else
		glDisable(GL_CULL_FACE);
}

void OpenGLPipelineState::apply_depth_stencil() const
{
	const PipelineState& s = self();
	if(s.changes&PipelineState::DEPTH_TEST)
	{
		const DepthTest& d = s.depth_test;
		set_enabled(GL_DEPTH_TEST, d.enabled);
		if(d.enabled)
			glDepthFunc(get_gl_predicate(d.compare));
		// Sent even when the test is disabled, because the depth mask also decides whether glClear
		// touches the depth buffer.
		glDepthMask(d.write);
	}
	if(s.changes&PipelineState::STENCIL_TEST)
	{
		const StencilTest& t = s.stencil_test;
		set_enabled(GL_STENCIL_TEST, t.enabled);
		if(t.enabled)
		{
			glStencilFunc(get_gl_predicate(t.compare), t.reference, 0xFFFFFFFFU);
			glStencilOp(get_gl_stencil_op(t.stencil_fail_op), get_gl_stencil_op(t.depth_fail_op),
				get_gl_stencil_op(t.depth_pass_op));
		}
	}
}

void OpenGLPipelineState::apply_blend() const
{
	const PipelineState& s = self();
	const Blend& b = s.blend;
	if(b.enabled)
	{
		// Required here and not at the top, so that states without blending don't depend on these
		// extensions.
		static RequiredExtension blend_minmax(GL_EXT_blend_minmax);
		static RequiredExtension blend_color(GL_EXT_blend_color);
		glEnable(GL_BLEND);
		glBlendEquation(get_gl_blend_equation(b.equation));
		glBlendFunc(get_gl_blend_factor(b.src_factor), get_gl_blend_factor(b.dst_factor));
		glBlendColor(b.constant.r, b.constant.g, b.constant.b, b.constant.a);
		glColorMask(has_any(b.write_mask, ColorWriteMask::RED), has_any(b.write_mask, ColorWriteMask::GREEN),
			has_any(b.write_mask, ColorWriteMask::BLUE), has_any(b.write_mask, ColorWriteMask::ALPHA));
	}
	else
	{
		glDisable(GL_BLEND);
		glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
	}
	bool multisampled = (s.framebuffer && s.framebuffer->get_format().get_samples()>1);
	set_enabled(GL_SAMPLE_ALPHA_TO_COVERAGE, b.alpha_to_coverage && multisampled);
}

void OpenGLPipelineState::clear()
{
	Device& device = Device::get_current();
	OpenGLPipelineState* last = device.last_pipeline_state;
	if(!last)
		return;

	glUseProgram(0);
	glBindVertexArray(0);
	for(unsigned i=0; i<device.n_clip_distances; ++i)
		glDisable(GL_CLIP_DISTANCE0+i);
	device.n_clip_distances = 0;

	const bool dsa = static_cast<bool>(GL_ARB_direct_state_access);
	for(unsigned unit=0; unit<device.bound_tex_targets.size(); ++unit)
		if(std::uint32_t& target = device.bound_tex_targets[unit])
		{
			// Binding 0 through glBindTextureUnit resets every target of the unit. glBindTexture
			// has to name the target, which is why the table stores targets and not flags.
			if(dsa)
				glBindTextureUnit(unit, 0);
			else
			{
				glActiveTexture(GL_TEXTURE0+unit);
				glBindTexture(target, 0);
			}
			target = 0;
		}
	for(unsigned unit=0; unit<device.bound_storage_textures.size(); ++unit)
		if(device.bound_storage_textures[unit])
		{
			glBindImageTexture(unit, 0, 0, GL_TRUE, 0, GL_READ_ONLY, GL_R8);
			device.bound_storage_textures[unit] = 0;
		}
	for(unsigned binding=0; binding<device.bound_uniform_blocks.size(); ++binding)
		if(device.bound_uniform_blocks[binding])
		{
			glBindBufferBase(GL_UNIFORM_BUFFER, binding, 0);
			device.bound_uniform_blocks[binding] = 0;
		}
	for(unsigned binding=0; binding<device.bound_storage_buffers.size(); ++binding)
		if(device.bound_storage_buffers[binding])
		{
			glBindBufferBase(GL_SHADER_STORAGE_BUFFER, binding, 0);
			device.bound_storage_buffers[binding] = 0;
		}

	glDisable(GL_DEPTH_TEST);
	glDepthMask(GL_TRUE);
	glDisable(GL_STENCIL_TEST);
	glDisable(GL_BLEND);

	// Both links are cut together, so the next apply on this device sends all groups, even from
	// the same state.
	last->applied_device = nullptr;
	device.last_pipeline_state = nullptr;
}

} // namespace GL
} // namespace Qor
