/*
 * Covers UTF-16 with a detected or a fixed byte order. Order 0 lets the decoder read the mark,
 * while 1 and 2 fix big and little endian. The tests follow the state the coders keep: the encoder
 * writes its mark once and the decoder remembers the order it found, and reset undoes neither.
 * Error rows check where decoding resumes after a broken pair. Finally python3 serves as the
 * reference for a wide range of characters and for random bytes.
 */
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <gtest/gtest.h>
#include "core/format.h"
#include "core/stringcodec/utf16.h"
#include "tests/core/stringcodec/test_support.h"

using namespace Qor::StringCodec;
using Qor::Test::from_hex;
using Qor::Test::to_hex;

namespace {

TEST(Utf16, Names)
{
	EXPECT_STREQ(Utf16().get_name(), "UTF-16");
	EXPECT_STREQ(Utf16(DEFAULT, 1).get_name(), "UTF-16-BE");
	EXPECT_STREQ(Utf16(DEFAULT, 2).get_name(), "UTF-16-LE");
	EXPECT_THROW(Utf16(DEFAULT, 3), std::invalid_argument);
	EXPECT_THROW(Utf16::Decoder(DEFAULT, -1), std::invalid_argument);
}

TEST(Utf16, EncoderWritesOneMark)
{
	struct Row { int order; ustring text; const char* bytes; };
	// U+1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, give D83D and its lower ten,
	// 0x200, give DE00. Order 0 writes big endian, and an empty text gets no mark at all.
	const Row rows[] = {
		{ 0, { 'A' }, "FE FF 00 41" },
		{ 1, { 'A', 0x1F600 }, "FE FF 00 41 D8 3D DE 00" },
		{ 2, { 'A', 0x1F600 }, "FF FE 41 00 3D D8 00 DE" },
		{ 2, { 0x10000, 0x10FFFD }, "FF FE 00 D8 00 DC FF DB FD DF" },
		{ 1, { }, "" },
	};
	for(const Row& r: rows)
	{
		std::unique_ptr<Codec::Encoder> enc(Utf16(DEFAULT, r.order).create_encoder());
		EXPECT_EQ(to_hex(enc->encode(r.text)), r.bytes);
	}

	// reset does not bring the mark back.
	Utf16::Encoder enc(THROW, 2);
	std::string out;
	enc.encode_char('A', out);
	enc.reset();
	enc.encode_char(0x1F600, out);
	EXPECT_EQ(to_hex(out), "FF FE 41 00 3D D8 00 DE");
}

TEST(Utf16, EncoderErrors)
{
	// The mark comes first even when the first character is a stand-in, so the byte order is known.
	struct Row { int order; ErrorMode mode; ustring text; const char* bytes; };
	// U+FFFD replaces a lone surrogate or a noncharacter and follows the chosen byte order, so
	// little endian gives FD FF. IGNORE leaves the character out.
	const Row rows[] = {
		{ 2, TRANSLITERATE, { 0xD800, 'A' }, "FF FE FD FF 41 00" },
		{ 1, TRANSLITERATE, { 'A', 0xFFFF }, "FE FF 00 41 FF FD" },
		{ 2, IGNORE, { 0xDC00, 0x110000, 'A' }, "FF FE 41 00" },
	};
	for(const Row& r: rows)
		EXPECT_EQ(to_hex(Utf16::Encoder(r.mode, r.order).encode(r.text)), r.bytes);
	EXPECT_EQ(Utf16::Decoder().decode(Utf16::Encoder(TRANSLITERATE, 2).encode(ustring{ 0xD800, 'A' })),
		(ustring{ 0xFFFD, 'A' }));
	Utf16::Encoder enc(THROW, 2);
	EXPECT_EQ(Qor::Test::encode_error(enc, ustring(1, 0xFFFE)), "U+FFFE (UTF-16-LE)");
}

TEST(Utf16, Decoder)
{
	struct Row { int order; const char* bytes; ustring text; };
	// With order 0 a mark is taken only at the start: in "00 41 FF FE" the order is already big
	// endian and FFFE is an ordinary unit. With a fixed order even a leading mark is decoded as
	// U+FEFF. The decoder lets noncharacters through, although the encoder refuses them.
	const Row rows[] = {
		{ 0, "FF FE 41 00", { 'A' } },
		{ 0, "FE FF 00 41", { 'A' } },
		{ 0, "00 41 FF FE", { 'A', 0xFFFE } },
		{ 0, "FF FE", { } },
		{ 0, "FF FE 3D D8 00 DE", { 0x1F600 } },
		{ 2, "FF FE 41 00", { 0xFEFF, 'A' } },
		{ 1, "FF FF D8 00 DC 00 DB FF DF FF", { 0xFFFF, 0x10000, 0x10FFFF } },
	};
	for(const Row& r: rows)
	{
		std::unique_ptr<Codec::Decoder> dec(Utf16(THROW, r.order).create_decoder());
		EXPECT_EQ(dec->decode(from_hex(r.bytes)), r.text) << r.bytes;
	}
	// The byte order stays once known.
	Utf16::Decoder dec;
	EXPECT_EQ(dec.decode(from_hex("FF FE 41 00")), ustring(1, 'A'));
	dec.reset();
	// Had reset returned to the default big endian, these bytes would read as U+4200.
	EXPECT_EQ(dec.decode(from_hex("42 00")), ustring(1, 'B'));
	EXPECT_TRUE(Utf16().detect(from_hex("FE FF")));
}

TEST(Utf16, DecoderErrors)
{
	struct Row { const char* bytes; const char* message; ustring transliterated; };
	// After a lone lead surrogate, decoding resumes right behind its two bytes, so in "D8 00 D8 00
	// DC 00" the second lead still forms U+10000 with its trail. "D8 00 DC" holds two errors, the
	// lead and then the single byte left over.
	const Row rows[] = {
		{ "D8 00 00 41", "D8 00 (incomplete UTF-16 surrogate pair)", { 0xFFFD, 'A' } },
		{ "D8 00", "D8 00 (incomplete UTF-16 surrogate pair)", { 0xFFFD } },
		{ "D8 00 DC", "D8 00 (incomplete UTF-16 surrogate pair)", { 0xFFFD, 0xFFFD } },
		{ "D8 00 D8 00 DC 00", "D8 00 (incomplete UTF-16 surrogate pair)", { 0xFFFD, 0x10000 } },
		{ "DC 00 00 41", "DC 00 (stray UTF-16 trail surrogate)", { 0xFFFD, 'A' } },
		{ "00 41 00", "00 (incomplete UTF-16 character)", { 'A', 0xFFFD } },
		{ "FF FE 41", "41 (incomplete UTF-16 character)", { 0xFFFD } },
	};
	for(const Row& r: rows)
	{
		const std::string bytes = from_hex(r.bytes);
		EXPECT_EQ(Utf16::Decoder(TRANSLITERATE).decode(bytes), r.transliterated) << r.bytes;
		Utf16::Decoder dec;
		EXPECT_EQ(Qor::Test::decode_error(dec, bytes), r.message);
	}
}

// python3's utf-16-be and utf-16-le: our encoders add only the mark; our decoders accept and reject alike.
TEST(Utf16, AgreesWithPython)
{
	ustring text;
	// Takes the whole first plane and then each 89th code point, leaving out surrogates and the
	// last two codes of each plane, which the encoder refuses.
	for(unichar ch=0; ch<0x110000; ch+=(ch<0x10000 ? 1 : 89))
		if((ch<0xD800 || ch>0xDFFF) && (ch&0xFFFE)!=0xFFFE)
			text += ch;
	std::string codes;
	for(unichar ch: text)
		codes += Qor::format("%x\n", ch);
	for(int order: { 1, 2 })
	{
		const char* name = (order==1 ? "utf-16-be" : "utf-16-le");
		std::string expected = Qor::Test::run_python(Qor::format(
			"import sys\n"
			"sys.stdout.buffer.write(b''.join(chr(int(l, 16)).encode('%s') for l in sys.stdin))\n", name), codes);
		std::string ours = Utf16::Encoder(THROW, order).encode(text);
		ASSERT_GE(ours.size(), 2U);
		// Python writes no mark for these names, so our first two bytes are cut off. EXPECT_TRUE
		// avoids printing both long strings on failure.
		EXPECT_TRUE(ours.substr(2)==expected) << name;
	}

	std::mt19937 rng(16);
	// The bytes are the limits of the lead (D8 to DB) and trail (DC to DF) ranges, the two bytes
	// of the mark and some plain values, so random strings often form whole or broken pairs.
	const unsigned char alphabet[] = { 0x00, 0x41, 0xD8, 0xDB, 0xDC, 0xDF, 0xFE, 0xFF };
	std::vector<std::string> inputs;
	std::string input;
	for(unsigned n=0; n<5000; ++n)
	{
		std::string s;
		for(unsigned len=rng()%9; len>0; --len)
			s += static_cast<char>(alphabet[rng()%sizeof(alphabet)]);
		inputs.push_back(s);
		input += to_hex(s)+"\n";
	}
	for(int order: { 1, 2 })
	{
		const char* name = (order==1 ? "utf-16-be" : "utf-16-le");
		std::istringstream results(Qor::Test::run_python(Qor::Test::python_decode_lines(name), input));
		for(const std::string& s: inputs)
		{
			std::string line;
			ASSERT_TRUE(std::getline(results, line));
			// A new decoder for each input keeps one string from affecting the next.
			Utf16::Decoder dec(THROW, order);
			EXPECT_EQ(Qor::Test::decode_summary(dec, s), line) << name << ' ' << to_hex(s);
		}
	}
}

} // namespace
