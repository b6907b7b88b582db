#ifndef QOR_GL_BACKENDS_OPENGL_OPENGL_PIPELINE_STATE_H
#define QOR_GL_BACKENDS_OPENGL_OPENGL_PIPELINE_STATE_H

#include "core/non_copyable.h"

namespace Qor {
namespace GL {

class Device;
class PipelineState;

/**
The OpenGL part of a pipeline state.  A state applied again on the device
where it was applied last, with no other state in between, sends only its
changed groups; in every other case it sends all of them.
*/
class OpenGLPipelineState: public NonCopyable
{
private:
	mutable Device* applied_device = nullptr;
	/* Every live state, so that a destroyed object leaves none of them
	pointing at it: an object made later at the same address must count as
	a change. */
	static OpenGLPipelineState* first_live;
	OpenGLPipelineState* prev_live = nullptr;
	OpenGLPipelineState* next_live = nullptr;

protected:
	OpenGLPipelineState();
	~OpenGLPipelineState();

public:
	/// Sends the changed groups to the current device's context.
	void apply() const;

	/// Puts the current device's context back to its baseline with nothing bound.
	static void clear();

	/** Empties whatever every live state holds of the object; the destructors
	of the things a state points to call it with their own address. */
	static void forget_object(const void*) noexcept;

	const Device* get_applied_device() const { return applied_device; }

private:
	const PipelineState& self() const;
	void apply_framebuffer(Device&) const;
	void apply_viewport_scissor() const;
	void apply_program(Device&) const;
	void apply_resources(Device&) const;
	void apply_vertex_setup(Device&) const;
	void apply_face_cull() const;
	void apply_depth_stencil() const;
	void apply_blend() const;
};

} // namespace GL
} // namespace Qor

#endif
