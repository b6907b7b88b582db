// Texts: layout and alignment of their quads, the choice of the texture slot, and the test font
// drawn into an offscreen view, checked against the columns that make_test_font.py computes.
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>
#include <gtest/gtest.h>
#include "core/fs/path.h"
#include "core/stringcodec/utf8.h"
#include "datafile/collection_item_type.h"
#include "datafile/directory_source.h"
#include "datafile/exceptions.h"
#include "gl/backends/opengl/gl_api.h"
#include "gl/extensions/ext_framebuffer_blit.h"
#include "gl/extensions/ext_framebuffer_object.h"
#include "gl/framebuffer.h"
#include "gl/frame_format.h"
#include "gl/material/technique.h"
#include "gl/pipeline/clear_value.h"
#include "gl/pipeline/program.h"
#include "gl/render/camera.h"
#include "gl/render/font.h"
#include "gl/render/offscreen_view.h"
#include "gl/render/renderer.h"
#include "gl/render/text.h"
#include "gl/resources/resources.h"
#include "gl/texture_2d.h"
#include "tests/gl/gl_device_fixture.h"
#include "tests/gl/load_text.h"

using namespace Qor::GL;

namespace {

// Samples the font texture and writes it unchanged.
const char text_module[] =
	"import qor_interface;\n"
	"layout(set=1) uniform sampler2D font_tex;\n"
	"#pragma QOR stage(vertex)\n"
	"void main()\n"
	"{\n"
	"\tgl_Position = clip_eye_matrix*(eye_world_matrix*(world_obj_matrix*vertex));\n"
	"\tpassthrough;\n"
	"}\n"
	"#pragma QOR stage(fragment)\n"
	"layout(location=0) out vec4 frag_color;\n"
	"void main()\n"
	"{\n"
	"\tfrag_color = texture(font_tex, texcoord.xy);\n"
	"}\n";

// Runs the command in a shell and returns what it wrote to standard output. The result is empty if
// the pipe could not be opened.
std::string run(const std::string& command)
{
	std::string out;
	if(FILE* p = popen(command.c_str(), "r"))
	{
		char buf[256];
		// fgets takes at most 255 characters at a time, so a longer line arrives in pieces that
		// are joined again in out.
		while(std::fgets(buf, sizeof(buf), p))
			out += buf;
		pclose(p);
	}
	return out;
}

class DataResources: public Resources
{
	Qor::DataFile::DirectorySource dir;

public:
	explicit DataResources(const std::string& path): Resources(true) { dir.add_directory(Qor::FS::Path(path), false); add_source(dir); }
};

class TextTest: public QorTest::GLDeviceTest
{
protected:
	std::string dir;
	std::unique_ptr<DataResources> res;
	Qor::StringCodec::Utf8::Decoder dec;

	// The font and the shader module are written first, because the resources are then opened on
	// the directory that holds them.
	TextTest()
	{
		// This is a writable array because mkdtemp replaces the X characters in place.
		char tmpl[] = "/tmp/qor-text-XXXXXX";
		if(mkdtemp(tmpl))
			dir = tmpl;
		run(std::string("python3 ")+QOR_TEST_FONT_SCRIPT+" write "+dir);
		// The temporary stream closes at the end of this statement, so the module is written out
		// before the resources are made.
		std::ofstream(dir+"/text_test.glsl") << text_module;
		res = std::make_unique<DataResources>(dir);
	}

	// Runs before the base fixture's destructor and releases the resources ahead of their files.
	// rmdir removes just an empty directory, so a new file written by the constructor or the
	// script must also be listed here.
	~TextTest() override
	{
		res.reset();
		for(const char* n: { "test.font", "test_font.png", "text_test.glsl" })
			unlink((dir+"/"+n).c_str());
		rmdir(dir.c_str());
	}

	const Font& font() { return res->get<Font>("test.font"); }

	// A technique of one method with the test program.
	std::unique_ptr<Technique> make_technique()
	{
		auto tech = std::make_unique<Technique>();
		// The technique gets a pointer to a program that res owns, so it must not be used after
		// res is reset.
		tech->add_method(Tag()).set_shader_program(&res->get<Program>("text_test.glsl.shader"), nullptr);
		return tech;
	}

	// Flattens the vertex positions into x, y pairs, so vertex i lands at result[2*i] and
	// result[2*i+1]. The mesh is read as four floats a vertex with the position in the last two; a
	// change of that format must be followed here.
	static std::vector<float> positions(const Text& text)
	{
		const VertexArray& va = text.get_mesh().get_vertices();
		const float* f = static_cast<const float*>(va.get_data_pointer());
		std::vector<float> result;
		for(std::size_t i=0; i<va.size(); ++i)
			result.insert(result.end(), { f[4*i+2], f[4*i+3] });
		return result;
	}
};

} // namespace

TEST_F(TextTest, Alignment)
{
	Text fresh(font());
	EXPECT_EQ(fresh.get_mesh().get_vertex_count(), 0u);
	EXPECT_EQ(fresh.get_width(), 0);
	EXPECT_TRUE(fresh.get_bounding_sphere()->is_empty());

	// Centring before or after the string gives the same quads.
	Text before(font());
	before.set_alignment(Text::ALIGN_CENTER, Text::ALIGN_MIDLINE);
	before.set_text("AV", dec);
	Text after(font());
	after.set_text("AV", dec);
	EXPECT_EQ(after.get_width(), 19);
	after.set_alignment(Text::ALIGN_CENTER, Text::ALIGN_MIDLINE);
	EXPECT_EQ(positions(before), positions(after));
	EXPECT_TRUE(after.get_bounding_sphere()->is_empty());
	// Half the width to the left, half the cap height (10) down.
	EXPECT_EQ(positions(after)[0], -9.5f+1.25f);
	EXPECT_EQ(positions(after)[1], 12-5);

	// The A quad reaches the ascent (12), which lands on y = 0; the right end lands on x = 0.
	Text top(font());
	top.set_text("AV", dec);
	top.set_alignment(Text::ALIGN_RIGHT, Text::ALIGN_ASCENT);
	// The second vertex, at pos[2] and pos[3], stands on the baseline: moving the ascent from 12
	// to 0 takes it from 0 to -12.
	const std::vector<float> pos = positions(top);
	EXPECT_EQ(pos[1], 0);
	EXPECT_EQ(pos[3], -12);
	EXPECT_EQ(pos[0], -19+1.25f);
	// Left alignment adds no shift, so 1.25 is the A quad's own offset, the same amount added in
	// the cases above. Aligning to the descent lifts the baseline, and with it the second vertex,
	// to 3.
	top.set_alignment(Text::ALIGN_LEFT, Text::ALIGN_DESCENT);
	EXPECT_EQ(positions(top)[0], 1.25f);
	EXPECT_EQ(positions(top)[3], 3);

	const std::vector<float> kept = positions(top);
	for(auto bad: { std::make_pair(3, 1), std::make_pair(0, 4) })
	{
		try
		{
			top.set_alignment(Text::HorizontalAlign(bad.first), Text::VerticalAlign(bad.second));
			FAIL() << "accepted " << bad.first << ' ' << bad.second;
		}
		catch(const std::invalid_argument& e)
		{
			EXPECT_STREQ(e.what(), "Text::set_alignment");
		}
	}
	// Setting the string again lays it out with the stored alignment, so equal positions show that
	// the refused calls stored nothing.
	top.set_text("AV", dec);
	EXPECT_EQ(positions(top), kept);
}

TEST_F(TextTest, InlineTexture)
{
	Font font;
	{
		Font::Loader ldr(font, *res);
		QorTest::load_text(ldr, "texture { storage RGBA8 2 2; };\n", "dir/inline.font");
	}
	// The texture is registered under the font's base name; the "dir/" part is dropped. That is
	// why the second font, loaded without a directory, collides with it.
	EXPECT_EQ(&font.get_texture(), &res->get<Texture2D>("inline.font: texture"));

	// A second font under the same name finds the name taken.
	Font again;
	Font::Loader ldr(again, *res);
	EXPECT_THROW(QorTest::load_text(ldr, "texture { storage RGBA8 2 2; };\n", "inline.font"), Qor::DataFile::data_error);
	EXPECT_THROW(again.get_texture(), std::logic_error);
}

TEST_F(TextTest, TextureSlot)
{
	auto tech = make_technique();
	Text text(font(), tech.get());
	// Without an explicit tag the slot comes from the technique's program, here the sampler name
	// in text_module.
	EXPECT_EQ(text.get_texture_slot(), Tag("font_tex"));
	text.set_technique(nullptr);
	EXPECT_EQ(text.get_texture_slot(), Tag());
	Text given(font(), tech.get(), Tag("glyphs"));
	EXPECT_EQ(given.get_texture_slot(), Tag("glyphs"));

	// A method without a program offers no slot.
	Technique bare;
	bare.add_method(Tag());
	Text none(font(), &bare);
	EXPECT_EQ(none.get_texture_slot(), Tag());
}

TEST_F(TextTest, DrawnColumns)
{
	const unsigned width = 64;
	const unsigned height = 32;
	const float scale = 2;

	auto tech = make_technique();
	Text text(font(), tech.get());
	text.set_alignment(Text::ALIGN_CENTER, Text::ALIGN_BASELINE);
	text.set_text("AV", dec);

	OffscreenView view(width, height, FrameFormat(COLOR_ATTACHMENT));
	Camera camera;
	// At 2 pixels a unit the 64x32 target shows 32x16 units, centred on the origin.
	camera.set_orthographic(width/scale, height/scale);
	// The text at z = 0 is 5 units from the camera, between the clip planes at 1 and 10.
	camera.set_depth_clip(1, 10);
	camera.set_position(Vector3(0, 0, 5));

	Renderer renderer;
	renderer.begin();
	renderer.set_framebuffer(&view.get_target());
	renderer.set_camera(camera);
	const ClearValue black(Qor::GL::Color(0, 0, 0, 1));
	renderer.clear(&black);
	text.render(renderer, Tag());
	renderer.end();

	// Holds one RGBA row. GL counts rows from the bottom, so the row read is 32/2+4 = 20, which is
	// 2 units above the baseline.
	std::vector<unsigned char> row(width*4);
	glBindFramebuffer(GL_READ_FRAMEBUFFER, view.get_target().get_id());
	glReadBuffer(GL_COLOR_ATTACHMENT0);
	// Glyphs stand on the baseline, the view's middle row.
	glReadPixels(0, height/2+4, width, 1, GL_RGBA, GL_UNSIGNED_BYTE, row.data());
	glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
	std::set<int> lit;
	for(unsigned x=0; x<width; ++x)
		if(row[4*x]>127)
			lit.insert(x);

	std::istringstream expected_text(run(std::string("python3 ")+QOR_TEST_FONT_SCRIPT+" columns "+dir+"/test.font AV "
		+std::to_string(width)+" "+std::to_string(scale)));
	std::set<int> expected;
	// Reading ends at the first token that is not a number. A script that printed nothing leaves
	// the set empty, and the assertion below stops the test before it compares against nothing.
	for(int x; expected_text>>x; )
		expected.insert(x);
	ASSERT_FALSE(expected.empty());

	// Pixels at the edges of a quad may go either way.
	for(unsigned x=0; x<width; ++x)
	{
		const bool want = expected.count(x);
		if(want==lit.count(x))
			continue;
		// With 10 to 12 expected, a dark column 12 passes because 13 is not expected, but a dark
		// column 11 is reported. At x = 0 the left neighbour becomes -1, which is not in the set.
		const bool edge = expected.count(x-1)!=want || expected.count(x+1)!=want;
		EXPECT_TRUE(edge) << "column " << x << (want ? " dark" : " lit");
	}
}
