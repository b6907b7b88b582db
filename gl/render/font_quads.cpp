#include "gl/render/font.h"
#include "gl/render/primitive_builder.h"

using namespace std;

namespace Qor {
namespace GL {

namespace {

/// The quad of a glyph whose pen lies at x on the baseline.
void glyph_quad(const Font::Glyph& glyph, float x, PrimitiveBuilder& bld)
{
	const float x0 = x+glyph.offset.x;
	const float y0 = glyph.offset.y;
	const float x1 = x0+glyph.size.x;
	const float y1 = y0+glyph.size.y;
	const Vector4& tc = glyph.texcoords;
	const float corners[4][4] = {
		{ x0, y1, tc[0], tc[3] },
		{ x0, y0, tc[0], tc[1] },
		{ x1, y1, tc[2], tc[3] },
		{ x1, y0, tc[2], tc[1] } };
	bld.textured_quad(corners);
}

} // namespace

void Font::build_string(const string& str, StringCodec::Codec::Decoder& dec, PrimitiveBuilder& bld) const
{
	// The pen moves along the builder's x axis; adding it to the positions
	// leaves the builder's matrix as it was, however the string ends.
	float pen = 0;
	const Glyph* prev = nullptr;
	uint32_t pending = 0;
	auto i = str.cbegin();
	while(true)
	{
		uint32_t c = pending;
		if(!c)
		{
			if(i==str.cend())
				break;
			c = dec.decode_char(str, i);
		}
		const uint32_t next = (i==str.cend() ? 0 : dec.decode_char(str, i));

		// A ligature takes both characters and is never joined with the one after it.
		uint32_t code = (ligatures.empty() ? 0 : get_ligature(c, next));
		if(code)
			pending = 0;
		else
		{
			code = c;
			pending = next;
		}

		const Glyph* glyph = quick_glyph(code);
		if(!glyph)
			continue;

		if(prev)
			pen += get_glyph_advance(*prev, code);
		glyph_quad(*glyph, pen, bld);
		prev = glyph;
	}
}

void Font::create_glyph_quad(const Glyph& glyph, PrimitiveBuilder& bld) const
{
	glyph_quad(glyph, 0, bld);
}

} // namespace GL
} // namespace Qor
