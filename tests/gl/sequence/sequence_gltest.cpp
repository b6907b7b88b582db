// The sequence on Mesa: which framebuffer each step and pass draws into and reads from, the
// clear, and the renderer's state stack when something throws.
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "gl/backends/opengl/gl_api.h"
#include "gl/error.h"
#include "gl/pipeline/clear_value.h"
#include "gl/render/render_target.h"
#include "gl/render/renderer.h"
#include "gl/sequence/postprocessor.h"
#include "gl/sequence/sequence.h"
#include "gl/texture_2d.h"
#include "tests/gl/error_text.h"
#include "tests/gl/gl_device_fixture.h"

using namespace Qor::GL;
using Log = std::vector<std::string>;

namespace {

/// Names for the framebuffers and textures that a test knows.
struct Names
{
	// Keyed by address. A framebuffer and its colour texture share a name, so a target reads the
	// same in the log whether it is drawn into or sampled.
	std::map<const void*, std::string> names;

	std::string operator()(const void* p) const
	{
		// An unknown or null pointer becomes "?", which no expected log contains, so a stray
		// target shows up as a mismatch.
		auto i = names.find(p);
		return i==names.end() ? "?" : i->second;
	}

	void add(const RenderTarget* t, const std::string& name)
	{
		// Lets name_targets() pass on whatever a sequence returns, since not every sequence has a
		// multisample target.
		if(!t)
			return;
		// Assigns instead of inserting: a later sequence may get the address of a destroyed one,
		// and its name must then replace the old one.
		names[&t->get_framebuffer()] = name;
		names[&t->get_target_texture(COLOR_ATTACHMENT)] = name;
	}
};

class Probe: public Renderable
{
public:
	std::string name;
	Log& log;
	const Names& names;
	// Makes render() throw after it has logged, in the middle of a sequence.
	bool fail = false;

	Probe(const std::string& n, Log& l, const Names& s): name(n), log(l), names(s) { }

	void render(Renderer& r, Tag tag) override
	{
		// The state is read at the moment of the call, so the log shows what the sequence had
		// bound for this very step. The depth test is a pointer and may be null.
		const Renderer::State& st = r.get_state();
		log.push_back(name+" tag "+std::to_string(tag.id)+" into "+names(st.framebuffer)
			+(st.depth_test && st.depth_test->enabled ? " depth" : ""));
		if(fail)
			throw std::runtime_error("probe");
	}
};

class PassProbe: public PostProcessor
{
public:
	std::string name;
	Log& log;
	const Names& names;

	PassProbe(const std::string& n, Log& l, const Names& s): name(n), log(l), names(s) { }

	// Appends " depth" when a depth test is still bound and " same" when both inputs are one
	// texture. The expected logs hold neither for a pass, so either would fail the comparison.
	void render(Renderer& r, const Texture2D& color, const Texture2D& depth) override
	{
		log.push_back(name+" reads "+names(&color)+" into "+names(r.get_state().framebuffer)
			+(r.get_state().depth_test ? " depth" : "")+(&depth==&color ? " same" : ""));
	}
	void set_debug_name(const std::string&) override { }
};

class SequenceTest: public QorTest::GLDeviceTest
{
protected:
	Renderer renderer;
	// The inner parentheses are needed: they make the comma the operator that joins attachments
	// into one format, where it would otherwise separate two arguments.
	RenderTarget caller{8, 8, (FrameFormat(COLOR_ATTACHMENT), DEPTH_ATTACHMENT)};
	Names names;
	Log log;

	SequenceTest()
	{
		names.add(&caller, "caller");
		renderer.begin();
		// Set on the bottom state without a push, so a test can tell from a failing pop_state()
		// that nothing was left on the stack.
		renderer.set_framebuffer(&caller.get_framebuffer());
	}

	~SequenceTest() override
	{
		renderer.end();
	}

	// Call it after the sequence is made and before it renders, or the log fills with "?".
	void name_targets(const Sequence& seq)
	{
		names.add(seq.get_target(0), "t0");
		names.add(seq.get_target(1), "t1");
		names.add(seq.get_multisample_target(), "ms");
	}

	/// The colour of the caller's pixel (0, 0), as bytes.
	std::vector<int> caller_pixel()
	{
		glFinish();
		// Holds the caller's whole image, 8*8 pixels of 4 bytes, because glGetTexImage writes the
		// complete level and not one pixel.
		unsigned char p[4*64] = { };
		glBindTexture(GL_TEXTURE_2D, caller.get_target_texture(COLOR_ATTACHMENT).get_id());
		glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, p);
		return { p[0], p[1], p[2], p[3] };
	}

	void fill_caller(const Color& c)
	{
		// One value per attachment in the order of the format, colour first and then depth. The
		// clear goes to whatever framebuffer is current, which is the caller's unless a test has
		// changed it.
		ClearValue values[2] = { c, ClearValue(1.0f) };
		renderer.clear(values);
	}
};

const std::string noclear = std::to_string(Tag("noclear").id);

} // namespace

TEST_F(SequenceTest, WithoutSizeDrawsIntoTheCallersFramebuffer)
{
	Sequence seq;
	Probe a("a", log, names);
	DepthTest test(LEQUAL, true);
	seq.add_step("x", a).set_depth_test(test);
	// The second step has no depth test, and its log line shows that the first step's does not
	// carry over.
	seq.add_step(Tag(), a);
	seq.render(renderer, Tag());
	EXPECT_EQ((Log{ "a tag "+std::to_string(Tag("x").id)+" into caller depth", "a tag 0 into caller" }), log);
	EXPECT_EQ(nullptr, renderer.get_state().depth_test);
}

TEST_F(SequenceTest, TargetsWithoutChainLeaveTheCallerAlone)
{
	for(unsigned samples: { 1u, 4u })
	{
		SCOPED_TRACE(samples);
		log.clear();
		Sequence seq(8, 8, (FrameFormat(COLOR_ATTACHMENT), DEPTH_ATTACHMENT).set_samples(samples));
		name_targets(seq);
		EXPECT_EQ(samples>1, seq.get_multisample_target()!=nullptr);
		Probe a("a", log, names);
		seq.add_step(Tag(), a);
		seq.set_clear_colors({ Color(0, 1, 0, 1) });
		// The caller is red and the sequence clears to green. A pixel that is still red afterwards
		// shows that the clear went to the sequence's own target and that nothing was copied back
		// without a post-processor.
		fill_caller(Color(1, 0, 0, 1));
		seq.render(renderer, Tag());
		EXPECT_EQ((Log{ std::string("a tag 0 into ")+(samples>1 ? "ms" : "t0") }), log);
		EXPECT_EQ((std::vector<int>{ 255, 0, 0, 255 }), caller_pixel());
		EXPECT_EQ(&caller.get_framebuffer(), renderer.get_state().framebuffer);
	}
}

TEST_F(SequenceTest, ChainRunsInPingPongOrder)
{
	// The steps draw into the multisample target if there is one, else into t0. The first pass
	// writes t1 in both cases, the passes then alternate, and the last one writes to the caller,
	// so no pass reads the target it draws into.
	const struct { unsigned samples; Log expected; } rows[] = {
		{ 4, { "a tag 0 into ms", "p0 reads ms into t1", "p1 reads t1 into t0", "p2 reads t0 into caller" } },
		{ 1, { "a tag 0 into t0", "p0 reads t0 into t1", "p1 reads t1 into t0", "p2 reads t0 into caller" } },
	};
	for(const auto& row: rows)
	{
		SCOPED_TRACE(row.samples);
		log.clear();
		Sequence seq(8, 8, (FrameFormat(COLOR_ATTACHMENT), DEPTH_ATTACHMENT).set_samples(row.samples));
		name_targets(seq);
		Probe a("a", log, names);
		DepthTest test(LESS, true);
		seq.add_step(Tag(), a).set_depth_test(test);
		PassProbe p0("p0", log, names), p1("p1", log, names), p2("p2", log, names);
		seq.add_postprocessor(p0);
		seq.add_postprocessor(p1);
		seq.add_postprocessor(p2);
		seq.render(renderer, Tag());
		Log expected = row.expected;
		// Only the step's line gets the suffix: its depth test must be gone by the time the passes
		// run.
		expected[0] += " depth";
		EXPECT_EQ(expected, log);
	}
}

TEST_F(SequenceTest, NoclearSkipsOnlyTheClear)
{
	Sequence seq;
	// Draws no pixels, so the caller's colour tells only whether a clear took place.
	Probe a("a", log, names);
	seq.add_step(Tag(), a);
	seq.set_clear_colors({ Color(0, 1, 0, 1) });

	fill_caller(Color(1, 0, 0, 1));
	seq.render(renderer, "noclear");
	EXPECT_EQ((std::vector<int>{ 255, 0, 0, 255 }), caller_pixel());
	// An unknown tag does nothing at all: no clear, so the pixel stays red, and no entry in the
	// log.
	seq.render(renderer, "other");
	EXPECT_EQ((std::vector<int>{ 255, 0, 0, 255 }), caller_pixel());
	seq.render(renderer, Tag());
	EXPECT_EQ((std::vector<int>{ 0, 255, 0, 255 }), caller_pixel());
	// The steps draw with their own tags for "noclear" too; "other" draws nothing.
	EXPECT_EQ((Log{ "a tag 0 into caller", "a tag 0 into caller" }), log);
}

TEST_F(SequenceTest, ClearsEveryColourAttachment)
{
	// Two colour attachments and a depth attachment, while only one clear colour is given below;
	// both textures must come out blue.
	RenderTarget two(8, 8, ((FrameFormat(COLOR_ATTACHMENT), make_indexed_attachment(COLOR_ATTACHMENT, 1)), DEPTH_ATTACHMENT));
	renderer.set_framebuffer(&two.get_framebuffer());
	Sequence seq;
	seq.set_clear_colors({ Color(0, 0, 1, 1) });
	seq.render(renderer, Tag());
	glFinish();
	for(unsigned i=0; i<2; ++i)
	{
		unsigned char p[4*64] = { };
		glBindTexture(GL_TEXTURE_2D, two.get_target_texture(i).get_id());
		glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, p);
		EXPECT_EQ((std::vector<int>{ 0, 0, 255, 255 }), (std::vector<int>{ p[0], p[1], p[2], p[3] })) << i;
	}
}

TEST_F(SequenceTest, ErrorsRestoreTheStateStack)
{
	Sequence seq;
	Probe a("a", log, names);
	seq.add_step(Tag(), a);
	seq.set_clear_enabled(true);
	// Without a size of its own the sequence has only the current framebuffer to draw into, so
	// null leaves it no target.
	renderer.set_framebuffer(nullptr);
	EXPECT_EQ("Sequence::render", QorTest::error_text<invalid_operation>([&]{ seq.render(renderer, Tag()); }));
	// Only the bottom state is left.
	EXPECT_THROW(renderer.pop_state(), stack_underflow);

	renderer.set_framebuffer(&caller.get_framebuffer());
	// Now the exception comes from a step, after the sequence has started to change the state, and
	// the stack must still be back at its bottom.
	a.fail = true;
	EXPECT_THROW(seq.render(renderer, Tag()), std::runtime_error);
	EXPECT_THROW(renderer.pop_state(), stack_underflow);

	// A format without depth cannot feed a pass.
	Sequence colour_only(8, 8, FrameFormat(COLOR_ATTACHMENT));
	PassProbe p("p", log, names);
	// Adding the pass is accepted. The missing depth texture is noticed only on rendering, when
	// the pass needs its inputs.
	colour_only.add_postprocessor(p);
	EXPECT_THROW(colour_only.render(renderer, Tag()), Qor::key_error);
	EXPECT_THROW(renderer.pop_state(), stack_underflow);
}
