#ifndef QOR_GL_VERTEX_FORMAT_H
#define QOR_GL_VERTEX_FORMAT_H

#include <cstdint>
#include "gl/data_type.h"
#include "gl/detail/small_list.h"

namespace Qor {

class ConversionBuffer;

namespace GL {

/**
One attribute of a vertex: component count (bits 0-2), integer flag (bit 3:
the shader reads integers rather than normalised values), component size in
bytes (bits 4-6), signed (bit 7), float (bit 8) and semantic (bits 10-15).
The semantic is also the attribute's location in the vertex shader.
*/
enum VertexAttribute: std::uint16_t
{
	VERTEX2 = 0x01C2,
	VERTEX3 = 0x01C3,
	VERTEX4 = 0x01C4,
	COLOR3 = 0x05C3,
	COLOR4 = 0x05C4,
	NORMAL3 = 0x09C3,
	TANGENT3 = 0x0DC3,
	GROUP1 = 0x10C9,
	GROUP2 = 0x10CA,
	GROUP3 = 0x10CB,
	GROUP4 = 0x10CC,
	WEIGHT1 = 0x15C1,
	WEIGHT2 = 0x15C2,
	WEIGHT3 = 0x15C3,
	WEIGHT4 = 0x15C4,
	TEXCOORD1 = 0x19C1,
	TEXCOORD2 = 0x19C2,
	TEXCOORD3 = 0x19C3,
	TEXCOORD4 = 0x19C4,
	GENERIC1 = 0x29C1,
	GENERIC2 = 0x29C2,
	GENERIC3 = 0x29C3,
	GENERIC4 = 0x29C4,
	PADDING1 = 0xF811,
	PADDING2 = 0xF812,
	PADDING3 = 0xF813,
	PADDING4 = 0xF814,
	/// Indexing it with n gives semantic n itself.
	RAW_ATTRIB4 = 0xFDC4
};

/// Semantic number of unused bytes, which are never fed to a shader.
constexpr unsigned PADDING_SEMANTIC = 62;

inline unsigned get_attribute_semantic(VertexAttribute a) { return a>>10; }
inline unsigned get_attribute_component_count(VertexAttribute a) { return a&7; }
inline unsigned get_attribute_component_size(VertexAttribute a) { return (a>>4)&7; }
/// Size, signed and float bits as a scalar DataType: FLOAT for 32-bit floats.
inline DataType get_attribute_component_type(VertexAttribute a)
{
	return static_cast<DataType>(((a>>4)&7)|((a&0x180)<<1));
}
inline unsigned get_attribute_size(VertexAttribute a)
{
	return get_attribute_component_count(a)*get_attribute_component_size(a);
}
inline bool is_integer_attribute(VertexAttribute a) { return a&8; }
inline bool is_padding(VertexAttribute a) { return get_attribute_semantic(a)==PADDING_SEMANTIC; }

/**
The attribute with components of a scalar type (1, 2 or 4 bytes).
std::invalid_argument "make_typed_attribute" for another type, or a float type
for an integer attribute.
*/
VertexAttribute make_typed_attribute(VertexAttribute a, DataType type);

/**
Texture coordinate set n (0-3), generic attribute n (0-51), or location n (0-61)
of RAW_ATTRIB4; std::out_of_range "make_indexed_attribute" beyond that, and
std::invalid_argument for any other, or an already indexed, attribute.
*/
VertexAttribute make_indexed_attribute(VertexAttribute a, unsigned n);

/// Names such as "VERTEX3", "COLOR4_UBYTE", "TEXCOORD2_1" and "GENERIC_I4_INT".
void operator>>(const ConversionBuffer& buf, VertexAttribute& a);
/// The shortest name that reads back as the attribute, or "VertexAttribute(0x...)".
void operator<<(ConversionBuffer& buf, VertexAttribute a);

/// The attributes of one vertex layout, packed in order without gaps.
class VertexFormat: public Internal::SmallList<VertexAttribute, 15>
{
public:
	static constexpr unsigned MAX_ATTRIBUTES = 15;

	VertexFormat() = default;
	VertexFormat(VertexAttribute a): SmallList(a) { }

	/// Bytes of one vertex.
	unsigned stride() const;

	/**
	Byte offset of the first attribute with a's semantic, when it has a's
	component type and at least a's components; -1 otherwise.
	*/
	int offset(VertexAttribute a) const;

	/// A copy with a appended; invalid_operation when 15 are there already.
	friend VertexFormat operator,(const VertexFormat& f, VertexAttribute a);
	/// A copy with the last attribute retyped.
	friend VertexFormat operator,(const VertexFormat& f, DataType type);
	/// A copy with the last attribute indexed.
	friend VertexFormat operator,(const VertexFormat& f, unsigned n);
};

// Declared here too, so that a format can start from a bare attribute: (VERTEX3, NORMAL3).
VertexFormat operator,(const VertexFormat& f, VertexAttribute a);
VertexFormat operator,(const VertexFormat& f, DataType type);
VertexFormat operator,(const VertexFormat& f, unsigned n);

} // namespace GL
} // namespace Qor

#endif
