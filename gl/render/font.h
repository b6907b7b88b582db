#ifndef QOR_GL_RENDER_FONT_H
#define QOR_GL_RENDER_FONT_H

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include "core/stringcodec/codec.h"
#include "datafile/collection.h"
#include "datafile/collection_object_loader.h"
#include "datafile/object_loader.h"
#include "gl/matrix.h"

namespace Qor {
namespace GL {

class PrimitiveBuilder;
class Texture2D;

/**
A texture-atlas font: one texture with every glyph's image, per-glyph metrics,
font-wide vertical metrics, and pair tables for kerning and ligatures.  All
metrics share the font's own unit; strings are laid out from x = 0 on the
baseline y = 0.
*/
class Font
{
public:
	struct Glyph
	{
		/// Reads the block of a "glyph" statement.
		class Loader: public DataFile::ObjectLoader<Glyph>
		{
		public:
			explicit Loader(Glyph&);

		private:
			void init_actions() override;
			void texcoords(float x0, float y0, float x1, float y1);
			void size(float w, float h);
			void offset(float x, float y);
		};

		std::uint32_t code = 0;
		/// Lower left (x0, y0) and upper right (x1, y1) of the image in the atlas.
		Vector4 texcoords = Vector4(0, 0, 1, 1);
		Vector2 size = Vector2(1, 1);
		/// The quad's lower left corner relative to the pen on the baseline.
		Vector2 offset;
		float advance = 1;

		Glyph() = default;
		explicit Glyph(std::uint32_t c): code(c) { }
	};

	class Loader: public DataFile::CollectionObjectLoader<Font>
	{
	public:
		Loader(Font&, DataFile::Collection*);
		Loader(Font& f, DataFile::Collection& c): Loader(f, &c) { }

	private:
		void init_actions() override;
		void texture_inline();
		void texture_ref(const std::string& name);
		void glyph(int code);
		void kerning(int first, int second, float distance);
		void ligature(int first, int second, int result);
	};

private:
	using CodePair = std::pair<std::uint32_t, std::uint32_t>;

	const Texture2D* texture = nullptr;
	float native_size = 1;
	float ascent = 1;
	float descent = 0;
	float cap_height = 1;
	float x_height = 0.5f;
	std::map<std::uint32_t, Glyph> glyphs;
	std::map<CodePair, float> kerning;
	std::map<CodePair, std::uint32_t> ligatures;

	/// A glyph of a low code, copied out of the map so that strings find it without a search.
	struct DirectGlyph
	{
		Glyph glyph;
		bool present = false;
		/// Some kerning pair starts with this code.
		bool kerned = false;
	};
	static const std::uint32_t DIRECT_CODES = 256;
	/// Indexed by code; as long as the highest low code with a glyph or a kerning pair.
	std::vector<DirectGlyph> direct;

public:
	void set_texture(const Texture2D* t) { texture = t; }
	/// std::logic_error "No texture" when none is set.
	const Texture2D& get_texture() const;

	float get_native_size() const { return native_size; }
	float get_ascent() const { return ascent; }
	float get_descent() const { return descent; }
	float get_cap_height() const { return cap_height; }
	float get_x_height() const { return x_height; }

	/// key_error naming the code when the font already has it.
	void add_glyph(const Glyph&);
	/// The glyph of the code, or null.
	const Glyph* find_glyph(std::uint32_t code) const;
	void set_kerning(std::uint32_t first, std::uint32_t second, float distance);
	void set_ligature(std::uint32_t first, std::uint32_t second, std::uint32_t result);
	/// The glyph code that replaces the pair, 0 when none does.
	std::uint32_t get_ligature(std::uint32_t first, std::uint32_t second) const;
	/// The glyph's advance plus the pair's kerning when next is not 0; 0 without the glyph.
	float get_glyph_advance(std::uint32_t code, std::uint32_t next) const;

private:
	float get_glyph_advance(const Glyph&, std::uint32_t next) const;
	/// Adds the glyph unless its code has one; false then.
	bool insert_glyph(const Glyph&);
	DirectGlyph& direct_entry(std::uint32_t code);
	/// find_glyph through the low codes' table; the pointer lasts until the next glyph is added.
	const Glyph* quick_glyph(std::uint32_t code) const;

public:
	/// Sum of advances and kerning, with no ligatures; unknown characters count 0.
	float get_string_width(const std::string&, StringCodec::Codec::Decoder&) const;
	/// One quad per glyph along the builder's x axis; the builder's matrix is restored after.
	void build_string(const std::string&, StringCodec::Codec::Decoder&, PrimitiveBuilder&) const;
	/// The glyph's quad as a triangle strip at the builder's current matrix.
	void create_glyph_quad(const Glyph&, PrimitiveBuilder&) const;
};

} // namespace GL
} // namespace Qor

#endif
