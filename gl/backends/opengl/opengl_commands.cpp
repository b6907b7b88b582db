/*
 * Turns commands into GL calls against the pipeline state given to use_pipeline. The state is held
 * by pointer, so it must outlive its use, and it is applied when a clear, draw or dispatch runs.
 * Those commands check for a missing state or extension before applying anything. Resolving
 * bypasses the state and works on its framebuffer directly, and queries need no state.
 */
#include "gl/backends/opengl/opengl_commands.h"
#include <stdexcept>
#include "gl/backends/opengl/frame_format_backend.h"
#include "gl/batch.h"
#include "gl/error.h"
#include "gl/extensions/arb_compute_shader.h"
#include "gl/extensions/arb_direct_state_access.h"
#include "gl/extensions/arb_draw_instanced.h"
#include "gl/extensions/arb_occlusion_query.h"
#include "gl/extensions/ext_framebuffer_blit.h"
#include "gl/extensions/ext_framebuffer_object.h"
#include "gl/extensions/qor_clear_buffer.h"
#include "gl/framebuffer.h"
#include "gl/pipeline/clear_value.h"
#include "gl/pipeline/pipeline_state.h"
#include "gl/query_pool.h"

namespace Qor {
namespace GL {

namespace {

GLsizei count_indices(const Batch& batch)
{
	// The data size is in bytes: 12 bytes of unsigned short indices are 6 indices.
	return batch.get_data_size()/get_type_size(batch.get_data_type());
}

const void* index_offset(const Batch& batch)
{
	// With an element array buffer bound, glDrawElements takes its pointer argument as a byte
	// offset into that buffer.
	return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(batch.get_offset()));
}

} // namespace

void OpenGLCommands::use_pipeline(const PipelineState* state)
{
	pipeline_state = state;
	if(!state)
		OpenGLPipelineState::clear();
}

const PipelineState& OpenGLCommands::require_state(const char* command, bool framebuffer) const
{
	if(!pipeline_state || (framebuffer && !pipeline_state->framebuffer))
		throw invalid_operation(command);
	return *pipeline_state;
}

void OpenGLCommands::clear(const ClearValue* values)
{
	const PipelineState& state = require_state("OpenGLCommands::clear", true);
	// Comes after the state check, so a missing state throws even with null values.
	if(!values)
		return;
	static RequiredExtension clear_buffer(GL_QOR_clear_buffer);
	state.apply();

	// Counts colour attachments only, as GL expects a draw buffer index, while values advances for
	// every attachment. In a format that lists colour, depth, colour, the second colour uses
	// values[2] and draw buffer 1.
	unsigned color_index = 0;
	for(FrameAttachment a: state.framebuffer->get_format())
	{
		const ClearValue& value = *values++;
		unsigned kind = get_attachment_kind(a);
		if(kind==DEPTH_KIND)
			glClearBufferfv(GL_DEPTH, 0, &value.depth_stencil.depth);
		else if(kind==STENCIL_KIND)
			glClearBufferiv(GL_STENCIL, 0, &value.depth_stencil.stencil);
		else
			glClearBufferfv(GL_COLOR, color_index++, &value.color.r);
	}
}

void OpenGLCommands::draw(const Batch& batch)
{
	require_state("OpenGLCommands::draw", false).apply();
	glDrawElements(batch.get_gl_prim_type(), count_indices(batch), batch.get_gl_index_type(), index_offset(batch));
}

void OpenGLCommands::draw_instanced(const Batch& batch, unsigned count)
{
	const PipelineState& state = require_state("OpenGLCommands::draw_instanced", false);
	static RequiredExtension draw_instanced(GL_ARB_draw_instanced);
	state.apply();
	glDrawElementsInstanced(batch.get_gl_prim_type(), count_indices(batch), batch.get_gl_index_type(),
		index_offset(batch), count);
}

void OpenGLCommands::dispatch_compute(unsigned x, unsigned y, unsigned z)
{
	const PipelineState& state = require_state("OpenGLCommands::dispatch_compute", false);
	static RequiredExtension compute_shader(GL_ARB_compute_shader);
	state.apply();
	glDispatchCompute(x, y, z);
}

void OpenGLCommands::resolve_multisample()
{
	const PipelineState& state = require_state("OpenGLCommands::resolve_multisample", true);
	static RequiredExtension framebuffer_blit(GL_EXT_framebuffer_blit);
	// The state only reads its framebuffer, but pending attachments must still reach GL before the blit.
	Framebuffer& fb = const_cast<Framebuffer&>(*state.framebuffer);
	const int w = fb.get_width();
	const int h = fb.get_height();
	const GLbitfield mask = get_gl_buffer_bits(fb.get_format());
	if(GL_ARB_direct_state_access)
	{
		if(fb.get_dirty_mask())
			fb.refresh();
		// Blits that include depth or stencil accept only GL_NEAREST, and multisample blits need
		// equal source and destination sizes.
		glBlitNamedFramebuffer(fb.get_id(), fb.get_resolve_id(), 0, 0, w, h, 0, 0, w, h, mask, GL_NEAREST);
	}
	else
	{
		// Binds both the read and the draw target, so that redirecting only the draw target below
		// leaves this framebuffer as the source of the blit.
		glBindFramebuffer(GL_FRAMEBUFFER, fb.get_id());
		if(fb.get_dirty_mask())
			fb.refresh();
		glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fb.get_resolve_id());
		glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, mask, GL_NEAREST);
		// Puts the draw target back, so later rendering does not land in the resolve framebuffer.
		glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fb.get_id());
	}
}

void OpenGLCommands::begin_query(const QueryPool& pool, unsigned index)
{
	if(index>=pool.get_size())
		throw std::out_of_range("OpenGLCommands::begin_query");
	glBeginQuery(pool.get_gl_type(), pool.get_query(index));
}

void OpenGLCommands::end_query(const QueryPool& pool, unsigned)
{
	// GL allows one active query per target and ends whichever that is, so the index is not
	// needed.
	glEndQuery(pool.get_gl_type());
}

void OpenGLCommands::flush()
{
	// Submits queued commands without waiting for them to finish.
	glFlush();
}

} // namespace GL
} // namespace Qor
