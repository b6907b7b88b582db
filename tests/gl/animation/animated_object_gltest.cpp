// An animated object drawn on Mesa: the player's matrix and uniform reach its shader.
#include <memory>
#include <gtest/gtest.h>
#include "gl/animation/animated_object.h"
#include "gl/animation/animation_loader.h"
#include "gl/animation/animation_player.h"
#include "gl/material/technique.h"
#include "gl/pipeline/clear_value.h"
#include "gl/render/object.h"
#include "gl/render/render_target.h"
#include "tests/gl/load_text.h"
#include "tests/gl/render/render_fixture.h"

using namespace Qor::GL;
using QorTest::Rgba;

namespace {

using AnimatedObjectDraw = QorTest::RenderTest;

} // namespace

TEST_F(AnimatedObjectDraw, PlayerWritesMatrixAndTint)
{
	// Nothing else in the test sets tint, so the colour read back has to come from the player, by
	// way of the animated object.
	auto program = QorTest::make_program("  pos = vertex;\n  gl_Position = world_obj_matrix*vec4(vertex, 1.0);\n",
		"  frag_color = tint;\n", { }, "uniform vec4 tint;\n");
	// The left half of the view; the animation moves it to the right half.
	auto quad = QorTest::make_rect(-1, -1, 0, 1);
	Technique tech;
	// Registered under the empty tag, the same one that render() is given below.
	tech.add_method(Tag()).set_shader_program(program.get(), nullptr);
	Object obj(quad.get(), &tech);
	AnimatedObject animated(obj);

	Animation anim;
	Animation::Loader ldr(anim);
	QorTest::load_text(ldr, "keyframe { position 0 0 0; uniforms { uniform \"tint\" 1 0 0 1; }; };"
		"interval 1; keyframe { position 2 0 0; uniforms { uniform \"tint\" 0 0.5 1 1; }; };", "tint.anim");
	AnimationPlayer player;
	player.play(animated, anim, 1.0f);
	// 500000 us is half of the 1 s interval at speed 1, so x is 0+0.5*2 = 1 and tint is (0.5,
	// 0.25, 0.5, 1).
	player.tick(Qor::Time::TimeDelta(500000));

	RenderTarget target(64, 64, FrameFormat(COLOR_ATTACHMENT));
	renderer.begin();
	renderer.set_framebuffer(&target.get_framebuffer());
	const ClearValue black(Color(0, 0, 0, 1));
	renderer.clear(&black);
	animated.render(renderer, Tag());
	renderer.end();

	// Halfway: moved by 1, so it covers the right half, in the colour halfway between the keys.
	const Framebuffer& fb = target.get_framebuffer();
	// The quad spans x from -1 to 0 and ends up from 0 to 1. Clip x 0 lies at pixel 32 of 64, so
	// pixel 16 shows the clear colour and pixel 48 the quad.
	EXPECT_EQ((Rgba{ 0, 0, 0, 255 }), QorTest::read_pixel(fb, 16, 32));
	const Rgba half = QorTest::read_pixel(fb, 48, 32);
	// 0.5*255 is 127.5 and 0.25*255 is 63.75; the tolerance of 1 below allows for rounding in
	// either direction.
	const Rgba expected{ 128, 64, 128, 255 };
	for(unsigned i=0; i<4; ++i)
		EXPECT_NEAR(expected[i], half[i], 1) << i;
}

// The fragment colour is a constant here, so the matrix is checked without depending on any
// uniform.
TEST_F(AnimatedObjectDraw, PlayerMovesTheObject)
{
	auto program = QorTest::make_program("  pos = vertex;\n  gl_Position = world_obj_matrix*vec4(vertex, 1.0);\n",
		"  frag_color = vec4(1.0, 0.0, 0.0, 1.0);\n");
	auto quad = QorTest::make_rect(-1, -1, 0, 1);
	Technique tech;
	tech.add_method(Tag()).set_shader_program(program.get(), nullptr);
	Object obj(quad.get(), &tech);
	AnimatedObject animated(obj);

	Animation anim;
	Animation::Loader ldr(anim);
	QorTest::load_text(ldr, "keyframe { position 0 0 0; }; interval 1; keyframe { position 2 0 0; };", "move.anim");
	AnimationPlayer player;
	player.play(animated, anim, 1.0f);
	player.tick(Qor::Time::TimeDelta(500000));

	RenderTarget target(64, 64, FrameFormat(COLOR_ATTACHMENT));
	renderer.begin();
	renderer.set_framebuffer(&target.get_framebuffer());
	const ClearValue black(Color(0, 0, 0, 1));
	renderer.clear(&black);
	animated.render(renderer, Tag());
	renderer.end();

	// Halfway the left half has moved over to the right.
	EXPECT_EQ((Rgba{ 0, 0, 0, 255 }), QorTest::read_pixel(target.get_framebuffer(), 16, 32));
	// Channels of 0 and 1 convert exactly to 0 and 255, so no tolerance is needed, unlike with the
	// blended tint.
	EXPECT_EQ((Rgba{ 255, 0, 0, 255 }), QorTest::read_pixel(target.get_framebuffer(), 48, 32));
}
