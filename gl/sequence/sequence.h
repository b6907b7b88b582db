#ifndef QOR_GL_SEQUENCE_SEQUENCE_H
#define QOR_GL_SEQUENCE_SEQUENCE_H

#include <memory>
#include <vector>
#include "core/non_copyable.h"
#include "gl/color.h"
#include "gl/frame_format.h"
#include "gl/pipeline/depth_test.h"
#include "gl/pipeline/stencil_test.h"
#include "gl/render/renderable.h"
#include "gl/tag.h"

namespace Qor {
namespace GL {

class Lighting;
class PostProcessor;
class RenderTarget;

/**
The multi-pass pipeline of a view.  Each frame it clears its target, draws its steps
into it and runs its post-processors between two targets of its own, the last one
into the framebuffer that was current when it was asked to render.  A sequence made
without a size has no targets: its steps draw straight into the caller's framebuffer.
*/
class Sequence: public Renderable, private NonCopyable
{
public:
	/// One renderable drawn with a tag, an optional lighting and its own tests.
	class Step
	{
	private:
		Tag tag;
		const Lighting* lighting = nullptr;
		DepthTest depth_test;
		StencilTest stencil_test;
		Renderable* renderable;

	public:
		Step(Tag, Renderable&);

		Tag get_tag() const { return tag; }
		void set_lighting(const Lighting* l) { lighting = l; }
		const Lighting* get_lighting() const { return lighting; }
		void set_depth_test(const DepthTest& t) { depth_test = t; }
		const DepthTest& get_depth_test() const { return depth_test; }
		void set_stencil_test(const StencilTest& t) { stencil_test = t; }
		const StencilTest& get_stencil_test() const { return stencil_test; }
		Renderable& get_renderable() const { return *renderable; }
	};

private:
	/// An object whose lifetime the sequence owns, with the deleter of its own kind.
	struct OwnedObject
	{
		void* pointer;
		void (*delete_func)(void*);
	};

	std::vector<Step> steps;
	std::vector<PostProcessor*> postprocessors;
	unsigned width = 0;
	unsigned height = 0;
	FrameFormat target_format;
	std::unique_ptr<RenderTarget> target[2];
	std::unique_ptr<RenderTarget> target_ms;
	bool clear_enabled = false;
	std::vector<Color> clear_colors;
	float clear_depth = 1.0f;
	int clear_stencil = 0;
	std::vector<OwnedObject> owned_data;

	static const Tag noclear_tag;

public:
	/// Without a size: no targets, and the steps draw into the caller's framebuffer.
	Sequence();
	/** Two single-sample targets of the size and format, and a multisample one when the
	format asks for more than one sample; std::invalid_argument for a format without
	attachments. */
	Sequence(unsigned width, unsigned height, const FrameFormat&);
	/// Deletes the owned objects in the order they were added, then the targets.
	~Sequence() override;

	unsigned get_width() const { return width; }
	unsigned get_height() const { return height; }
	const FrameFormat& get_target_format() const { return target_format; }
	/// Target 0 or 1, or null in a sequence without size.
	const RenderTarget* get_target(unsigned i) const { return target[i].get(); }
	const RenderTarget* get_multisample_target() const { return target_ms.get(); }

	void set_clear_enabled(bool e) { clear_enabled = e; }
	bool get_clear_enabled() const { return clear_enabled; }
	/// Each of these switches clearing on.
	void set_clear_colors(const std::vector<Color>&);
	void set_clear_depth(float);
	void set_clear_stencil(int);
	const std::vector<Color>& get_clear_colors() const { return clear_colors; }
	float get_clear_depth() const { return clear_depth; }
	int get_clear_stencil() const { return clear_stencil; }

	/// The reference stays valid until the next add_step.
	Step& add_step(Tag, Renderable&);
	const std::vector<Step>& get_steps() const { return steps; }

	/// Appends to the chain without taking ownership; needs render targets.
	void add_postprocessor(PostProcessor&);
	const std::vector<PostProcessor*>& get_postprocessors() const { return postprocessors; }

	/// Takes ownership; the object is deleted before the targets.
	void add_owned(Renderable*);
	void add_owned(PostProcessor*);

	void setup_frame(Renderer&) override;
	void finish_frame() override;
	/// Draws for the empty tag and "noclear" (which skips the clear); nothing for others.
	void render(Renderer&, Tag = Tag()) override;

private:
	void clear(Renderer&) const;
	void render_steps(Renderer&) const;
	void render_postprocessors(Renderer&) const;
};

} // namespace GL
} // namespace Qor

#endif
