// The distance-field font drawn by the demo's text technique: "Ag" at 24 and 96 pixels per em reads
// back close to FreeType's own anti-aliased bitmap of the same letters: the same ink in total, the
// same extent and the same centre of ink, within a pixel or a few percent.
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include <unistd.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include "core/stringcodec/utf8.h"
#include "datafile/collection_item_type.h"
#include "demoscene/resources.h"
#include "gl/backends/opengl/gl_api.h"
#include "gl/extensions/ext_framebuffer_blit.h"
#include "gl/extensions/ext_framebuffer_object.h"
#include "gl/frame_format.h"
#include "gl/framebuffer.h"
#include "gl/material/technique.h"
#include "gl/matrix.h"
#include "gl/pipeline/clear_value.h"
#include "gl/render/camera.h"
#include "gl/render/font.h"
#include "gl/render/offscreen_view.h"
#include "gl/render/renderer.h"
#include "gl/render/text.h"
#include "tests/demoscene/scratch_dir.h"
#include "tests/gl/gl_device_fixture.h"

using namespace Qor::GL;

namespace {

const char text[] = "Ag";

/// Coverage 0..1 per pixel, rows bottom first.
struct Coverage
{
	unsigned width = 0;
	unsigned height = 0;
	std::vector<float> values;

	Coverage(unsigned w, unsigned h): width(w), height(h), values(std::size_t(w)*h, 0.0f) { }
	float& at(unsigned x, unsigned y) { return values[std::size_t(y)*width+x]; }

	double total() const
	{
		double sum = 0;
		for(float v: values)
			sum += v;
		return sum;
	}

	// Centre of ink, and the box of pixels at least half covered.
	void measure(double& cx, double& cy, int& box_w, int& box_h) const
	{
		double sx = 0, sy = 0;
		int x0 = width, x1 = -1, y0 = height, y1 = -1;
		for(unsigned y=0; y<height; ++y)
			for(unsigned x=0; x<width; ++x)
			{
				float v = values[std::size_t(y)*width+x];
				sx += v*(x+0.5);
				sy += v*(y+0.5);
				if(v>=0.5f)
				{
					x0 = std::min<int>(x0, x);
					x1 = std::max<int>(x1, x);
					y0 = std::min<int>(y0, y);
					y1 = std::max<int>(y1, y);
				}
			}
		cx = sx/total();
		cy = sy/total();
		box_w = x1-x0+1;
		box_h = y1-y0+1;
	}
};

/// FreeType's bitmap of the text with the pen starting at (pen_x, baseline), in pixels.
Coverage freetype_coverage(unsigned px, unsigned width, unsigned height, int pen_x, int baseline)
{
	FT_Library lib;
	FT_Face face;
	if(FT_Init_FreeType(&lib) || FT_New_Face(lib, QOR_DEJAVU_SANS_BOLD, 0, &face))
		throw std::runtime_error("FreeType");
	FT_Set_Pixel_Sizes(face, 0, px);
	Coverage cov(width, height);
	double pen = pen_x;
	for(const char* c=text; *c; ++c)
	{
		// Unhinted, as the atlas was made; the pen moves by the unrounded advance.
		FT_Load_Char(face, *c, FT_LOAD_RENDER|FT_LOAD_NO_HINTING);
		const FT_GlyphSlot slot = face->glyph;
		const int left = int(std::lround(pen))+slot->bitmap_left;
		for(unsigned r=0; r<slot->bitmap.rows; ++r)
			for(unsigned col=0; col<slot->bitmap.width; ++col)
			{
				int x = left+int(col);
				int y = baseline+slot->bitmap_top-1-int(r);
				if(x>=0 && y>=0 && x<int(width) && y<int(height))
					cov.at(x, y) += slot->bitmap.buffer[r*slot->bitmap.pitch+col]/255.0f;
			}
		pen += slot->linearHoriAdvance/65536.0;
	}
	FT_Done_Face(face);
	FT_Done_FreeType(lib);
	return cov;
}

class SdfTextTest: public QorTest::GLDeviceTest, public testing::WithParamInterface<unsigned>
{
protected:
	QorTest::ScratchDir dir;
	std::string old_cwd;
	std::unique_ptr<Qor::DemoScene::Resources> res;

	SdfTextTest()
	{
		char cwd[4096];
		if(symlink(QOR_DEMO_DATA_DIR, dir.path("data").c_str())!=0 || !getcwd(cwd, sizeof(cwd))
				|| chdir(dir.path().c_str())!=0)
			throw std::runtime_error("cannot set up "+dir.path());
		old_cwd = cwd;
		res = std::make_unique<Qor::DemoScene::Resources>("lp6.qdp");
	}

	~SdfTextTest() override
	{
		res.reset();
		if(chdir(old_cwd.c_str())!=0)
			std::perror("chdir");
	}

	/// The text drawn white on black with one unit of the camera per pixel, pen at (pen_x, baseline).
	Coverage drawn_coverage(unsigned px, unsigned width, unsigned height, int pen_x, int baseline)
	{
		Qor::StringCodec::Utf8::Decoder dec;
		Text label(res->get<Font>("minya-nouvelle-36-sdf.font"), &res->get<Technique>("text.tech"));
		label.set_text(text, dec);
		label.set_matrix(Matrix::translation(Vector3(pen_x-width/2.0f, baseline-height/2.0f, 0))
			*Matrix::scaling(Vector3(px, px, px)));

		OffscreenView view(width, height, FrameFormat(COLOR_ATTACHMENT));
		Camera camera;
		camera.set_orthographic(width, height);
		camera.set_depth_clip(1, 10);
		camera.set_position(Vector3(0, 0, 5));

		Renderer renderer;
		renderer.begin();
		renderer.set_framebuffer(&view.get_target());
		renderer.set_camera(camera);
		const ClearValue black(Qor::GL::Color(0, 0, 0, 1));
		renderer.clear(&black);
		label.render(renderer, Tag());
		renderer.end();

		std::vector<unsigned char> pixels(std::size_t(width)*height*4);
		glBindFramebuffer(GL_READ_FRAMEBUFFER, view.get_target().get_id());
		glReadBuffer(GL_COLOR_ATTACHMENT0);
		glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
		glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
		Coverage cov(width, height);
		for(std::size_t i=0; i<cov.values.size(); ++i)
			cov.values[i] = pixels[4*i]/255.0f;
		return cov;
	}
};

} // namespace

TEST_P(SdfTextTest, AgMatchesFreeType)
{
	const unsigned px = GetParam();
	const unsigned width = px*2+16;
	const unsigned height = px*2;
	const int pen_x = 8;
	const int baseline = px/2;

	Coverage ours = drawn_coverage(px, width, height, pen_x, baseline);
	Coverage reference = freetype_coverage(px, width, height, pen_x, baseline);
	ASSERT_GT(reference.total(), px*px*0.2);

	EXPECT_NEAR(ours.total()/reference.total(), 1.0, 0.08);
	double ox, oy, rx, ry;
	int ow, oh, rw, rh;
	ours.measure(ox, oy, ow, oh);
	reference.measure(rx, ry, rw, rh);
	EXPECT_NEAR(ox, rx, 1.0);
	EXPECT_NEAR(oy, ry, 1.0);
	EXPECT_NEAR(ow, rw, 2);
	EXPECT_NEAR(oh, rh, 2);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SdfTextTest, testing::Values(24u, 96u));
