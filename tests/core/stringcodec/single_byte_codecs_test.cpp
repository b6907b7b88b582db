#include <memory>
#include <sstream>
#include <vector>
#include <gtest/gtest.h>
#include "core/format.h"
#include "core/stringcodec/ascii.h"
#include "core/stringcodec/iso646_fi.h"
#include "core/stringcodec/iso88591.h"
#include "core/stringcodec/iso885915.h"
#include "core/stringcodec/jis_x0201.h"
#include "core/stringcodec/windows1252.h"
#include "tests/core/stringcodec/test_support.h"

using namespace Qor::StringCodec;
using Qor::Test::from_hex;
using Qor::Test::to_hex;

namespace {

// Highest code point in the encoder tables. It takes in U+20AC and U+203E but not the half-width
// katakana from U+FF61, which the JIS X 0201 test encodes separately.
const unichar last_code = 0x2FFF;

/// For each byte: its code point, or -1 when the decoder rejects it.
std::vector<unichar> decode_each_byte(const Codec& codec)
{
	std::unique_ptr<Codec::Decoder> dec(codec.create_decoder(IGNORE));
	std::vector<unichar> result;
	for(unsigned b=0; b<256; ++b)
	{
		const std::string bytes(1, static_cast<char>(b));
		auto i = bytes.cbegin();
		result.push_back(dec->decode_char(bytes, i));
		// A rejected byte must be consumed too, or a caller decoding a longer text would not
		// advance.
		EXPECT_TRUE(i==bytes.cend()) << codec.get_name() << ' ' << b;
	}
	return result;
}

/// For each code point up to last_code: its byte, or -1 when the encoder cannot represent it.
std::vector<int> encode_each_code(const Codec& codec)
{
	std::unique_ptr<Codec::Encoder> enc(codec.create_encoder(IGNORE));
	std::vector<int> result;
	for(unichar ch=0; ch<=last_code; ++ch)
	{
		std::string out;
		enc->encode_char(ch, out);
		EXPECT_LE(out.size(), 1U);
		// The cast keeps byte 0xFF at 255; as a signed char it could not be told from the -1 of a
		// refusal.
		result.push_back(out.empty() ? -1 : static_cast<unsigned char>(out[0]));
	}
	return result;
}

std::vector<int> read_numbers(const std::string& text)
{
	// Reading stops at the first token that is not a number, so callers check the size of the
	// result.
	std::istringstream in(text);
	std::vector<int> result;
	int n;
	while(in>>n)
		result.push_back(n);
	return result;
}

// Every byte and every code point up to U+2FFF against python3's codecs.
TEST(SingleByteCodecs, AgreeWithPython)
{
	// For each codec name the program prints one line: 256 decoded bytes, then 12288 encoded code
	// points (0 to 0x2FFF), with -1 for a refusal. That makes the 12544 numbers asserted below.
	const std::string program = Qor::format(
		"import sys\n"
		"def dec(b, name):\n"
		"    try: return ord(bytes([b]).decode(name))\n"
		"    except UnicodeDecodeError: return -1\n"
		"def enc(c, name):\n"
		"    try: return chr(c).encode(name)[0]\n"
		"    except UnicodeEncodeError: return -1\n"
		"for name in sys.stdin.read().split():\n"
		"    print(*[dec(b, name) for b in range(256)], *[enc(c, name) for c in range(%d)])\n", last_code+1);
	struct Row { const char* python; std::shared_ptr<Codec> codec; };
	const Row rows[] = {
		{ "ascii", std::make_shared<Ascii>() },
		{ "latin-1", std::make_shared<Iso88591>() },
		{ "iso8859_15", std::make_shared<Iso885915>() },
		{ "cp1252", std::make_shared<Windows1252>() },
	};
	// The names go out in row order, and the second loop relies on the answers coming back in that
	// order.
	std::string names;
	for(const Row& r: rows)
		names += std::string(r.python)+"\n";
	std::istringstream lines(Qor::Test::run_python(program, names));
	for(const Row& r: rows)
	{
		std::string line;
		ASSERT_TRUE(std::getline(lines, line));
		std::vector<int> expected = read_numbers(line);
		ASSERT_EQ(expected.size(), 256U+last_code+1) << r.python;
		std::vector<unichar> decoded = decode_each_byte(*r.codec);
		std::vector<int> encoded = encode_each_code(*r.codec);
		EXPECT_EQ(std::vector<int>(decoded.begin(), decoded.end()),
			std::vector<int>(expected.begin(), expected.begin()+256)) << r.python;
		EXPECT_EQ(encoded, std::vector<int>(expected.begin()+256, expected.end())) << r.python;
	}
}

/* glibc's ISO646-SE2 has the same nine letters, and besides them U+00A4 at 0x24 and U+00C9 at 0x40,
where our variant keeps '$' and '@'. */
bool iconv_only(unichar ch)
{
	return ch==0xA4 || ch==0xC9;
}

TEST(SingleByteCodecs, Iso646FiAgreesWithIconv)
{
	std::string seven_bit;
	for(unsigned b=0; b<0x80; ++b)
		seven_bit += static_cast<char>(b);
	// Only the lower half is converted, because iconv fails on a byte such as 0x80; the last check
	// of this block confirms that.
	std::string utf32 = Qor::Test::run_filter("iconv -f ISO646-SE2 -t UTF-32BE", seven_bit);
	ASSERT_EQ(utf32.size(), 4U*0x80);
	std::vector<unichar> decoded = decode_each_byte(Iso646Fi());
	for(unsigned b=0; b<0x80; ++b)
	{
		const unsigned char* p = reinterpret_cast<const unsigned char*>(utf32.data())+4*b;
		// Joins four big-endian bytes into a code point: 00 00 00 C4 becomes U+00C4.
		unichar expected = (p[0]<<24)|(p[1]<<16)|(p[2]<<8)|p[3];
		// Where iconv yields one of its two extra characters, our decoder must return the byte
		// itself: 0x24 stays '$' and 0x40 stays '@'.
		EXPECT_EQ(decoded[b], iconv_only(expected) ? b : expected) << b;
	}
	for(unsigned b=0x80; b<0x100; ++b)
		EXPECT_EQ(decoded[b], -1) << b;
	EXPECT_THROW(Qor::Test::run_filter("iconv -f ISO646-SE2 -t UTF-32BE 2>/dev/null", "\x80"), std::runtime_error);

	// One code point per line; iconv -c leaves a line empty when it cannot encode the character.
	std::string lines;
	// Each entry is the character followed by a newline, both in UTF-32BE. The newline character
	// itself is skipped, since it would add a line and shift all the later answers; the comparing
	// loop skips it too.
	for(unichar ch=0; ch<=last_code; ++ch)
		if(ch!='\n')
			lines += std::string{ '\0', static_cast<char>(ch>>16), static_cast<char>(ch>>8), static_cast<char>(ch), '\0', '\0', '\0', '\n' };
	// iconv may report failure after dropping characters, and run_filter throws on a nonzero
	// status, hence "|| true". The parentheses make the redirections apply to the whole command.
	std::istringstream encoded_lines(Qor::Test::run_filter("(iconv -c -f UTF-32BE -t ISO646-SE2 || true)", lines));
	std::vector<int> encoded = encode_each_code(Iso646Fi());
	for(unichar ch=0; ch<=last_code; ++ch)
	{
		if(ch=='\n')
			continue;
		std::string line;
		ASSERT_TRUE(std::getline(encoded_lines, line));
		int expected = (line.empty() || iconv_only(ch) ? -1 : static_cast<unsigned char>(line[0]));
		// iconv cannot encode '$' and '@' in its variant, so their expected bytes are given here
		// instead of taken from its output.
		EXPECT_EQ(encoded[ch], (ch=='$' || ch=='@') ? ch : expected) << std::hex << ch;
	}
}

TEST(SingleByteCodecs, JisX0201)
{
	std::vector<unichar> decoded = decode_each_byte(JisX0201());
	std::vector<int> encoded = encode_each_code(JisX0201());
	for(unsigned b=0; b<256; ++b)
	{
		// Bytes A1 to DF map to the half-width katakana by a fixed offset: 0xA1+0xFEC0 is 0xFF61
		// and 0xDF+0xFEC0 is 0xFF9F.
		unichar expected = (b==0x5C ? 0xA5 : b==0x7E ? 0x203E : b<0x80 ? b : b>=0xA1 && b<=0xDF ? b+0xFEC0 : -1);
		EXPECT_EQ(decoded[b], expected) << b;
		// The katakana lie above last_code, so using them as an index would run past the end of
		// the encoded table.
		if(expected>=0 && expected<=last_code)
		{
			EXPECT_EQ(encoded[expected], static_cast<int>(b)) << b;
		}
	}
	// Bytes 5C and 7E stand for the yen sign and overline, which leaves backslash and tilde
	// without a byte.
	EXPECT_EQ(encoded[0x5C], -1);
	EXPECT_EQ(encoded[0x7E], -1);
	std::string out;
	JisX0201::Encoder().encode_char(0xFF71, out);
	JisX0201::Encoder().encode_char(0xFF9F, out);
	EXPECT_EQ(to_hex(out), "B1 DF");
	// U+FF60 and U+FFA0 are the direct neighbours of the katakana range, so this catches a limit
	// that is off by one.
	EXPECT_THROW(JisX0201::Encoder().encode_char(0xFF60, out), invalid_character);
	EXPECT_THROW(JisX0201::Encoder().encode_char(0xFFA0, out), invalid_character);
}

TEST(SingleByteCodecs, Messages)
{
	struct Row { std::shared_ptr<Codec> codec; const char* name; const char* bytes; const char* message; unichar refused; const char* encode_error; };
	// A null bytes entry marks a codec that decodes all 256 bytes; the loop then skips the
	// decoding checks.
	const Row rows[] = {
		{ std::make_shared<Ascii>(), "ASCII", "80", "80 (undefined ASCII character)", 0x80, "U+0080 (ASCII)" },
		{ std::make_shared<Iso88591>(), "ISO-8859-1", nullptr, nullptr, 0x100, "U+0100 (ISO-8859-1)" },
		{ std::make_shared<Iso885915>(), "ISO-8859-15", nullptr, nullptr, 0xA4, "U+00A4 (ISO-8859-15)" },
		{ std::make_shared<Iso646Fi>(), "ISO-646-FI", "C4", "C4 (undefined ISO-646-FI character)", '[', "U+005B (ISO-646-FI)" },
		{ std::make_shared<Windows1252>(), "Windows-1252", "81", "81 (undefined Windows-1252 character)", 0x80, "U+0080 (Windows-1252)" },
		{ std::make_shared<JisX0201>(), "JIS X 0201", "E0", "E0 (undefined JIS X 0201 character)", '\\', "U+005C (JIS X 0201)" },
	};
	for(const Row& r: rows)
	{
		EXPECT_STREQ(r.codec->get_name(), r.name);
		std::unique_ptr<Codec::Encoder> enc(r.codec->create_encoder());
		EXPECT_EQ(Qor::Test::encode_error(*enc, ustring(1, r.refused)), r.encode_error);
		std::unique_ptr<Codec::Encoder> trans(r.codec->create_encoder(TRANSLITERATE));
		std::string out;
		// U+120AC shares its low 16 bits with the euro sign. A codec that has the euro and cut the
		// code short would write its byte instead of '?'.
		trans->encode_char(0x20AC+0x10000, out);
		EXPECT_EQ(out, "?") << r.name;
		if(!r.bytes)
			continue;
		std::unique_ptr<Codec::Decoder> dec(r.codec->create_decoder());
		EXPECT_EQ(Qor::Test::decode_error(*dec, from_hex(r.bytes)+"a"), r.message);
		std::unique_ptr<Codec::Decoder> trans_dec(r.codec->create_decoder(TRANSLITERATE));
		EXPECT_EQ(trans_dec->decode(from_hex(r.bytes)+"a"), (ustring{ 0xFFFD, 'a' })) << r.name;
		EXPECT_FALSE(r.codec->detect("a"+from_hex(r.bytes)));
	}
}

TEST(SingleByteCodecs, AsciiTransliteratesLatin1Letters)
{
	ustring latin1;
	for(unichar ch=0xC0; ch<=0xFF; ++ch)
		latin1 += ch;
	latin1 += { 0xBF, 0x100, 0x20AC };
	EXPECT_EQ(Ascii::Encoder(TRANSLITERATE).encode(latin1),
		"AAAAAAAECEEEEIIII" "DNOOOOOxOUUUUYTss" "aaaaaaaeceeeeiiii" "dnooooo/ouuuuyty" "???");
}

} // namespace
