/* Renders the glyphs of a TrueType font as signed distance fields into one
8-bit grey atlas and writes the font file that describes them.

  font-sdf FONT.ttf OUT.font OUT.png [--size PX] [--spread PX] [--atlas WxH]

Metrics in the font file are in em units; texture coordinates have t = 0 at
the atlas's bottom row, as the image loader puts the last PNG row first. */
#include <algorithm>
#include <cstdio>
#include <exception>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include "tools/detail/atomic_file.h"
#include "tools/detail/png_file.h"

namespace {

struct Options
{
	std::string font_path;
	std::string font_out;
	std::string png_out;
	unsigned size = 36;
	int spread = 6;
	unsigned atlas_width = 1024;
	unsigned atlas_height = 512;
};

// One rendered glyph. Sizes and offsets are in pixels, and a width of zero marks a glyph without
// an image, such as the space.
struct GlyphImage
{
	unsigned code = 0;
	unsigned width = 0;
	unsigned height = 0;
	// The bitmap's left edge and top row relative to the pen position on the baseline, with top
	// counted upwards.
	int left = 0;
	int top = 0;
	double advance = 0;
	std::vector<std::uint8_t> pixels;
	// The place in the atlas, counted from its top left corner and filled in by pack.
	unsigned x = 0;
	unsigned y = 0;
};

// Printable ASCII and the upper half of Latin-1 without the control codes between them: 95+96 =
// 191 codes.
std::vector<unsigned> glyph_codes()
{
	std::vector<unsigned> codes;
	for(unsigned c=32; c<=126; ++c)
		codes.push_back(c);
	for(unsigned c=160; c<=255; ++c)
		codes.push_back(c);
	return codes;
}

// v&(v-1) clears the lowest set bit, so it is zero for a single bit: 512&511 is 0, but 1000&999 is
// 992. Zero is excluded separately.
bool power_of_two(unsigned v)
{
	return v && !(v&(v-1));
}

Options parse_options(int argc, char** argv)
{
	Options opts;
	std::vector<std::string> files;
	for(int i=1; i<argc; ++i)
	{
		std::string arg = argv[i];
		// Takes the next argument as the option's value and moves i on, so the loop does not see
		// it again as a file name.
		auto value = [&]() -> std::string {
			if(i+1>=argc)
				throw std::runtime_error(arg+" needs a value");
			return argv[++i];
		};
		if(arg=="--size")
			opts.size = std::stoul(value());
		else if(arg=="--spread")
			opts.spread = std::stoi(value());
		else if(arg=="--atlas")
		{
			std::string v = value();
			if(std::sscanf(v.c_str(), "%ux%u", &opts.atlas_width, &opts.atlas_height)!=2)
				throw std::runtime_error("bad atlas size "+v);
		}
		else
			files.push_back(arg);
	}
	if(files.size()!=3)
		throw std::runtime_error("usage: font-sdf FONT OUT.font OUT.png [--size PX] [--spread PX] [--atlas WxH]");
	if(!power_of_two(opts.atlas_width) || !power_of_two(opts.atlas_height))
		throw std::runtime_error("the atlas size must be a power of two in both directions");
	if(!opts.size || opts.spread<2)
		throw std::runtime_error("bad size or spread");
	opts.font_path = files[0];
	opts.font_out = files[1];
	opts.png_out = files[2];
	return opts;
}

void check(FT_Error err, const std::string& what)
{
	if(err)
	{
		// FreeType returns null here unless it was built with its error texts, so the number
		// serves as a fallback.
		const char* text = FT_Error_String(err);
		throw std::runtime_error(what+": "+(text ? text : "FreeType error "+std::to_string(err)));
	}
}

// Owns the library and the opened face, already set to the spread and pixel size that rendering
// uses.
class FreeType
{
public:
	FT_Library library = nullptr;
	FT_Face face = nullptr;

	FreeType(const Options& opts)
	{
		check(FT_Init_FreeType(&library), "cannot start FreeType");
		// A constructor that throws runs no destructor: release what was made.
		try
		{
			FT_Int spread = opts.spread;
			// FreeType has two distance field renderers, one for outlines and one for bitmaps;
			// both get the same spread.
			check(FT_Property_Set(library, "sdf", "spread", &spread), "cannot set the distance spread");
			check(FT_Property_Set(library, "bsdf", "spread", &spread), "cannot set the distance spread");
			check(FT_New_Face(library, opts.font_path.c_str(), 0, &face), "cannot open font "+opts.font_path);
			if(!FT_IS_SCALABLE(face))
				throw std::runtime_error(opts.font_path+" is not a scalable font");
			// A width of 0 means the same as the height.
			check(FT_Set_Pixel_Sizes(face, 0, opts.size), "cannot set the pixel size");
		}
		catch(...)
		{
			release();
			throw;
		}
	}

	~FreeType() { release(); }

private:
	void release()
	{
		// The face belongs to the library, so it has to go first.
		if(face)
			FT_Done_Face(face);
		face = nullptr;
		FT_Done_FreeType(library);
		library = nullptr;
	}
};

// Renders one glyph and copies its pixels, because the face has a single glyph slot that the next
// load overwrites.
GlyphImage render_glyph(FT_Face face, unsigned code)
{
	GlyphImage img;
	img.code = code;
	FT_UInt index = FT_Get_Char_Index(face, code);
	// Index 0 is the font's placeholder for missing characters, so it is treated as an error.
	if(!index)
		throw std::runtime_error("the font has no glyph for code "+std::to_string(code));
	// Unhinted outlines: the field is scaled freely, so the shapes must be the designed ones.
	check(FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING|FT_LOAD_NO_BITMAP), "cannot load glyph "+std::to_string(code));
	FT_GlyphSlot slot = face->glyph;
	// The value is in 16.16 fixed point: 1310720 stands for 20 pixels.
	img.advance = slot->linearHoriAdvance/65536.0;
	// An outline without points has nothing to render, so the glyph keeps its advance and a width
	// of zero.
	if(slot->format==FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_points==0)
		return img;
	check(FT_Render_Glyph(slot, FT_RENDER_MODE_SDF), "cannot render glyph "+std::to_string(code));
	const FT_Bitmap& bm = slot->bitmap;
	img.width = bm.width;
	img.height = bm.rows;
	img.left = slot->bitmap_left;
	img.top = slot->bitmap_top;
	img.pixels.resize(std::size_t(img.width)*img.height);
	for(unsigned y=0; y<img.height; ++y)
	{
		// Rows are stored top first here. A negative pitch means that the bitmap starts with its
		// bottom row, so the rows are then read in reverse.
		const unsigned char* row = bm.buffer+(bm.pitch>=0 ? y*bm.pitch : (img.height-1-y)*-bm.pitch);
		std::copy(row, row+img.width, img.pixels.begin()+std::size_t(y)*img.width);
	}
	return img;
}

/// Shelf packing, tallest glyphs first, one pixel of space between glyphs.
void pack(std::vector<GlyphImage>& glyphs, unsigned width, unsigned height)
{
	// Sorting pointers leaves the glyphs themselves in code order, which font_text uses for its
	// output.
	std::vector<GlyphImage*> order;
	for(GlyphImage& g: glyphs)
		if(g.width)
			order.push_back(&g);
	// A stable sort keeps glyphs of equal height in code order, so the same input gives the same
	// atlas.
	std::stable_sort(order.begin(), order.end(), [](const GlyphImage* a, const GlyphImage* b) {
		return a->height>b->height;
	});
	unsigned x = 1;
	unsigned y = 1;
	unsigned shelf = 0;
	for(GlyphImage* g: order)
	{
		// Starts a new shelf when the glyph and its gap pass the right edge. In an atlas 256 wide,
		// a glyph of width 30 at x = 230 needs 261 and moves down.
		if(x+g->width+1>width)
		{
			x = 1;
			y += shelf+1;
			shelf = 0;
		}
		// The first test catches a glyph too wide even for an empty shelf, the second a shelf that
		// passes the bottom.
		if(g->width+2>width || y+g->height+1>height)
			throw std::runtime_error("the glyphs do not fit into a "+std::to_string(width)+"x"
				+std::to_string(height)+" atlas");
		g->x = x;
		g->y = y;
		x += g->width+1;
		shelf = std::max(shelf, g->height);
	}
}

std::string number(double v)
{
	char buf[32];
	std::snprintf(buf, sizeof(buf), "%.6g", v);
	// Negative zero would otherwise be written with a sign.
	if(std::string(buf)=="-0")
		return "0";
	return buf;
}

std::string base_name(const std::string& path)
{
	std::string::size_type slash = path.rfind('/');
	return slash==std::string::npos ? path : path.substr(slash+1);
}

/// The top of a letter's outline in font units, for fonts that do not state their heights.
double outline_top(FT_Face face, unsigned code)
{
	// Without scaling the outline stays in font units, so the caller divides by the units per em.
	// This replaces the glyph in the face's slot.
	check(FT_Load_Char(face, code, FT_LOAD_NO_SCALE), "cannot load glyph "+std::to_string(code));
	FT_BBox box;
	FT_Outline_Get_CBox(&face->glyph->outline, &box);
	return box.yMax;
}

// Builds the whole font file as text. Pixel values are divided by the pixel size and font units by
// the units per em, so both end up in em.
std::string font_text(FT_Face face, const Options& opts, const std::vector<GlyphImage>& glyphs)
{
	const double em = opts.size;
	const double units = face->units_per_EM;
	double cap_height = outline_top(face, 'H')/units;
	double x_height = outline_top(face, 'x')/units;
	if(const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)))
	{
		// These two fields exist from version 2 of the OS/2 table on. Zero means not stated, and
		// the measured height of H or x stays.
		if(os2->version>=2 && os2->sCapHeight>0)
			cap_height = os2->sCapHeight/units;
		if(os2->version>=2 && os2->sxHeight>0)
			x_height = os2->sxHeight/units;
	}

	std::string out;
	out += "native_size "+number(opts.size)+";\n";
	out += "ascent "+number(face->ascender/units)+";\n";
	// FreeType gives the descender as negative below the baseline; the file has it as a positive
	// depth.
	out += "descent "+number(-face->descender/units)+";\n";
	out += "cap_height "+number(cap_height)+";\n";
	out += "x_height "+number(x_height)+";\n";
	out += "texture \""+base_name(opts.png_out)+"\";\n";
	const double aw = opts.atlas_width;
	const double ah = opts.atlas_height;
	for(const GlyphImage& g: glyphs)
	{
		out += "glyph "+std::to_string(g.code)+"\n{\n";
		if(g.width)
		{
			// Flips the vertical axis. For a glyph at y = 1 with height 40 in an atlas 512 high, t
			// runs from 471/512 = 0.919922 to 511/512 = 0.998047.
			out += "\ttexcoords "+number(g.x/aw)+" "+number((ah-g.y-g.height)/ah)+" "
				+number((g.x+g.width)/aw)+" "+number((ah-g.y)/ah)+";\n";
			out += "\tsize "+number(g.width/em)+" "+number(g.height/em)+";\n";
			// The vertical offset is the bottom edge relative to the baseline. The cast keeps it
			// signed: top 30 and height 40 give -10 pixels, or -0.277778 em at size 36.
			out += "\toffset "+number(g.left/em)+" "+number((g.top-int(g.height))/em)+";\n";
		}
		else
		{
			out += "\ttexcoords 0 0 0 0;\n";
			out += "\tsize 0 0;\n";
		}
		out += "\tadvance "+number(g.advance/em)+";\n};\n";
	}
	// Asks for each ordered pair, 191*191 = 36481 in all, and writes those with a nonzero
	// horizontal value.
	if(FT_HAS_KERNING(face))
		for(const GlyphImage& a: glyphs)
			for(const GlyphImage& b: glyphs)
			{
				FT_Vector k;
				check(FT_Get_Kerning(face, FT_Get_Char_Index(face, a.code), FT_Get_Char_Index(face, b.code),
					FT_KERNING_UNSCALED, &k), "cannot read kerning");
				if(k.x)
					out += "kerning "+std::to_string(a.code)+" "+std::to_string(b.code)+" "+number(k.x/units)+";\n";
			}
	return out;
}

void run(const Options& opts)
{
	FreeType ft(opts);
	std::vector<GlyphImage> glyphs;
	for(unsigned code: glyph_codes())
		glyphs.push_back(render_glyph(ft.face, code));
	pack(glyphs, opts.atlas_width, opts.atlas_height);

	// Zero is the distance field's value for far outside, so the gaps between glyphs read as
	// empty.
	std::vector<std::uint8_t> atlas(std::size_t(opts.atlas_width)*opts.atlas_height, 0);
	for(const GlyphImage& g: glyphs)
		for(unsigned y=0; y<g.height; ++y)
			std::copy_n(g.pixels.begin()+std::size_t(y)*g.width, g.width,
				atlas.begin()+std::size_t(g.y+y)*opts.atlas_width+g.x);

	// The text is complete before either file is written, so an error while building it leaves no
	// output.
	const std::string text = font_text(ft.face, opts, glyphs);
	QorTools::write_png(opts.png_out, opts.atlas_width, opts.atlas_height, 1, atlas);
	QorTools::write_file_atomically(opts.font_out, text);
}

} // namespace

int main(int argc, char** argv)
{
	// Errors derived from std::exception end here as one line on standard error and exit status 1.
	try
	{
		run(parse_options(argc, argv));
		return 0;
	}
	catch(const std::exception& e)
	{
		std::fprintf(stderr, "font-sdf: %s\n", e.what());
		return 1;
	}
}
