// Draws, clears, dispatches and queries read back from llvmpipe, against values computed here.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <new>
#include <gtest/gtest.h>
#include "gl/backends/opengl/gl_api.h"
#include "gl/buffer.h"
#include "gl/extensions/arb_direct_state_access.h"
#include "gl/extensions/arb_shader_image_load_store.h"
#include "gl/extensions/ext_framebuffer_object.h"
#include "gl/pipeline/sampler.h"
#include "gl/query_pool.h"
#include "graphics/gl_options.h"
#include "gl/texture_2d_multisample.h"
#include "tests/gl/pipeline/pipeline_fixture.h"

using namespace Qor::GL;
using QorTest::Pixel;
using QorTest::make_quad;

namespace {

using PipelinePixelTest = QorTest::PipelineTest;

// A colour as floats, the form in which expected blend results are worked out before to_bytes puts
// them on the 0 to 255 scale of read_pixel.
struct Rgba { float r, g, b, a; };

Pixel to_bytes(Rgba c)
{
	// Clamps first, as a unorm target does, so the -0.75 that reverse subtract gives for red
	// (0.25-1.0) becomes 0. lround takes halves away from zero: 0.5 is 127.5 and becomes 128.
	auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f)*255.0f)); };
	return { byte(c.r), byte(c.g), byte(c.b), byte(c.a) };
}

// Within one step of eight bits, for the rounding of blending on unorm targets.
void expect_near(const Pixel& want, const Pixel& got, const std::string& what)
{
	for(int i=0; i<4; ++i)
		EXPECT_NEAR(want[i], got[i], 1) << what << " channel " << i;
}

// The outer parentheses make the comma an operator on FrameFormat; without them it would separate
// two declarators. Clear values for this format are given in the same order, colour and then
// depth.
const FrameFormat color_depth = (FrameFormat(COLOR_ATTACHMENT), DEPTH_ATTACHMENT);

} // namespace

// Clears the target to dst, draws src over it with the row's blend and compares one pixel with the
// blend equation worked out on the CPU.
TEST_F(PipelinePixelTest, Blending)
{
	const Rgba dst = { 0.25f, 0.5f, 0.75f, 1.0f };
	const Rgba src = { 1.0f, 0.2f, 0.0f, 0.5f };
	Blend alpha(SRC_ALPHA, ONE_MINUS_SRC_ALPHA);
	Blend constant(CONSTANT_COLOR, ZERO);
	// The constant's alpha of 0 must turn the source alpha of 0.5 into 0, which shows that alpha
	// is multiplied by the constant as well.
	constant.constant = Color(0.5f, 0.25f, 1.0f, 0.0f);
	Blend masked(ONE, ZERO);
	masked.write_mask = ColorWriteMask::RED|ColorWriteMask::ALPHA;
	Blend off;
	// The blend is otherwise a default one, and its row expects all four source channels to
	// arrive: the write mask must have no effect while blending is off.
	off.write_mask = ColorWriteMask::RED;

	// f gets the source, destination and constant values of a single channel and cannot tell which
	// channel it is. The masked row needs to know that, so its f is null and the loop builds the
	// expected colour itself.
	struct Row { const char* name; Blend blend; std::function<float(float, float, float)> f; };
	const Row rows[] =
	{
		{ "alpha", alpha, [&](float s, float d, float) { return s*src.a+d*(1-src.a); } },
		{ "min", Blend(MIN, ONE, ONE), [](float s, float d, float) { return std::min(s, d); } },
		{ "max", Blend(MAX, ONE, ONE), [](float s, float d, float) { return std::max(s, d); } },
		{ "reverse subtract", Blend(REVERSE_SUBTRACT, ONE, ONE), [](float s, float d, float) { return d-s; } },
		{ "constant", constant, [](float s, float, float k) { return s*k; } },
		{ "masked", masked, nullptr },
		{ "off", off, [](float s, float, float) { return s; } },
	};
	auto quad = make_quad(-1, -1, 1, 1);
	make_target(color_depth);
	color_program.set("color", { src.r, src.g, src.b, src.a });
	for(const Row& r: rows)
	{
		// GL clears obey the colour write mask, so the default blend goes back before the clear.
		// Under the mask of the masked row, green and blue would keep what the last draw left
		// there.
		state.set_blend(Blend());
		cmds.use_pipeline(&state);
		ClearValue clear[2] = { Color(dst.r, dst.g, dst.b, dst.a), 1.0f };
		cmds.clear(clear);
		state.set_blend(r.blend);
		draw(*quad, color_program);
		Rgba want;
		if(r.f)
		{
			const Color& k = r.blend.constant;
			// In the alpha row, red is 1.0*0.5+0.25*0.5 = 0.625, or 159 as a byte, and green is
			// 0.2*0.5+0.5*0.5 = 0.35, or 89.
			want = { r.f(src.r, dst.r, k.r), r.f(src.g, dst.g, k.g), r.f(src.b, dst.b, k.b), r.f(src.a, dst.a, k.a) };
		}
		else
			want = { src.r, dst.g, dst.b, src.a };
		expect_near(to_bytes(want), read_pixel(5, 5), r.name);
	}
}

// The colour tells whether the quad passed the test and the depth read back tells whether it was
// written. The last row separates the two: the quad is drawn, but the depth stays at the cleared
// 0.5.
TEST_F(PipelinePixelTest, DepthTests)
{
	make_target(color_depth);
	struct Row { DepthTest test; float z; bool drawn; float depth_after; };
	// Cleared to depth 0.5; clip z runs from 0 to 1 as window depth does.
	const Row rows[] =
	{
		{ DepthTest(LESS, true), 0.25f, true, 0.25f },
		{ DepthTest(LESS, true), 0.75f, false, 0.5f },
		{ DepthTest(GREATER, true), 0.75f, true, 0.75f },
		{ DepthTest(GREATER, true), 0.25f, false, 0.5f },
		{ DepthTest(LESS, false), 0.25f, true, 0.5f },
	};
	auto near = make_quad(-1, -1, 1, 1, 0.25f);
	auto far = make_quad(-1, -1, 1, 1, 0.75f);
	color_program.set("color", { 0, 1, 0, 1 });
	for(const Row& r: rows)
	{
		// GL depth clears obey the depth write mask, so the clear runs under the default test and
		// not under the one the previous row left.
		state.set_depth_test(DepthTest());
		cmds.use_pipeline(&state);
		ClearValue clear[2] = { Color(0, 0, 0, 1), 0.5f };
		cmds.clear(clear);
		state.set_depth_test(r.test);
		draw(r.z<0.5f ? *near : *far, color_program);
		// The extra parentheses around the Pixel keep the preprocessor from splitting the macro's
		// arguments at the commas inside the braces.
		EXPECT_EQ((Pixel{ 0, r.drawn ? 255 : 0, 0, 255 }), read_pixel(3, 3)) << r.test.compare << ' ' << r.z;
		EXPECT_FLOAT_EQ(r.depth_after, read_depth(3, 3)) << r.test.compare << ' ' << r.z;
	}
}

// In the window's own framebuffer, which is asked for with a stencil buffer.
TEST(PipelineStencilTest, ReplaceThenEqual)
{
	// Builds its own window and device instead of using the fixture, because the stencil option
	// has to be in the options the Device is constructed with.
	Qor::Graphics::Display display;
	Qor::Graphics::Window window(display, 16, 16);
	window.show();
	Qor::Graphics::GLOptions options = Device::create_default_options();
	options.stencil = true;
	Device device(window, options);
	Framebuffer system = Framebuffer::system();
	system.resize_system(16, 16);
	// The clear below puts the stencil value in the last element of the array, so the test stops
	// here if the stencil is not the format's last attachment.
	ASSERT_EQ(STENCIL_ATTACHMENT, *(system.get_format().end()-1));
	PipelineState state;
	OpenGLCommands cmds;
	QorTest::CompiledProgram color_program(QorTest::color_module);
	state.set_framebuffer(&system);
	cmds.use_pipeline(&state);
	// One value per attachment of the system format. The last is then replaced by one whose
	// stencil part is 0, the value the right half must still hold after the first draw.
	std::vector<ClearValue> clear(system.get_format().size(), ClearValue(Color(0, 0, 0, 1)));
	clear.back() = ClearValue(0.0f, 0);
	cmds.clear(clear.data());

	// Returns the colour and stencil value of a pixel. Alpha is replaced by 255, so the
	// comparisons do not depend on what the window stores for it.
	auto read = [](int x, int y) {
		unsigned char p[4] = { };
		glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
		unsigned char s = 0;
		glReadPixels(x, y, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &s);
		return std::make_pair(Pixel{ p[0], p[1], p[2], 255 }, int(s));
	};
	// Does by hand what the fixture's draw does elsewhere. The block goes to binding -1, that of
	// the default block, and is set for each draw because the colour changes in between.
	auto draw = [&](Mesh& mesh) {
		QorTest::upload(mesh);
		state.set_vertex_setup(&mesh.get_vertex_setup());
		state.set_shader_program(color_program.program.get());
		state.set_uniform_block(-1, color_program.block.get());
		cmds.draw(mesh.get_batches().front());
	};

	// The comparison passes everywhere, so REPLACE writes the reference value 5 wherever the quad
	// lands.
	StencilTest write;
	write.enabled = true;
	write.compare = ALWAYS;
	write.depth_pass_op = REPLACE;
	write.reference = 5;
	state.set_stencil_test(write);
	color_program.set("color", { 1, 0, 0, 1 });
	// Clip x from -1 to 0 covers columns 0 to 7 of 16, so column 2 is inside the quad and column
	// 12 outside.
	auto left = make_quad(-1, -1, 0, 1);
	draw(*left);
	EXPECT_EQ(5, read(2, 8).second);
	EXPECT_EQ(0, read(12, 8).second);

	// Passes only where the first draw left 5. The blue quad covers the whole window, yet column
	// 12 must keep the black of the clear.
	StencilTest equal;
	equal.enabled = true;
	equal.compare = EQUAL;
	equal.reference = 5;
	state.set_stencil_test(equal);
	color_program.set("color", { 0, 0, 1, 1 });
	auto whole = make_quad(-1, -1, 1, 1);
	draw(*whole);
	EXPECT_EQ((Pixel{ 0, 0, 255, 255 }), read(2, 8).first);
	EXPECT_EQ((Pixel{ 0, 0, 0, 255 }), read(12, 8).first);
	// Takes the state off the commands before the framebuffer, program and meshes it refers to go
	// out of scope.
	cmds.use_pipeline(nullptr);
}

// A quad faces front when its winding equals the row's front face: a counterclockwise quad with
// CLOCKWISE as front is a back face, which CULL_BACK drops. With NON_MANIFOLD as front, the quads
// must be drawn whichever side is culled.
TEST_F(PipelinePixelTest, FaceCulling)
{
	make_target(color_depth);
	struct Row { FaceWinding front; CullMode cull; bool quad_clockwise; bool drawn; };
	const Row rows[] =
	{
		{ COUNTERCLOCKWISE, CULL_BACK, false, true },
		{ COUNTERCLOCKWISE, CULL_FRONT, false, false },
		{ CLOCKWISE, CULL_BACK, false, false },
		{ CLOCKWISE, CULL_FRONT, false, true },
		{ CLOCKWISE, CULL_BACK, true, true },
		{ COUNTERCLOCKWISE, CULL_BACK, true, false },
		{ NON_MANIFOLD, CULL_BACK, true, true },
		{ NON_MANIFOLD, CULL_FRONT, false, true },
		{ COUNTERCLOCKWISE, NO_CULL, true, true },
	};
	auto ccw = make_quad(-1, -1, 1, 1);
	auto cw = make_quad(-1, -1, 1, 1, 0, true);
	color_program.set("color", { 1, 1, 1, 1 });
	for(const Row& r: rows)
	{
		// The culling left by the previous row does not disturb this clear, since GL culls
		// polygons and not clears.
		cmds.use_pipeline(&state);
		ClearValue clear[2] = { Color(0, 0, 0, 1), 1.0f };
		cmds.clear(clear);
		state.set_front_face(r.front);
		state.set_face_cull(r.cull);
		draw(r.quad_clockwise ? *cw : *ccw, color_program);
		EXPECT_EQ(r.drawn ? 255 : 0, read_pixel(8, 8)[0]) << int(r.front) << ' ' << r.cull << ' ' << r.quad_clockwise;
	}
}

TEST_F(PipelinePixelTest, ViewportAndScissorAreClippedToTheTarget)
{
	make_target(FrameFormat(COLOR_ATTACHMENT), 640, 480);
	// The Rects are what the state is given and the arrays what GL must report, as x, y, width and
	// height. An empty Rect stands for the whole target.
	struct Row { Rect viewport; Rect scissor; std::array<int, 4> gl_viewport; bool scissor_on; std::array<int, 4> gl_scissor; };
	// Clipping moves the low edge to 0 and shortens the size: -10 with width 100 leaves 90, and -5
	// with width 20 leaves 15. From y 10, height 1000 is cut to 480-10 = 470. A viewport wholly to
	// the right keeps its x and gets width 0, and a scissor that covers the target leaves the
	// scissor test off.
	const Row rows[] =
	{
		{ Rect(-10, -20, 100, 100), Rect(), { 0, 0, 90, 80 }, false, { } },
		{ Rect(700, 0, 100, 100), Rect(0, 0, 640, 480), { 700, 0, 0, 100 }, false, { } },
		{ Rect(), Rect(0, 0, 639, 480), { 0, 0, 640, 480 }, true, { 0, 0, 639, 480 } },
		{ Rect(), Rect(-5, 10, 20, 1000), { 0, 0, 640, 480 }, true, { 0, 10, 15, 470 } },
	};
	for(const Row& r: rows)
	{
		state.set_viewport(r.viewport);
		state.set_scissor(r.scissor);
		state.apply();
		std::array<int, 4> v;
		glGetIntegerv(GL_VIEWPORT, v.data());
		EXPECT_EQ(r.gl_viewport, v);
		EXPECT_EQ(r.scissor_on, static_cast<bool>(glIsEnabled(GL_SCISSOR_TEST)));
		if(r.scissor_on)
		{
			std::array<int, 4> s;
			glGetIntegerv(GL_SCISSOR_BOX, s.data());
			EXPECT_EQ(r.gl_scissor, s);
		}
	}

	// Clears obey the scissor.
	state.set_viewport(Rect());
	// Covers pixels 4 to 11 on both axes: (4, 11) is a corner inside, while columns 3 and 12 lie
	// just outside.
	state.set_scissor(Rect(4, 4, 8, 8));
	cmds.use_pipeline(&state);
	ClearValue green = Color(0, 1, 0, 1);
	cmds.clear(&green);
	EXPECT_EQ((Pixel{ 0, 255, 0, 255 }), read_pixel(4, 11));
	EXPECT_EQ((Pixel{ 0, 0, 0, 0 }), read_pixel(3, 11));
	EXPECT_EQ((Pixel{ 0, 0, 0, 0 }), read_pixel(12, 4));
}

TEST_F(PipelinePixelTest, ClearsGoToTheirAttachments)
{
	const FrameAttachment color1 = make_indexed_attachment(COLOR_ATTACHMENT, 1);
	make_target((FrameFormat(COLOR_ATTACHMENT), DEPTH_ATTACHMENT, color1));
	cmds.use_pipeline(&state);
	// Values follow the order of the format and not the colour attachment numbers, so the third
	// one belongs to colour attachment 1. Its alpha of 0.5 reads back as 128.
	ClearValue values[3] = { Color(1, 0, 0, 1), 0.375f, Color(0, 0, 1, 0.5f) };
	cmds.clear(values);
	EXPECT_EQ((Pixel{ 255, 0, 0, 255 }), read_pixel(1, 1, 0));
	EXPECT_EQ((Pixel{ 0, 0, 255, 128 }), read_pixel(1, 1, 1));
	EXPECT_FLOAT_EQ(0.375f, read_depth(1, 1));
}

TEST_F(PipelinePixelTest, MultisampleResolve)
{
	Texture2DMultisample ms;
	ms.storage(RGBA8, 8, 8, 4);
	Texture2D resolved;
	resolved.storage(RGBA8, 8, 8, 1);
	Framebuffer fb(FrameFormat(COLOR_ATTACHMENT).set_samples(4));
	fb.attach(COLOR_ATTACHMENT, ms, &resolved);
	fb.refresh();
	state.set_framebuffer(&fb);
	cmds.use_pipeline(&state);
	ClearValue black = Color(0, 0, 0, 1);
	cmds.clear(&black);
	// The quad ends in the middle of column 3: two of its four samples are covered.
	color_program.set("color", { 1, 1, 1, 1 });
	// The right edge at clip x -0.125 is pixel (1-0.125)*4 = 3.5 of 8. Resolving averages the
	// samples, so column 3, with two of four white, becomes about 128.
	draw(*make_quad(-1, -1, -0.125f, 1), color_program);
	cmds.resolve_multisample();

	std::vector<unsigned char> texels(8*8*4);
	glGetTextureImage(resolved.get_id(), 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.size(), texels.data());
	// Red byte of column x in row 4: rows are 8 texels long and a texel takes 4 bytes.
	auto red = [&](int x) { return texels[(4*8+x)*4]; };
	EXPECT_EQ(255, red(2));
	EXPECT_NEAR(128, red(3), 1);
	EXPECT_EQ(0, red(4));
}

TEST_F(PipelinePixelTest, OcclusionQuery)
{
	make_target(color_depth);
	QueryPool pool(OCCLUSION_QUERY, 2);
	// The pool has queries 0 and 1, so 2 is the first index past its end.
	EXPECT_THROW(cmds.begin_query(pool, 2), std::out_of_range);
	cmds.use_pipeline(&state);
	ClearValue clear[2] = { Color(0, 0, 0, 1), 0.5f };
	cmds.clear(clear);
	state.set_depth_test(DepthTest(LESS, false));
	auto far = make_quad(-1, -1, 1, 1, 0.75f);
	auto near = make_quad(-1, -1, 1, 1, 0.25f);
	cmds.begin_query(pool, 0);
	draw(*far, color_program);
	cmds.end_query(pool, 0);
	cmds.begin_query(pool, 1);
	draw(*near, color_program);
	// The index differs from the one begun, yet query 1 must still get its result.
	cmds.end_query(pool, 7);
	EXPECT_EQ(0u, pool.get_result(0));
	// The near quad passes on all 256 pixels of the 16x16 target, so a result of 1 means that some
	// sample passed and is not a count.
	EXPECT_EQ(1u, pool.get_result(1));
}

TEST_F(PipelinePixelTest, ComputeDispatchWritesAStorageBuffer)
{
	QorTest::CompiledProgram compute(
		"#pragma QOR stage(compute)\n"
		"layout(local_size_x=4) in;\n"
		"layout(std430, binding=2) buffer Out { uint values[]; };\n"
		"void main() { values[gl_GlobalInvocationID.x] = gl_GlobalInvocationID.x*gl_GlobalInvocationID.x+1u; }\n");
	Buffer buffer;
	buffer.storage(8*4, STATIC);
	state.set_storage_block(2, &buffer);
	state.set_shader_program(compute.program.get());
	cmds.use_pipeline(&state);
	// Two groups of four invocations give ids 0 to 7, one for each of the buffer's eight uints. Id
	// 3 writes 3*3+1 = 10.
	cmds.dispatch_compute(2, 1, 1);
	std::vector<unsigned> values(8);
	// Shader writes to storage buffers are not ordered with later reads by themselves; this bit
	// makes them visible to glGetNamedBufferSubData.
	glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
	glGetNamedBufferSubData(buffer.get_id(), 0, 8*4, values.data());
	EXPECT_EQ((std::vector<unsigned>{ 1, 2, 5, 10, 17, 26, 37, 50 }), values);
}

TEST_F(PipelinePixelTest, ObjectsMadeWhereFreedOnesLayAreBoundAgain)
{
	QorTest::CompiledProgram textured(
		"uniform sampler2D tex;\n"
		"#pragma QOR stage(vertex)\n"
		"layout(location=0) in vec3 vertex;\n"
		"void main() { gl_Position = vec4(vertex, 1.0); }\n"
		"#pragma QOR stage(fragment)\n"
		"layout(location=0) out vec4 frag_color;\n"
		"void main() { frag_color = texture(tex, vec2(0.5)); }\n");
	// The source names no binding for tex, so the test takes the one the program was given from
	// its reflection data.
	int binding = -1;
	for(const ReflectData::UniformInfo& u: textured.program->get_reflect_data().uniforms)
		if(u.name=="tex")
			binding = u.binding;
	ASSERT_GE(binding, 0);
	// Returns a copy of the state's entry for the binding, or a fresh entry if there is none, so
	// callers need not handle a missing one.
	auto entry = [this](int b) {
		for(const PipelineState::BoundResource& r: state.get_resources())
			if(r.binding==b)
				return r;
		return PipelineState::BoundResource(b);
	};

	make_target(FrameFormat(COLOR_ATTACHMENT), 4, 4);
	Sampler sampler;
	sampler.set_filter(NEAREST);
	sampler.refresh();
	auto quad = make_quad(-1, -1, 1, 1);
	const unsigned char texels[2][4] = { { 255, 0, 0, 255 }, { 0, 255, 0, 255 } };
	const Pixel pixels[2] = { { 255, 0, 0, 255 }, { 0, 255, 0, 255 } };

	// The same storage holds two textures in turn; the state must not take the second for the first.
	alignas(Texture2D) unsigned char storage[sizeof(Texture2D)];
	for(unsigned i=0; i<2; ++i)
	{
		SCOPED_TRACE(i);
		// Placement new puts both textures at the same address, so comparing pointers alone cannot
		// tell the second from the first.
		Texture2D* tex = new(storage) Texture2D;
		tex->storage(RGBA8, 1, 1, 1);
		tex->image(0, texels[i], 4);
		state.set_texture(binding, tex, &sampler);
		EXPECT_TRUE(entry(binding).changed);
		draw(*quad, textured);
		EXPECT_EQ(pixels[i], read_pixel(1, 1));
		// Only the destructor is run, as the storage is a local array. The state's entry must be
		// emptied by it and the resources marked as changed, or the second texture could pass for
		// one already bound.
		tex->~Texture2D();
		EXPECT_EQ(PipelineState::NO_RESOURCE, entry(binding).type);
		EXPECT_NE(0U, state.get_changes()&PipelineState::RESOURCES);
	}

	// The sampler, a block's buffer and the program empty what holds them as well.
	Texture2D tex;
	tex.storage(RGBA8, 1, 1, 1);
	{
		// Goes out of scope while the texture lives on; losing the sampler alone must be enough to
		// put the entry out of use.
		Sampler other;
		state.set_texture(binding, &tex, &other);
	}
	EXPECT_FALSE(entry(binding).used);
	{
		auto buffer = std::make_unique<Buffer>();
		buffer->storage(16, STATIC);
		state.set_storage_block(3, buffer.get());
	}
	EXPECT_EQ(PipelineState::NO_RESOURCE, entry(3).type);
	{
		// The program dies at the end of this block, after which the state must hold a null
		// pointer and not a dangling one.
		QorTest::CompiledProgram passing(QorTest::color_module);
		state.set_shader_program(passing.program.get());
	}
	EXPECT_EQ(nullptr, state.get_shader_program());
}
