#ifndef QOR_GL_RENDER_TEXT_H
#define QOR_GL_RENDER_TEXT_H

#include <cstdint>
#include <string>
#include "core/stringcodec/codec.h"
#include "gl/mesh.h"
#include "gl/render/object.h"
#include "gl/render/object_instance.h"

namespace Qor {
namespace GL {

class Font;
class Sampler;
class Technique;

/**
A line of text: an instance of its own object, whose only mesh holds one quad
per glyph in the font's units, and which binds the font's texture when drawn.
*/
class Text: public ObjectInstance
{
public:
	enum HorizontalAlign: std::uint8_t
	{
		ALIGN_LEFT,
		ALIGN_CENTER,
		ALIGN_RIGHT
	};

	enum VerticalAlign: std::uint8_t
	{
		ALIGN_DESCENT,
		ALIGN_BASELINE,
		ALIGN_MIDLINE,
		ALIGN_ASCENT
	};

private:
	const Font* font;
	const Sampler* sampler = nullptr;
	Mesh mesh;
	Object object;
	Tag texture_slot;
	float horizontal_align = 0;
	float vertical_offset = 0;
	float width = 0;

public:
	/// The font must outlive the text.  With the empty slot, the technique's programs choose one.
	explicit Text(const Font&, const Technique* = nullptr, Tag texture_slot = Tag());
	~Text() override;

	/// Null draws nothing.  With the empty slot, the first of "font_tex", "color_tex",
	/// "diffuse_map" and "base_color_map" that a method's program uses.
	void set_technique(const Technique*, Tag texture_slot = Tag());
	/// Rebuilds the quads with the current alignment.
	void set_text(const std::string&, StringCodec::Codec::Decoder&);
	/// Moves the built quads; std::invalid_argument "Text::set_alignment" for unknown values.
	void set_alignment(HorizontalAlign, VerticalAlign);

	const Font& get_font() const { return *font; }
	float get_width() const { return width; }
	Tag get_texture_slot() const { return texture_slot; }
	const Mesh& get_mesh() const { return mesh; }

	/// The matrix, then the font texture over whatever the method bound to the slot.
	void setup_render(Renderer&, Tag) const override;
};

} // namespace GL
} // namespace Qor

#endif
