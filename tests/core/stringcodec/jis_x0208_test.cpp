#include <sstream>
#include <vector>
#include <gtest/gtest.h>
#include "core/stringcodec/jis_x0208.h"
#include "tests/core/stringcodec/test_support.h"

using namespace Qor::StringCodec;
using Qor::Test::from_hex;
using Qor::Test::to_hex;

namespace {

// python3's euc_jp gives cell (ku, ten) at the bytes ku+0xA0, ten+0xA0; we keep U+005C at ku 1 ten 32.
TEST(JisX0208, AgreesWithPythonOnEveryCell)
{
	const std::string program =
		"for ku in range(1, 95):\n"
		"    for ten in range(1, 95):\n"
		"        try: c = ord(bytes([ku + 0xA0, ten + 0xA0]).decode('euc_jp'))\n"
		"        except UnicodeDecodeError: c = 0\n"
		"        print(c)\n";
	std::istringstream cells(Qor::Test::run_python(program, ""));
	// IGNORE yields -1 or no output instead of throwing, so the loop can run across undefined
	// cells.
	JisX0208::Decoder dec(IGNORE);
	JisX0208::Encoder enc(IGNORE);
	unsigned defined = 0;
	for(unsigned ku=1; ku<=94; ++ku)
		for(unsigned ten=1; ten<=94; ++ten)
		{
			unichar expected;
			ASSERT_TRUE(cells>>expected);
			if(ku==1 && ten==32)
			{
				EXPECT_EQ(expected, 0xFF3C);
				expected = 0x5C;
			}
			// The bytes are ku and ten plus 0x20: ku 16, ten 1 gives 30 21, which is U+4E9C.
			const std::string bytes = { static_cast<char>(ku+0x20), static_cast<char>(ten+0x20) };
			auto i = bytes.cbegin();
			EXPECT_EQ(dec.decode_char(bytes, i), expected ? expected : -1) << ku << ' ' << ten;
			// Both bytes are consumed even when the cell is undefined.
			EXPECT_TRUE(i==bytes.cend());
			if(expected)
			{
				std::string out;
				enc.encode_char(expected, out);
				EXPECT_EQ(out, bytes) << ku << ' ' << ten;
				++defined;
			}
		}
	// The fixed total catches a run in which too few cells were compared.
	EXPECT_EQ(defined, 6879U);

	// Nothing outside the grid encodes.
	std::string out;
	// 0x14E9C has the low 16 bits of the defined U+4E9C, so an encoder that cut the code to 16
	// bits would write something here.
	for(unichar ch: { 0, 0x41, 0xFF3C, 0xFFFF, 0x10000, 0x14E9C, -1 })
		enc.encode_char(ch, out);
	EXPECT_EQ(out, "");
}

TEST(JisX0208, Errors)
{
	struct Row { const char* bytes; const char* message; ustring transliterated; };
	// "Invalid" means ku or ten lies outside 1 to 94, as in 21 7F where ten is 95; "undefined"
	// means the cell is in range but empty. A bad pair becomes a single U+FFFD.
	const Row rows[] = {
		{ "30 21", "", { 0x4E9C } },
		{ "74 26", "", { 0x7199 } },
		{ "30", "30 (incomplete JIS X 0208 character)", { 0xFFFD } },
		{ "21 7F", "21 7F (invalid JIS X 0208 ku-ten)", { 0xFFFD } },
		{ "20 21 30 21", "20 21 (invalid JIS X 0208 ku-ten)", { 0xFFFD, 0x4E9C } },
		{ "A1 A1", "A1 A1 (invalid JIS X 0208 ku-ten)", { 0xFFFD } },
		{ "28 41", "28 41 (undefined JIS X 0208 character)", { 0xFFFD } },
		{ "2D 21", "2D 21 (undefined JIS X 0208 character)", { 0xFFFD } },
	};
	for(const Row& r: rows)
	{
		const std::string bytes = from_hex(r.bytes);
		EXPECT_EQ(JisX0208::Decoder(TRANSLITERATE).decode(bytes), r.transliterated) << r.bytes;
		JisX0208::Decoder dec;
		EXPECT_EQ(Qor::Test::decode_error(dec, bytes), r.message);
	}

	std::string out;
	JisX0208::Encoder(TRANSLITERATE).encode_char('A', out);
	// These are bytes 21 29, ku 1 ten 9, the full-width question mark: a plain '?' has no cell in
	// this set.
	EXPECT_EQ(out, "!)");
	JisX0208::Encoder enc;
	EXPECT_EQ(Qor::Test::encode_error(enc, ustring(1, 'A')), "U+0041 (JIS X 0208)");
	EXPECT_STREQ(JisX0208().get_name(), "JIS X 0208");
}

} // namespace
