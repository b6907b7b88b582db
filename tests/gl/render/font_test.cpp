#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "core/exceptions.h"
#include "core/stringcodec/utf8.h"
#include "datafile/exceptions.h"
#include "gl/render/font.h"
#include "gl/render/primitive_builder.h"
#include "gl/vertex_array.h"
#include "tests/gl/load_text.h"

using Qor::GL::Font;

namespace {

const unsigned LIG_FF = 0xFB00;
const unsigned LIG_FI = 0xFB01;
const unsigned LIG_FFI = 0xFB03;

Font::Glyph make_glyph(unsigned code, float advance, float width)
{
	Font::Glyph g(code);
	g.advance = advance;
	g.size = Qor::GL::Vector2(width, 2);
	return g;
}

// A, V with kerning; f, i, and ligature glyphs for ff, fi and ffi.
Font make_font()
{
	Font font;
	font.add_glyph(make_glyph('A', 11, 10));
	font.add_glyph(make_glyph('V', 10.5f, 9));
	font.add_glyph(make_glyph('f', 4, 4));
	font.add_glyph(make_glyph('i', 3, 3));
	font.add_glyph(make_glyph(LIG_FF, 7, 7));
	font.add_glyph(make_glyph(LIG_FI, 6, 6));
	font.add_glyph(make_glyph(LIG_FFI, 9, 9));
	font.set_kerning('A', 'V', -2.5f);
	font.set_kerning('f', 'i', 0.5f);
	font.set_ligature('f', 'i', LIG_FI);
	font.set_ligature('f', 'f', LIG_FF);
	font.set_ligature(LIG_FF, 'i', LIG_FFI);
	return font;
}

// Counts primitives and keeps the vertices in an array of TEXCOORD2, VERTEX2.
class QuadRecorder: public Qor::GL::PrimitiveBuilder
{
public:
	Qor::GL::VertexArray vertices{(Qor::GL::VertexFormat(Qor::GL::TEXCOORD2), Qor::GL::VERTEX2)};
	unsigned strips = 0;

	QuadRecorder(): PrimitiveBuilder(vertices) { }

	// Each quad as "x0 y0 x1 y1" of its corners, checked against the order the strip needs.
	std::vector<std::string> quads() const
	{
		std::vector<std::string> result;
		for(std::size_t q=0; q+4<=vertices.size(); q+=4)
		{
			const float* v[4];
			for(unsigned i=0; i<4; ++i)
				v[i] = reinterpret_cast<const float*>(static_cast<const char*>(vertices.get_data_pointer())+(q+i)*16);
			// Corners in the order upper left, lower left, upper right, lower right; texcoords likewise.
			const bool order = v[0][2]==v[1][2] && v[2][2]==v[3][2] && v[0][3]==v[2][3] && v[1][3]==v[3][3]
				&& v[0][0]==v[1][0] && v[2][0]==v[3][0] && v[0][1]==v[2][1] && v[1][1]==v[3][1];
			char buf[64];
			std::snprintf(buf, sizeof(buf), "%g %g %g %g%s", v[1][2], v[1][3], v[2][2], v[2][3], order ? "" : " bad order");
			result.push_back(buf);
		}
		return result;
	}

private:
	void begin_() override { ++strips; }
	void end_() override { }
	void element_(unsigned) override { }
};

// The load's error message, or "" when it worked.
std::string load(Font& font, const std::string& text)
{
	Font::Loader ldr(font, nullptr);
	try
	{
		QorTest::load_text(ldr, text, "test.font");
	}
	catch(const Qor::DataFile::data_error& e)
	{
		return e.what();
	}
	return std::string();
}

} // namespace

TEST(Font, Defaults)
{
	Font font;
	EXPECT_EQ(font.get_native_size(), 1.0f);
	EXPECT_EQ(font.get_ascent(), 1.0f);
	EXPECT_EQ(font.get_descent(), 0.0f);
	EXPECT_EQ(font.get_cap_height(), 1.0f);
	EXPECT_EQ(font.get_x_height(), 0.5f);
	try
	{
		font.get_texture();
		FAIL() << "no exception";
	}
	catch(const std::logic_error& e)
	{
		EXPECT_STREQ(e.what(), "No texture");
	}
}

TEST(Font, GlyphAdvances)
{
	Font font = make_font();
	EXPECT_THROW(font.add_glyph(make_glyph('A', 1, 1)), Qor::key_error);
	EXPECT_EQ(font.get_glyph_advance('A', 0), 11);

	struct Case { unsigned code, next; float advance; };
	const Case cases[] =
	{
		{ 'A', 0, 11 },
		{ 'A', 'V', 8.5f },
		{ 'V', 'A', 10.5f },
		{ 'x', 'A', 0 },
		{ 'f', 'i', 4.5f },
	};
	for(const Case& c: cases)
		EXPECT_EQ(font.get_glyph_advance(c.code, c.next), c.advance) << c.code << ' ' << c.next;
	EXPECT_EQ(font.get_ligature('f', 'i'), LIG_FI);
	EXPECT_EQ(font.get_ligature('i', 'f'), 0u);
}

TEST(Font, StringWidth)
{
	Font font = make_font();
	Font with_null = make_font();
	with_null.add_glyph(make_glyph(0, 5, 1));
	Qor::StringCodec::Utf8::Decoder dec;

	struct Case { const Font& font; std::string text; float width; };
	const Case cases[] =
	{
		{ font, "", 0 },
		{ with_null, "", 5 },
		{ font, "A", 11 },
		{ font, "AV", 11-2.5f+10.5f },
		// No ligature when measuring; kerning between the pair still counts.
		{ font, "fi", 4+0.5f+3 },
		{ font, "ffi", 4+4+0.5f+3 },
		// A character without a glyph counts nothing, also as the left side of a pair.
		{ font, "AxV", 11+10.5f },
		{ font, "\xc3\xa9" "A", 11 },
	};
	for(const Case& c: cases)
		EXPECT_FLOAT_EQ(c.font.get_string_width(c.text, dec), c.width) << '"' << c.text << '"';
}

TEST(FontLoader, Statements)
{
	Font font;
	EXPECT_EQ(load(font,
		"native_size 36;\n"
		"ascent 30;\n"
		"cap_height 24.5;\n"
		"descent 7;\n"
		"x_height 16;\n"
		"glyph 65 { texcoords 0.25 0.5 0.75 1; size 20 24; offset -1 2; advance 21; };\n"
		"glyph 65 { advance 99; };\n"
		"glyph 66 { };\n"
		"kerning 65 66 -1.5;\n"
		"kerning 65 66 -2;\n"
		"ligature 65 66 67;\n"), "");
	EXPECT_EQ(font.get_native_size(), 36);
	EXPECT_EQ(font.get_ascent(), 30);
	EXPECT_EQ(font.get_cap_height(), 24.5f);
	EXPECT_EQ(font.get_descent(), 7);
	EXPECT_EQ(font.get_x_height(), 16);

	// The repeated glyph is dropped; a glyph without statements keeps the defaults.
	const Font::Glyph* a = font.find_glyph(65);
	ASSERT_NE(a, nullptr);
	EXPECT_EQ(a->advance, 21);
	EXPECT_EQ(a->size.x, 20);
	EXPECT_EQ(a->size.y, 24);
	EXPECT_EQ(a->offset.x, -1);
	EXPECT_EQ(a->offset.y, 2);
	EXPECT_EQ(a->texcoords[0], 0.25f);
	EXPECT_EQ(a->texcoords[3], 1.0f);
	const Font::Glyph* b = font.find_glyph(66);
	ASSERT_NE(b, nullptr);
	EXPECT_EQ(b->advance, 1);
	EXPECT_EQ(b->size.x, 1);
	EXPECT_EQ(b->texcoords[2], 1);
	EXPECT_EQ(font.get_glyph_advance(65, 66), 19);
	EXPECT_EQ(font.get_ligature(65, 66), 67u);
}

TEST(FontLoader, Errors)
{
	// Each error names the source and line, then the exception's class and text.
	struct Case { std::string text; std::string where; std::string what; };
	const Case cases[] =
	{
		{ "ascent 1;\nglyph -65 { };\n", "test.font:2: ", "(negative character code)" },
		{ "kerning 65 -1 2.0;\n", "test.font:1: ", "(negative character code)" },
		{ "ligature -2 66 67;\n", "test.font:1: ", "(negative character code)" },
		{ "glyph 65\n{\n\tadvance \"x\";\n};\n", "test.font:3: ", "advance s" },
		{ "texture \"atlas.png\";\n", "test.font:1: ", "no_collection (Qor::GL::Font)" },
		{ "texture { };\n", "test.font:1: ", "no_collection (Qor::GL::Font)" },
		{ "bold 1;\n", "test.font:1: ", "(bold)" },
	};
	for(const Case& c: cases)
	{
		Font font;
		const std::string error = load(font, c.text);
		EXPECT_EQ(error.substr(0, c.where.size()), c.where) << c.text;
		EXPECT_NE(error.find(c.what), std::string::npos) << error;
		// Nothing of a refused glyph is kept.
		EXPECT_EQ(font.find_glyph(65), nullptr);
	}
}

TEST(Font, BuildString)
{
	Font font = make_font();
	Font::Glyph a('A');
	a.offset = Qor::GL::Vector2(1, -2);
	a.size = Qor::GL::Vector2(10, 12);
	a.advance = 11;
	a.texcoords = Qor::GL::Vector4(0.25f, 0.5f, 0.75f, 1);
	Font offset_a;
	offset_a.add_glyph(a);
	offset_a.add_glyph(make_glyph('V', 10.5f, 9));
	offset_a.set_kerning('A', 'V', -2.5f);
	Qor::StringCodec::Utf8::Decoder dec;

	struct Case { const Font& font; std::string text; std::vector<std::string> quads; };
	const Case cases[] =
	{
		{ font, "", { } },
		{ offset_a, "A", { "1 -2 11 10" } },
		{ offset_a, "AV", { "1 -2 11 10", "8.5 0 17.5 2" } },
		// A missing glyph leaves the pen after the last glyph written, with that pair's kerning.
		{ offset_a, "A\xe2\x82\xacV", { "1 -2 11 10", "8.5 0 17.5 2" } },
		// The ligature is one quad; ff becomes its glyph and i follows it, never ffi.
		{ font, "fi", { "0 0 6 2" } },
		{ font, "ffi", { "0 0 7 2", "7 0 10 2" } },
		{ font, "fif", { "0 0 6 2", "6 0 10 2" } },
	};
	for(const Case& c: cases)
	{
		QuadRecorder rec;
		c.font.build_string(c.text, dec, rec);
		EXPECT_EQ(rec.quads(), c.quads) << '"' << c.text << '"';
		EXPECT_EQ(rec.strips, c.quads.size());
	}

	// A string longer than the quads the font hands over at a time keeps its pen across them.
	{
		QuadRecorder rec;
		offset_a.build_string(std::string(150, 'A'), dec, rec);
		const std::vector<std::string> quads = rec.quads();
		ASSERT_EQ(quads.size(), 150u);
		EXPECT_EQ(rec.strips, 150u);
		for(unsigned i: { 63u, 64u, 65u, 149u })
		{
			char expected[64];
			std::snprintf(expected, sizeof(expected), "%g -2 %g 10", 1+11.0f*i, 11+11.0f*i);
			EXPECT_EQ(quads[i], expected) << i;
		}
	}

	// The texture coordinates go with the corners.
	QuadRecorder rec;
	offset_a.build_string("A", dec, rec);
	const float* first = static_cast<const float*>(rec.vertices.get_data_pointer());
	EXPECT_EQ(std::vector<float>(first, first+16), std::vector<float>({
		0.25f, 1, 1, 10,  0.25f, 0.5f, 1, -2,  0.75f, 1, 11, 10,  0.75f, 0.5f, 11, -2 }));
}

TEST(Font, BuildStringRestoresMatrix)
{
	Font font = make_font();
	Qor::StringCodec::Utf8::Decoder dec(Qor::StringCodec::THROW);
	QuadRecorder rec;
	Qor::GL::Matrix start;
	start.translate(Qor::GL::Vector3(100, 0, 0));
	rec.set_matrix(start);
	EXPECT_THROW(font.build_string("AV\xff" "A", dec, rec), std::exception);
	EXPECT_EQ(rec.get_matrix(), start);
	// V waits for the character after it, so only A was written, after the start matrix.
	EXPECT_EQ(rec.quads(), std::vector<std::string>({ "100 0 110 2" }));
}
