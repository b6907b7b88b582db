/*
 * Checks UTF-8 encoding and decoding, first with fixed rows at the limits of each sequence length
 * and then against python3. The rows show what each error mode does with a refused character or a
 * malformed sequence, and where decoding goes on afterwards. For the comparison, generated inputs
 * go to a single python process as lines of hex, and its answers are matched with ours line by
 * line. The two differ on noncharacters, which our decoder refuses and python accepts.
 */
#include <random>
#include <sstream>
#include <gtest/gtest.h>
#include "core/format.h"
#include "core/stringcodec/utf8.h"
#include "tests/core/stringcodec/test_support.h"

using namespace Qor::StringCodec;
using Qor::Test::from_hex;
using Qor::Test::to_hex;

namespace {

TEST(Utf8, EncodesEachLength)
{
	struct Row { unichar ch; const char* bytes; };
	// The pairs 7F/80, 7FF/800 and FFFD/10000 sit on either side of a change in length. U+10FFFD
	// is the highest code accepted, since the two above it are noncharacters.
	const Row rows[] = {
		{ 0, "00" }, { 0x7F, "7F" }, { 0x80, "C2 80" }, { 0x7FF, "DF BF" }, { 0x800, "E0 A0 80" },
		{ 0x20AC, "E2 82 AC" }, { 0xFFFD, "EF BF BD" }, { 0x10000, "F0 90 80 80" },
		{ 0x1F600, "F0 9F 98 80" }, { 0x10FFFD, "F4 8F BF BD" },
	};
	for(const Row& r: rows)
	{
		std::string out;
		Utf8::Encoder().encode_char(r.ch, out);
		EXPECT_EQ(to_hex(out), r.bytes) << std::hex << r.ch;
	}
}

TEST(Utf8, EncoderRefusesByMode)
{
	// Covers both ends of the surrogate range, noncharacters from several planes, the first value
	// past the Unicode range and negative values, which must not slip through as small codes.
	const unichar refused[] = { 0xD800, 0xDFFF, 0xFFFE, 0xFFFF, 0x1FFFE, 0x10FFFF, 0x110000, -1, -0x7FFFFFFF };
	for(unichar ch: refused)
	{
		// The text already in the output shows that the encoder appends: IGNORE leaves "x" alone
		// and TRANSLITERATE adds EF BF BD behind it.
		std::string out = "x";
		Utf8::Encoder(IGNORE).encode_char(ch, out);
		EXPECT_EQ(out, "x");
		Utf8::Encoder(TRANSLITERATE).encode_char(ch, out);
		EXPECT_EQ(to_hex(out), "78 EF BF BD");
		EXPECT_THROW(Utf8::Encoder(THROW).encode_char(ch, out), invalid_character);
	}
	Utf8::Encoder enc;
	EXPECT_EQ(Qor::Test::encode_error(enc, ustring{ 'a', 0xD800 }), "U+D800 (UTF-8)");
}

// Each row: the input, the THROW message, and the results of TRANSLITERATE and IGNORE.
TEST(Utf8, DecoderRejectsByMode)
{
	struct Row { const char* bytes; const char* message; ustring transliterated; ustring ignored; };
	// An incomplete sequence ends before the first byte that does not continue it, and that byte
	// is decoded afresh: C3 28 gives U+FFFD and '('. A complete but refused sequence becomes one
	// U+FFFD. The overlong check comes down to the value: E0 9F BF is 0x7FF, which fits in two
	// bytes, and F8 87 BF BF BF is 0x1FFFFF, which fits in four, whereas F8 88 80 80 80 is
	// 0x200000, needs five and is therefore undefined instead.
	const Row rows[] = {
		{ "C3 28", "C3 (incomplete UTF-8 character)", { 0xFFFD, '(' }, { '(' } },
		{ "E2 82", "E2 82 (incomplete UTF-8 character)", { 0xFFFD }, { } },
		{ "F0 9F 41", "F0 9F (incomplete UTF-8 character)", { 0xFFFD, 'A' }, { 'A' } },
		{ "C3 C3 A4", "C3 (incomplete UTF-8 character)", { 0xFFFD, 0xE4 }, { 0xE4 } },
		{ "80 41", "80 (stray UTF-8 head byte)", { 0xFFFD, 'A' }, { 'A' } },
		{ "C0 80", "C0 80 (denormalized UTF-8 sequence)", { 0xFFFD }, { } },
		{ "C1 BF", "C1 BF (denormalized UTF-8 sequence)", { 0xFFFD }, { } },
		{ "E0 9F BF", "E0 9F BF (denormalized UTF-8 sequence)", { 0xFFFD }, { } },
		{ "F0 8F BF BF", "F0 8F BF BF (denormalized UTF-8 sequence)", { 0xFFFD }, { } },
		{ "F8 87 BF BF BF", "F8 87 BF BF BF (denormalized UTF-8 sequence)", { 0xFFFD }, { } },
		{ "ED A0 80", "ED A0 80 (undefined UTF-8 character)", { 0xFFFD }, { } },
		{ "EF BF BE", "EF BF BE (undefined UTF-8 character)", { 0xFFFD }, { } },
		{ "F4 8F BF BF", "F4 8F BF BF (undefined UTF-8 character)", { 0xFFFD }, { } },
		{ "F4 90 80 80", "F4 90 80 80 (undefined UTF-8 character)", { 0xFFFD }, { } },
		{ "F8 88 80 80 80", "F8 88 80 80 80 (undefined UTF-8 character)", { 0xFFFD }, { } },
		{ "FC 84 80 80 80 80", "FC 84 80 80 80 80 (undefined UTF-8 character)", { 0xFFFD }, { } },
		// The value needs 33 bits: a 32-bit accumulator would see 1 and call it overlong.
		{ "FE 84 80 80 80 80 81", "FE 84 80 80 80 80 81 (undefined UTF-8 character)", { 0xFFFD }, { } },
		{ "FF BF BF BF BF BF BF BF", "FF BF BF BF BF BF BF BF (denormalized UTF-8 sequence)", { 0xFFFD }, { } },
	};
	for(const Row& r: rows)
	{
		const std::string bytes = from_hex(r.bytes);
		Utf8::Decoder dec(THROW);
		EXPECT_EQ(Qor::Test::decode_error(dec, bytes), r.message);
		EXPECT_EQ(Utf8::Decoder(TRANSLITERATE).decode(bytes), r.transliterated) << r.bytes;
		EXPECT_EQ(Utf8::Decoder(IGNORE).decode(bytes), r.ignored) << r.bytes;
	}
}

TEST(Utf8, DecodeCharStepsOverEachCharacter)
{
	const std::string bytes = from_hex("41 C3 A4 E2 82 AC F0 9F 98 80");
	Utf8::Decoder dec;
	auto i = bytes.cbegin();
	// At the end of the text decode_char returns -1 and leaves the iterator where it is, so
	// calling it again is harmless.
	const unichar expected[] = { 'A', 0xE4, 0x20AC, 0x1F600, -1, -1 };
	const std::ptrdiff_t offsets[] = { 1, 3, 6, 10, 10, 10 };
	for(unsigned n=0; n<6; ++n)
	{
		EXPECT_EQ(dec.decode_char(bytes, i), expected[n]);
		EXPECT_EQ(i-bytes.cbegin(), offsets[n]);
	}
}

// Byte sequences of every length and lead byte, with continuation bytes at their limits.
std::vector<std::string> oracle_inputs()
{
	std::vector<std::string> inputs;
	// All 65536 two-byte strings, including pairs of ASCII characters and stray continuation
	// bytes.
	for(unsigned a=0; a<256; ++a)
		for(unsigned b=0; b<256; ++b)
			inputs.push_back({ char(a), char(b) });
	// Values on both sides of the limits that matter for continuation bytes: 7F/80 and BF/C0 bound
	// the whole range, while 8F/90 and 9F/A0 are the limits after certain lead bytes.
	const unsigned edges[] = { 0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF };
	for(unsigned a=0xE0; a<0x100; ++a)
		for(unsigned b=0x80; b<0xC0; ++b)
			for(unsigned c: edges)
			{
				inputs.push_back({ char(a), char(b), char(c) });
				if(a>=0xF0)
					for(unsigned d: edges)
						inputs.push_back({ char(a), char(b), char(c), char(d) });
			}
	// Random strings of up to eight bytes mix good and broken sequences in one text; the fixed
	// seed makes them the same on each run.
	std::mt19937 rng(140);
	const unsigned char alphabet[] = { 0x41, 0x80, 0x8F, 0x90, 0xA0, 0xBF, 0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xF8, 0xFC, 0xFE, 0xFF };
	for(unsigned n=0; n<20000; ++n)
	{
		std::string s;
		for(unsigned len=rng()%9; len>0; --len)
			s += static_cast<char>(alphabet[rng()%sizeof(alphabet)]);
		inputs.push_back(s);
	}
	return inputs;
}

// python3's strict utf-8 decoder accepts what we accept, apart from the noncharacters we refuse.
TEST(Utf8, DecoderAgreesWithPython)
{
	const std::vector<std::string> inputs = oracle_inputs();
	std::string input;
	for(const std::string& s: inputs)
		input += to_hex(s)+"\n";
	std::istringstream results(Qor::Test::run_python(Qor::Test::python_decode_lines("utf-8"), input));

	unsigned compared = 0;
	for(const std::string& s: inputs)
	{
		std::string line;
		ASSERT_TRUE(std::getline(results, line));
		Utf8::Decoder dec;
		std::string ours = Qor::Test::decode_summary(dec, s);
		bool noncharacter = false;
		if(line!="!")
		{
			// The closing dot is removed so that the last number parses cleanly.
			std::istringstream chars(line.substr(0, line.size()-1));
			unsigned ch;
			// The mask matches the last two codes of any plane, for example 0x1FFFE&0xFFFE is
			// 0xFFFE. One such character is enough to make our decoder throw for the whole input.
			while(chars>>std::hex>>ch)
				noncharacter = noncharacter || (ch&0xFFFE)==0xFFFE;
		}
		if(noncharacter)
			EXPECT_EQ(ours, "!") << to_hex(s);
		else
			EXPECT_EQ(ours, line) << to_hex(s);
		++compared;
	}
	EXPECT_EQ(compared, inputs.size());
}

TEST(Utf8, EncoderAgreesWithPython)
{
	ustring text;
	// The first plane is covered in full and the rest in steps of 97, without the surrogates and
	// noncharacters that a throwing encoder would stop at.
	for(unichar ch=0; ch<0x110000; ch+=(ch<0x10000 ? 1 : 97))
		if((ch<0xD800 || ch>0xDFFF) && (ch&0xFFFE)!=0xFFFE)
			text += ch;
	std::string input;
	for(unichar ch: text)
		input += Qor::format("%x\n", ch);
	const std::string program =
		"import sys\n"
		"sys.stdout.buffer.write(b''.join(chr(int(l, 16)).encode('utf-8') for l in sys.stdin))\n";
	// The whole text is encoded in one call and compared as a plain condition, which keeps a
	// failure from printing both long strings.
	EXPECT_TRUE(Utf8::Encoder().encode(text)==Qor::Test::run_python(program, input));
}

} // namespace
