// Sprites: the aspect factors from their texture, and a drawn quad that keeps the picture's shape.
#include <gtest/gtest.h>
#include "datafile/collection_item_type.h"
#include "demo/sprite.h"
#include "gl/pipeline/clear_value.h"
#include "gl/render/camera.h"
#include "gl/render/render_target.h"
#include "gl/render/renderer.h"
#include "gl/texture_2d.h"
#include "tests/demo/demo_files.h"
#include "tests/gl/gl_device_fixture.h"

using namespace Qor::GL;

namespace {

class SpriteTest: public QorTest::GLDeviceTest
{
protected:
	QorTest::TextResources res{ true };

	SpriteTest() { QorTest::add_demo_files(res); }
};

} // namespace

TEST_F(SpriteTest, LongerSideGetsOne)
{
	// The longer side gets 1 and the shorter side its fraction of the longer one: 200x100 gives y
	// = 100/200 = 0.5, and 3x7 gives x = 3/7. The comparison is exact, so 3.0f/7 has to round to
	// the same float the sprite computes.
	const struct { unsigned w, h; float x, y; } cases[] = {
		{ 256, 256, 1, 1 }, { 512, 256, 1, 0.5f }, { 256, 512, 0.5f, 1 }, { 200, 100, 1, 0.5f }, { 3, 7, 3.0f/7, 1 } };
	for(const auto& c: cases)
	{
		SCOPED_TRACE(testing::Message() << c.w << 'x' << c.h);
		// A new sprite for each row, so the checks for 1 and 1 see the state before any texture
		// was set.
		Sprite sprite(res);
		EXPECT_EQ(1.0f, sprite.get_size().x);
		EXPECT_EQ(1.0f, sprite.get_size().y);
		// The resources live through the whole loop, so the size in the name keeps the textures
		// apart.
		const std::string name = std::to_string(c.w)+"x"+std::to_string(c.h)+".tex";
		sprite.set_texture(&QorTest::add_texture(res, name, c.w, c.h));
		EXPECT_EQ(c.x, sprite.get_size().x);
		EXPECT_EQ(c.y, sprite.get_size().y);
		// No texture keeps the factors.
		sprite.set_texture(nullptr);
		EXPECT_EQ(nullptr, sprite.get_texture());
		EXPECT_EQ(c.y, sprite.get_size().y);
	}
}

TEST_F(SpriteTest, DrawsItsTextureWithItsAspect)
{
	Sprite sprite(res);
	// A 4x2 texture gives a height factor of 2/4 = 0.5. Of the 16 rows 8 are covered, which leaves
	// 4 blue rows below and 4 above.
	sprite.set_texture(&QorTest::add_texture(res, "wide.tex", 4, 2, { 255, 0, 0, 255 }));
	Camera camera;
	camera.set_orthographic(2, 2);
	camera.set_depth_clip(-1, 1);
	RenderTarget out(16, 16, FrameFormat(COLOR_ATTACHMENT));
	const ClearValue blue(Color(0, 0, 1, 1));

	Renderer renderer;
	renderer.begin();
	renderer.set_framebuffer(&out.get_framebuffer());
	renderer.set_camera(camera);
	renderer.clear(&blue);
	sprite.render(renderer, Tag());
	renderer.end();
	// Full width, half height: rows 4 to 11 show the texture.
	const std::array<int, 4> red = { 255, 0, 0, 255 };
	const std::array<int, 4> bg = { 0, 0, 255, 255 };
	// The probes sit on both sides of each horizontal edge, rows 3 and 4 and rows 11 and 12, so a
	// quad off by one row fails. Columns 0 and 15 check the full width.
	const struct { int x, y; std::array<int, 4> color; } probes[] = {
		{ 0, 8, red }, { 15, 8, red }, { 8, 4, red }, { 8, 11, red }, { 8, 3, bg }, { 8, 12, bg } };
	for(const auto& p: probes)
		EXPECT_EQ(p.color, QorTest::pixel_at(out.get_framebuffer(), p.x, p.y)) << p.x << ',' << p.y;
}
