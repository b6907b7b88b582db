#include "gl/render/font.h"
#include <cstddef>
#include <cstring>
#include "gl/render/primitive_builder.h"

using namespace std;

namespace Qor {
namespace GL {

namespace {

/// The corners of a glyph's quad whose pen lies at x on the baseline.
void glyph_corners(const Font::Glyph& glyph, float x, float (&corners)[4][4])
{
	const float x0 = x+glyph.offset.x;
	const float y0 = glyph.offset.y;
	const float x1 = x0+glyph.size.x;
	const float y1 = y0+glyph.size.y;
	const Vector4& tc = glyph.texcoords;
	const float c[4][4] = {
		{ x0, y1, tc[0], tc[3] },
		{ x0, y0, tc[0], tc[1] },
		{ x1, y1, tc[2], tc[3] },
		{ x1, y0, tc[2], tc[1] } };
	std::memcpy(corners, c, sizeof(c));
}

/// Quads gathered to go to the builder together.
class QuadQueue
{
private:
	static const std::size_t CAPACITY = 64;
	PrimitiveBuilder& builder;
	float quads[CAPACITY][4][4];
	std::size_t count = 0;

public:
	explicit QuadQueue(PrimitiveBuilder& b): builder(b) { }

	void push(const Font::Glyph& glyph, float x)
	{
		if(count==CAPACITY)
			flush();
		glyph_corners(glyph, x, quads[count++]);
	}

	void flush()
	{
		// Emptied first, so that a throwing builder does not get the same quads again.
		const std::size_t n = count;
		count = 0;
		builder.textured_quads(quads, n);
	}
};

} // namespace

void Font::build_string(const string& str, StringCodec::Codec::Decoder& dec, PrimitiveBuilder& bld) const
{
	// The pen moves along the builder's x axis; adding it to the positions
	// leaves the builder's matrix as it was, however the string ends.
	float pen = 0;
	const Glyph* prev = nullptr;
	uint32_t pending = 0;
	QuadQueue queue(bld);
	try
	{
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
			queue.push(*glyph, pen);
			prev = glyph;
		}
	}
	catch(...)
	{
		// The quads laid out before a decoder error are built, as they would be one by one.
		queue.flush();
		throw;
	}
	queue.flush();
}

void Font::create_glyph_quad(const Glyph& glyph, PrimitiveBuilder& bld) const
{
	float corners[4][4];
	glyph_corners(glyph, 0, corners);
	bld.textured_quad(corners);
}

} // namespace GL
} // namespace Qor
