/*
 * Converts between code points and two-byte ku-ten pairs. Decoding indexes the grid directly,
 * while encoding does a binary search in a reverse index built from that same grid on first use. A
 * change to the grid therefore reaches both directions.
 */
#include <algorithm>
#include <vector>
#include "core/stringcodec/detail/jis_x0208_table.h"
#include "core/stringcodec/jis_x0208.h"

namespace Qor {
namespace StringCodec {

namespace Internal {

namespace {

// An entry of the reverse index, ordered by code alone, so a search key can carry a dummy cell.
struct CodeCell
{
	std::uint16_t code;
	std::uint16_t cell;  // (ku-1)*94 + ten-1

	bool operator<(const CodeCell& other) const { return code<other.code; }
};

/// The filled cells sorted by code point, built once from the grid.
const std::vector<CodeCell>& cells_by_code()
{
	// A function-local static is initialized once, even when several threads arrive together.
	static const std::vector<CodeCell> cells = []{
		std::vector<CodeCell> result;
		for(std::uint16_t i=0; i<94*94; ++i)
			if(jis_x0208_grid[i])
				result.push_back({ jis_x0208_grid[i], i });
		std::sort(result.begin(), result.end());
		return result;
	}();
	return cells;
}

} // namespace

bool find_jis_x0208(unichar ch, char& first, char& second)
{
	// Zero marks empty cells, and the cast below would cut larger values: 0x13000 would be looked
	// up as 0x3000.
	if(ch<=0 || ch>0xFFFF)
		return false;
	const std::vector<CodeCell>& cells = cells_by_code();
	CodeCell key = { static_cast<std::uint16_t>(ch), 0 };
	auto i = std::lower_bound(cells.begin(), cells.end(), key);
	if(i==cells.end() || i->code!=ch)
		return false;
	// Cell 8 gives 0x21 0x29, which is ku 1 ten 9; cell 94 gives 0x22 0x21, the start of ku 2.
	first = static_cast<char>(0x21+i->cell/94);
	second = static_cast<char>(0x21+i->cell%94);
	return true;
}

} // namespace Internal

template<>
void StatelessCodec<JisX0208>::Encoder::encode_char(unichar ch, std::string& out)
{
	char first, second;
	if(Internal::find_jis_x0208(ch, first, second))
	{
		out += first;
		out += second;
	}
	else
		error(ch, out, "JIS X 0208");
}

template<>
void StatelessCodec<JisX0208>::Encoder::transliterate(unichar, std::string& out)
{
	// The full-width question mark, ku 1 ten 9.
	out += "!)";
}

template<>
unichar StatelessCodec<JisX0208>::Decoder::decode_char(const std::string& bytes, std::string::const_iterator& i)
{
	if(i==bytes.end())
		return -1;
	auto begin = i;
	if(bytes.end()-i<2)
	{
		++i;
		return error(begin, i, "incomplete JIS X 0208 character");
	}
	int ku = static_cast<unsigned char>(*i++)-0x20;
	int ten = static_cast<unsigned char>(*i++)-0x20;
	// This check keeps the grid index within 0 to 8835. Both bytes are consumed by now.
	if(ku<1 || ku>94 || ten<1 || ten>94)
		return error(begin, i, "invalid JIS X 0208 ku-ten");
	unichar code = Internal::jis_x0208_grid[(ku-1)*94+ten-1];
	if(!code)
		return error(begin, i, "undefined JIS X 0208 character");
	return code;
}

} // namespace StringCodec
} // namespace Qor
