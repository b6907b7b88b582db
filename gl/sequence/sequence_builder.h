#ifndef QOR_GL_SEQUENCE_SEQUENCE_BUILDER_H
#define QOR_GL_SEQUENCE_SEQUENCE_BUILDER_H

#include <map>
#include <memory>
#include <string>
#include "gl/frame_format.h"

namespace Qor {
namespace GL {

class Framebuffer;
class PostProcessor;
class Renderable;
class Sequence;
class SequenceTemplate;
class View;

/**
Makes sequences from a template.  The caller fills the slots that the template leaves
open; each build creates its own effects, nested sequences and post-processors and
hands them to the sequence, while what the caller set is shared by every sequence.
*/
class SequenceBuilder
{
private:
	const SequenceTemplate& tmpl;
	std::map<std::string, Renderable*> renderables;
	std::map<std::string, PostProcessor*> postprocessors;
	std::string debug_name;

public:
	/// The template must outlive the builder and the sequences it builds.
	explicit SequenceBuilder(const SequenceTemplate&);
	SequenceBuilder(const SequenceBuilder&) = delete;
	SequenceBuilder& operator=(const SequenceBuilder&) = delete;

	/// Replaces the renderable of a slot; key_error for a name that is no slot.
	void set_renderable(const std::string& slot, Renderable&);
	/// Replaces the post-processor of a slot; key_error for a name that is no slot.
	void set_postprocessor(const std::string& slot, PostProcessor&);

	/// Fills an existing sequence with steps, clear settings and the chain.
	void build(Sequence&) const;
	/// A sequence without size.
	std::unique_ptr<Sequence> build() const;
	/// Without post-processors, or for a zero size, a sequence without size.
	std::unique_ptr<Sequence> build(unsigned width, unsigned height) const;
	std::unique_ptr<Sequence> build(const View&) const;
	std::unique_ptr<Sequence> build(const Framebuffer&) const;

private:
	std::unique_ptr<Sequence> create_sequence(unsigned width, unsigned height) const;
	FrameFormat create_frame_format() const;
	std::unique_ptr<Sequence> fill(std::unique_ptr<Sequence>) const;
};

} // namespace GL
} // namespace Qor

#endif
