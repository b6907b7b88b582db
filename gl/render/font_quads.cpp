#include "gl/render/font.h"
#include "gl/render/primitive_builder.h"

using namespace std;

namespace Qor {
namespace GL {

namespace {

/// Puts the builder's matrix back however the string ends.
class MatrixRestore
{
private:
	PrimitiveBuilder& builder;
	Matrix saved;

public:
	explicit MatrixRestore(PrimitiveBuilder& b): builder(b), saved(b.get_matrix()) { }
	~MatrixRestore() { builder.set_matrix(saved); }
};

} // namespace

void Font::build_string(const string& str, StringCodec::Codec::Decoder& dec, PrimitiveBuilder& bld) const
{
	MatrixRestore restore(bld);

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

		const Glyph* glyph = find_glyph(code);
		if(!glyph)
			continue;

		if(prev)
		{
			Matrix m = bld.get_matrix();
			m.translate(Vector3(get_glyph_advance(*prev, code), 0, 0));
			bld.set_matrix(m);
		}
		create_glyph_quad(*glyph, bld);
		prev = glyph;
	}
}

void Font::create_glyph_quad(const Glyph& glyph, PrimitiveBuilder& bld) const
{
	const float x0 = glyph.offset.x;
	const float y0 = glyph.offset.y;
	const float x1 = x0+glyph.size.x;
	const float y1 = y0+glyph.size.y;
	const Vector4& tc = glyph.texcoords;

	bld.begin(TRIANGLE_STRIP);
	bld.texcoord(tc[0], tc[3]);
	bld.vertex(x0, y1);
	bld.texcoord(tc[0], tc[1]);
	bld.vertex(x0, y0);
	bld.texcoord(tc[2], tc[3]);
	bld.vertex(x1, y1);
	bld.texcoord(tc[2], tc[1]);
	bld.vertex(x1, y0);
	bld.end();
}

} // namespace GL
} // namespace Qor
