/*
 * Builds and alters 16-bit attribute codes, converts them to and from text, and measures the
 * vertex formats made of them. Reading text tries the rows of semantic_names, takes the component
 * count and then applies each suffix through make_indexed_attribute or make_typed_attribute, which
 * hold the rules on what may be combined. Writing composes a name from the same tables and parses
 * it again as a check, so both directions depend on those tables agreeing. The comma operators use
 * the same two functions to change the last attribute of a copied format.
 */
#include "gl/vertex_format.h"
#include <stdexcept>
#include <string>
#include "core/format.h"
#include "core/string_utils.h"

namespace Qor {
namespace GL {

namespace {

const unsigned TEXCOORD_SEMANTIC = 6;
const unsigned GENERIC_SEMANTIC = 10;
const unsigned RAW_SEMANTIC = 63;
// Component size, signed and float bits together; the integer flag, bit 3, lies outside the mask.
const unsigned TYPE_BITS = 0x1F0;

struct SemanticName
{
	const char* name;
	unsigned min_count;
	unsigned max_count;
	VertexAttribute base;
	unsigned max_index;  // indices run 0 to max_index-1 past the base semantic
};

// Tried in this order; the first name that accepts a text reads it.
const SemanticName semantic_names[] =
{
	{ "VERTEX", 2, 4, VERTEX2, 1 },
	{ "COLOR", 3, 4, COLOR3, 1 },
	{ "NORMAL", 3, 3, NORMAL3, 1 },
	{ "TANGENT", 3, 3, TANGENT3, 1 },
	{ "GROUP", 1, 4, GROUP1, 1 },
	{ "WEIGHT", 1, 4, WEIGHT1, 1 },
	{ "TEXCOORD", 1, 4, TEXCOORD1, 4 },
	{ "GENERIC", 1, 4, GENERIC1, PADDING_SEMANTIC-GENERIC_SEMANTIC },
	{ "PADDING", 1, 4, PADDING1, 1 }
};

struct TypeWord
{
	const char* word;
	DataType type;
};

// A type suffix may be any leading part of a word; the first word that fits wins.
const TypeWord type_words[] =
{
	{ "UBYTE", UNSIGNED_BYTE },
	{ "BYTE", BYTE },
	{ "USHORT", UNSIGNED_SHORT },
	{ "SHORT", SHORT },
	{ "UINT", UNSIGNED_INT },
	{ "INT", INT },
	{ "FLOAT", FLOAT }
};

// A suffix made of digits alone is an index, anything else a type word. Table order settles short
// forms: "U" fits UBYTE first, while "US" gets past it to USHORT.
bool read_suffix(const std::string& token, VertexAttribute& a)
{
	if(token.empty())
		return false;
	if(token.find_first_not_of("0123456789")==std::string::npos)
	{
		unsigned n = 0;
		for(char c: token)
		{
			n = n*10+(c-'0');
			if(n>=1000)  // far beyond any index; stop before the number wraps
				return false;
		}
		a = make_indexed_attribute(a, n);
		return true;
	}
	for(const TypeWord& w: type_words)
		if(std::string(w.word).compare(0, token.size(), token)==0)
		{
			a = make_typed_attribute(a, w.type);
			return true;
		}
	return false;
}

// Leaves result untouched on failure, so the caller can go on to the next name with the same
// variable.
bool read_attribute(const std::string& text, const SemanticName& sn, VertexAttribute& result)
{
	std::string::size_type len = std::char_traits<char>::length(sn.name);
	if(text.compare(0, len, sn.name)!=0)
		return false;

	std::string::size_type pos = len;
	bool integer = false;
	if(text.compare(pos, 2, "_I")==0)
	{
		integer = true;
		pos += 2;
	}
	if(pos>=text.size() || text[pos]<'0' || text[pos]>'9')
		return false;
	unsigned count = text[pos++]-'0';
	if(count<sn.min_count || count>sn.max_count)
		return false;

	// Codes of one semantic differ by their count in the low bits, so COLOR4 is 0x05C3+4-3 =
	// 0x05C4.
	VertexAttribute a = static_cast<VertexAttribute>(sn.base+count-sn.min_count);
	if(integer)
		a = static_cast<VertexAttribute>(a|8);

	// An index or type that the attribute can't take, as in "COLOR3_1", raises invalid_argument or
	// out_of_range. Both are logic_errors, and here they only mean that the text doesn't parse.
	try
	{
		while(pos<text.size())
		{
			if(text[pos]!='_')
				return false;
			// Each pass starts on an underscore and takes the text up to the next one. A trailing
			// underscore gives an empty suffix, which read_suffix refuses.
			std::string::size_type end = text.find('_', pos+1);
			if(end==std::string::npos)
				end = text.size();
			if(!read_suffix(text.substr(pos+1, end-pos-1), a))
				return false;
			pos = end;
		}
	}
	catch(const std::logic_error&)
	{
		return false;
	}

	result = a;
	return true;
}

bool parse_attribute(const std::string& text, VertexAttribute& result)
{
	for(const SemanticName& sn: semantic_names)
		if(read_attribute(text, sn, result))
			return true;
	return false;
}

std::string type_suffix(DataType type)
{
	for(const TypeWord& w: type_words)
		if(w.type==type)
			return w.word;
	return std::string();
}

// Leaves out whatever the row's base already implies: GROUP gets no "_I", and a type equal to the
// base's gets no suffix. Semantic 7 falls in the TEXCOORD row, 6 to 9, and is written with "_1".
// Semantic 63 is in no row and gives an empty string.
std::string compose_name(VertexAttribute a)
{
	unsigned semantic = get_attribute_semantic(a);
	for(const SemanticName& sn: semantic_names)
	{
		unsigned base_semantic = get_attribute_semantic(sn.base);
		if(semantic<base_semantic || semantic>=base_semantic+sn.max_index)
			continue;

		std::string text = sn.name;
		if(is_integer_attribute(a) && !is_integer_attribute(sn.base))
			text += "_I";
		text += static_cast<char>('0'+get_attribute_component_count(a));
		if(semantic!=base_semantic)
			text += format("_%d", semantic-base_semantic);
		DataType type = get_attribute_component_type(a);
		if(type!=get_attribute_component_type(sn.base))
			text += "_"+type_suffix(type);
		return text;
	}
	return std::string();
}

} // namespace

VertexAttribute make_typed_attribute(VertexAttribute a, DataType type)
{
	const unsigned size = get_type_size(type);
	// Only scalars fit, and only of sizes the size field can hold.
	if((type&0x7F000) || (size!=1 && size!=2 && size!=4))
		throw std::invalid_argument("make_typed_attribute");
	if(is_integer_attribute(a) && is_float(type))
		throw std::invalid_argument("make_typed_attribute");

	// The old type is cleared before the new one goes in, while semantic, count and integer flag
	// stay. COLOR4 as UNSIGNED_BYTE goes from 0x05C4 to 0x0404 and then, with size 1, to 0x0414.
	unsigned code = (a&~TYPE_BITS)|(size<<4);
	if(is_signed(type))
		code |= 0x80;
	if(is_float(type))
		code |= 0x100;
	return static_cast<VertexAttribute>(code);
}

VertexAttribute make_indexed_attribute(VertexAttribute a, unsigned n)
{
	// Semantic 62 is padding, so no index may reach it.
	unsigned semantic = get_attribute_semantic(a);
	unsigned limit;
	if(semantic==TEXCOORD_SEMANTIC)
		limit = 4;
	else if(semantic==GENERIC_SEMANTIC)
		limit = PADDING_SEMANTIC-GENERIC_SEMANTIC;
	else if(semantic==RAW_SEMANTIC)
		limit = PADDING_SEMANTIC;
	else
		throw std::invalid_argument("make_indexed_attribute");
	if(n>=limit)
		throw std::out_of_range("make_indexed_attribute");

	// The index is added to the base semantic, except for the raw attribute, where it replaces it.
	// TEXCOORD2 with index 1 keeps its low ten bits, 0x1C2, and gets semantic 7, giving 0x1DC2.
	unsigned new_semantic = (semantic==RAW_SEMANTIC ? n : semantic+n);
	return static_cast<VertexAttribute>((a&0x3FF)|(new_semantic<<10));
}

void operator>>(const ConversionBuffer& buf, VertexAttribute& a)
{
	const std::string& text = buf.get();
	if(!parse_attribute(text, a))
		throw lexical_error(format("conversion of '%s' to VertexAttribute", shorten_word(text)));
}

void operator<<(ConversionBuffer& buf, VertexAttribute a)
{
	// Not every code has a name (a 3-byte component, a GROUP without the integer
	// flag); a composed name is kept only when it reads back as the same code.
	std::string text = compose_name(a);
	// Set only by a successful parse, so the comparison has to come last in the condition.
	VertexAttribute check;
	if(text.empty() || !parse_attribute(text, check) || check!=a)
		text = format("VertexAttribute(%#x)", static_cast<unsigned>(a));
	buf.set_result(text);
}

unsigned VertexFormat::stride() const
{
	unsigned s = 0;
	for(VertexAttribute a: *this)
		s += get_attribute_size(a);
	return s;
}

// For VERTEX3, NORMAL3 and a COLOR4 of unsigned bytes the offsets are 0, 12 and 24. Asking for
// VERTEX2 there gives 0, because a shorter attribute can be read from a longer one. The first
// attribute with the semantic decides; a mismatch ends the search even if a later one would fit.
int VertexFormat::offset(VertexAttribute a) const
{
	const unsigned semantic = get_attribute_semantic(a);
	unsigned pos = 0;
	for(VertexAttribute b: *this)
	{
		if(get_attribute_semantic(b)==semantic)
		{
			if((b&TYPE_BITS)!=(a&TYPE_BITS) || get_attribute_component_count(b)<get_attribute_component_count(a))
				return -1;
			return pos;
		}
		pos += get_attribute_size(b);
	}
	return -1;
}

VertexFormat operator,(const VertexFormat& f, VertexAttribute a)
{
	return VertexFormat::pushed(f, a, "VertexFormat::operator,");
}

VertexFormat operator,(const VertexFormat& f, DataType type)
{
	auto retype = [type](VertexAttribute a){ return make_typed_attribute(a, type); };
	return VertexFormat::with_last(f, retype, "VertexFormat::operator,");
}

VertexFormat operator,(const VertexFormat& f, unsigned n)
{
	auto index = [n](VertexAttribute a){ return make_indexed_attribute(a, n); };
	return VertexFormat::with_last(f, index, "VertexFormat::operator,");
}

} // namespace GL
} // namespace Qor
