/*
 * Stores glyph metrics, kerning and ligatures in maps, measures strings with them and loads them
 * from data files. Glyphs with codes below 256 are also copied into a table indexed by code, which
 * quick_glyph reads in place of the map; insert_glyph and set_kerning keep that table in step. The
 * loader's glyph and pair handlers refuse negative codes and then use these same methods. The font
 * only points to its texture, so the texture must outlive its use here.
 */
#include "gl/render/font.h"
#include <stdexcept>
#include "core/exceptions.h"
#include "datafile/collection_item_type.h"
#include "gl/texture_2d.h"

using namespace std;

namespace Qor {
namespace GL {

namespace {

/// Character codes of data files are unsigned; a negative one would wrap to a huge code.
uint32_t character_code(int code)
{
	if(code<0)
		throw invalid_argument("negative character code");
	return static_cast<uint32_t>(code);
}

} // namespace

const Texture2D& Font::get_texture() const
{
	if(!texture)
		throw logic_error("No texture");
	return *texture;
}

void Font::add_glyph(const Glyph& g)
{
	if(!insert_glyph(g))
		throw key_error(g.code);
}

bool Font::insert_glyph(const Glyph& g)
{
	// emplace leaves an existing entry alone, so returning here keeps the map and the table on the
	// same first glyph.
	if(!glyphs.emplace(g.code, g).second)
		return false;
	if(g.code<DIRECT_CODES)
	{
		DirectGlyph& d = direct_entry(g.code);
		d.glyph = g;
		d.present = true;
	}
	return true;
}

Font::DirectGlyph& Font::direct_entry(uint32_t code)
{
	// Code 65 on an empty table grows it to 66 entries. Entries made on the way keep present
	// false, so quick_glyph reports no glyph for them. Growing may move the table and so
	// invalidate pointers from quick_glyph; a new kerning pair can cause this too.
	if(code>=direct.size())
		direct.resize(code+1);
	return direct[code];
}

const Font::Glyph* Font::find_glyph(uint32_t code) const
{
	auto i = glyphs.find(code);
	return i!=glyphs.end() ? &i->second : nullptr;
}

const Font::Glyph* Font::quick_glyph(uint32_t code) const
{
	if(code<DIRECT_CODES)
		return (code<direct.size() && direct[code].present) ? &direct[code].glyph : nullptr;
	return find_glyph(code);
}

void Font::set_kerning(uint32_t first, uint32_t second, float distance)
{
	// A repeated pair takes the newer distance.
	kerning[CodePair(first, second)] = distance;
	if(first<DIRECT_CODES)
		direct_entry(first).kerned = true;
}

void Font::set_ligature(uint32_t first, uint32_t second, uint32_t result)
{
	ligatures[CodePair(first, second)] = result;
}

uint32_t Font::get_ligature(uint32_t first, uint32_t second) const
{
	auto i = ligatures.find(CodePair(first, second));
	return i!=ligatures.end() ? i->second : 0;
}

float Font::get_glyph_advance(uint32_t code, uint32_t next) const
{
	const Glyph* g = quick_glyph(code);
	return g ? get_glyph_advance(*g, next) : 0;
}

float Font::get_glyph_advance(const Glyph& glyph, uint32_t next) const
{
	float advance = glyph.advance;
	const uint32_t code = glyph.code;
	// A low code has its own flag, so the search below is skipped when no pair starts with it; a
	// higher code skips it only when the font has no kerning at all.
	const bool may_kern = (code<DIRECT_CODES ? code<direct.size() && direct[code].kerned : !kerning.empty());
	if(next && may_kern)
	{
		auto i = kerning.find(CodePair(glyph.code, next));
		if(i!=kerning.end())
			advance += i->second;
	}
	return advance;
}

float Font::get_string_width(const string& str, StringCodec::Codec::Decoder& dec) const
{
	float width = 0;
	uint32_t prev = 0;
	uint32_t last = 0;
	if(!str.empty())
	{
		// Each advance is added one character late, when the following one is known. For "AB" the
		// first pass adds nothing, the second adds A's advance plus the kerning of A and B, and
		// the return adds B's advance without kerning.
		for(auto i=str.cbegin();;)
		{
			const uint32_t c = dec.decode_char(str, i);
			if(prev)
				width += get_glyph_advance(prev, c);
			last = c;
			if(i==str.cend())
				break;
			prev = c;
		}
	}
	return width+get_glyph_advance(last, 0);
}

Font::Loader::Loader(Font& f, DataFile::Collection* c):
	CollectionObjectLoader<Font>(f, c)
{
	static ActionMap shared_actions;
	set_actions(shared_actions);
}

void Font::Loader::init_actions()
{
	add("native_size", &Font::native_size);
	add("ascent", &Font::ascent);
	add("cap_height", &Font::cap_height);
	add("descent", &Font::descent);
	add("texture", &Loader::texture_inline);
	add("texture", &Loader::texture_ref);
	add("glyph", &Loader::glyph);
	add("kerning", &Loader::kerning);
	add("ligature", &Loader::ligature);
	add("x_height", &Font::x_height);
}

void Font::Loader::texture_inline()
{
	DataFile::Collection& coll = get_collection();
	const string name = get_source_name()+": texture";
	auto tex = make_unique<Texture2D>();
	{
		Texture2D::Loader ldr(*tex, coll);
		ldr.set_source(name);
		load_sub(ldr);
	}
	// The pointer is taken before the move empties tex. The collection owns the texture from then
	// on, and the font is changed only after add has succeeded.
	const Texture2D* ptr = tex.get();
	coll.add(name, move(tex));
	obj.texture = ptr;
}

void Font::Loader::texture_ref(const string& name)
{
	obj.texture = &get_collection().get<Texture2D>(name);
}

void Font::Loader::glyph(int code)
{
	Glyph g(character_code(code));
	Glyph::Loader ldr(g);
	load_sub(ldr);
	// A repeated code keeps the first definition.
	obj.insert_glyph(g);
}

void Font::Loader::kerning(int first, int second, float distance)
{
	obj.set_kerning(character_code(first), character_code(second), distance);
}

void Font::Loader::ligature(int first, int second, int result)
{
	obj.set_ligature(character_code(first), character_code(second), character_code(result));
}


// A font has hundreds of glyphs: their loaders share one table instead of each building its own.
Font::Glyph::Loader::Loader(Glyph& g):
	ObjectLoader<Glyph>(g)
{
	static ActionMap shared_actions;
	set_actions(shared_actions);
}

void Font::Glyph::Loader::init_actions()
{
	add("texcoords", &Loader::texcoords);
	add("size", &Loader::size);
	add("offset", &Loader::offset);
	add("advance", &Glyph::advance);
}

void Font::Glyph::Loader::texcoords(float x0, float y0, float x1, float y1)
{
	obj.texcoords = Vector4(x0, y0, x1, y1);
}

void Font::Glyph::Loader::size(float w, float h)
{
	obj.size = Vector2(w, h);
}

void Font::Glyph::Loader::offset(float x, float y)
{
	obj.offset = Vector2(x, y);
}

} // namespace GL
} // namespace Qor
