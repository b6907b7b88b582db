/*
 * Pins down the stateful ISO-2022-JP codec, in which escape sequences select the set that later
 * bytes belong to. The first tests compare encoder and decoder with fixed byte rows, including how
 * the current set survives between calls and what sync and reset do to it. The last one sends
 * random texts through python3 in both directions. Its inputs and results travel as lines in the
 * same order as the list of texts, so both loops over that list must stay in step.
 */
#include <random>
#include <sstream>
#include <stdexcept>
#include <gtest/gtest.h>
#include "core/format.h"
#include "core/stringcodec/detail/jis_x0208_table.h"
#include "core/stringcodec/iso2022_jp.h"
#include "tests/core/stringcodec/test_support.h"

using namespace Qor::StringCodec;
using Qor::Test::from_hex;
using Qor::Test::to_hex;

namespace {

TEST(Iso2022Jp, EncoderSwitchesSets)
{
	struct Row { ustring text; const char* bytes; };
	// A switch is written only when the current set lacks the next character. In the third row 1B
	// 28 4A selects the set where 5C is the yen sign and 7E the overline; 'a' exists there too and
	// needs no switch, but the backslash does not, so 1B 28 42 comes before its 5C.
	const Row rows[] = {
		{ { 0x3042, 'a' }, "1B 24 42 24 22 1B 28 42 61" },
		{ { 'a', '\\', '~' }, "61 5C 7E" },
		{ { 0xA5, 'a', 0x203E, '\\' }, "1B 28 4A 5C 61 7E 1B 28 42 5C" },
		{ { 0x3042, 0xA5, 0x3042 }, "1B 24 42 24 22 1B 28 4A 5C 1B 24 42 24 22 1B 28 42" },
		{ { 0x3042, '\n' }, "1B 24 42 24 22 1B 28 42 0A" },
		{ { 0x4E9C, 0x7199 }, "1B 24 42 30 21 74 26 1B 28 42" },
	};
	for(const Row& r: rows)
		EXPECT_EQ(to_hex(Iso2022Jp::Encoder().encode(r.text)), r.bytes);

	// The virtual encode leaves the set as it is; sync and reset return to ASCII.
	Iso2022Jp::Encoder enc;
	std::string out;
	enc.encode(ustring{ 0x3042 }, out);
	EXPECT_EQ(to_hex(out), "1B 24 42 24 22");
	enc.sync(out);
	// The second sync adds nothing, because the set is already ASCII.
	enc.sync(out);
	EXPECT_EQ(to_hex(out), "1B 24 42 24 22 1B 28 42");
	out.clear();
	enc.encode_char(0x3042, out);
	// reset forgets the set without writing an escape sequence, so 61 directly follows 24 22.
	// Output that is to be continued needs sync instead.
	enc.reset();
	enc.encode_char('a', out);
	EXPECT_EQ(to_hex(out), "1B 24 42 24 22 61");

	EXPECT_THROW(enc.switch_mode(3, out), std::invalid_argument);
	EXPECT_THROW(enc.switch_mode(-1, out), std::invalid_argument);
}

TEST(Iso2022Jp, EncoderErrors)
{
	EXPECT_EQ(to_hex(Iso2022Jp::Encoder(TRANSLITERATE).encode(ustring{ 0x3042, 0x20AC, 0xA5, 0x20AC })),
		"1B 24 42 24 22 1B 28 42 3F 1B 28 4A 5C 3F 1B 28 42");
	EXPECT_EQ(to_hex(Iso2022Jp::Encoder(IGNORE).encode(ustring{ 0x3042, 0xFF3C, 'a' })), "1B 24 42 24 22 1B 28 42 61");
	Iso2022Jp::Encoder enc;
	EXPECT_EQ(Qor::Test::encode_error(enc, ustring{ 0xE9 }), "U+00E9 (ISO-2022-JP)");
}

TEST(Iso2022Jp, Decoder)
{
	struct Row { const char* bytes; ustring text; };
	// Both 1B 24 40 and 1B 24 42 select the two-byte set. An escape sequence that is unknown or
	// cut short is not an error: its bytes come out as ordinary characters.
	const Row rows[] = {
		{ "1B 24 42 24 22 1B 28 42 61", { 0x3042, 'a' } },
		{ "1B 24 40 24 22 1B 28 42", { 0x3042 } },
		{ "1B 28 4A 5C 7E 61 1B 28 42 5C 7E", { 0xA5, 0x203E, 'a', '\\', '~' } },
		{ "1B 78", { 0x1B, 'x' } },
		{ "1B", { 0x1B } },
		{ "61 1B 28", { 'a', 0x1B, '(' } },
		{ "1B 24 28 44 61", { 0x1B, '$', '(', 'D', 'a' } },
		{ "1B 28 42 1B 28 42 1B 28 42", { } },
		{ "1B 24 42 1B 24 42 30 21", { 0x4E9C } },
	};
	for(const Row& r: rows)
		EXPECT_EQ(Iso2022Jp::Decoder().decode(from_hex(r.bytes)), r.text) << r.bytes;

	// A long run of escape sequences is walked, not recursed into.
	std::string switches;
	// This makes 600000 sequences with no character between them. The last one selects JIS X 0201,
	// so the final backslash byte decodes to the yen sign.
	for(unsigned n=0; n<300000; ++n)
		switches += "\x1B$B\x1B(J";
	EXPECT_EQ(Iso2022Jp::Decoder().decode(switches+"\\"), ustring(1, 0xA5));

	// The set carries over from call to call until reset.
	Iso2022Jp::Decoder dec;
	EXPECT_EQ(dec.decode(from_hex("1B 24 42")), ustring());
	EXPECT_EQ(dec.decode(from_hex("24 22")), ustring(1, 0x3042));
	dec.reset();
	EXPECT_EQ(dec.decode(from_hex("24 22")), (ustring{ '$', '"' }));

	// Sub-decoders follow the decoder's mode.
	EXPECT_EQ(Iso2022Jp::Decoder(TRANSLITERATE).decode(from_hex("E4 1B 24 42 28 41 1B 28 42 61")), (ustring{ 0xFFFD, 0xFFFD, 'a' }));
	// The bad pair 21 7F is dropped whole, which keeps 24 22 aligned as the next pair.
	EXPECT_EQ(Iso2022Jp::Decoder(IGNORE).decode(from_hex("1B 24 42 21 7F 24 22")), ustring(1, 0x3042));
	Iso2022Jp::Decoder throwing;
	EXPECT_EQ(Qor::Test::decode_error(throwing, from_hex("1B 28 4A E0")), "E0 (undefined JIS X 0201 character)");
}

TEST(Iso2022Jp, DetectAcceptsTextEndingWithAnEscapeSequence)
{
	Iso2022Jp codec;
	EXPECT_TRUE(codec.detect(Iso2022Jp::Encoder().encode(ustring(1, 0x3042))));
	EXPECT_TRUE(codec.detect(from_hex("1B 28 42")));
	// The text ends after one byte of a two-byte character, so it is refused.
	EXPECT_FALSE(codec.detect(from_hex("1B 24 42 24")));
	EXPECT_FALSE(codec.detect("a\x80"));
}

// Random texts of ASCII, yen sign, overline and JIS X 0208 characters: python3's iso2022_jp decodes
// ours, and we decode its. U+005C and U+FF3C are left out: the two tables give ku 1 ten 32 differently.
TEST(Iso2022Jp, CrossDecodesWithPython)
{
	// Collects the defined cells of the grid; a zero cell holds no character and is passed over.
	ustring jis;
	for(unsigned cell=0; cell<94*94; ++cell)
		if(unichar code = Qor::StringCodec::Internal::jis_x0208_grid[cell])
			if(code!=0x5C)
				jis += code;
	// The fixed seed gives the same texts on each run, so a failure can be repeated.
	std::mt19937 rng(2022);
	std::vector<ustring> texts;
	for(unsigned n=0; n<300; ++n)
	{
		ustring text;
		for(unsigned len=rng()%12; len>0; --len)
		{
			// Two of the four outcomes fall to default, so about half of the characters come from
			// JIS X 0208 and sets change often within a text.
			switch(rng()%4)
			{
			case 0: text += static_cast<unichar>(0x20+rng()%0x5F); break;
			case 1: text += (rng()%2 ? 0xA5 : 0x203E); break;
			default: text += jis[rng()%jis.size()];
			}
		}
		if(text.find('\\')!=ustring::npos)
			text.erase(text.find('\\'), 1);
		texts.push_back(text);
	}

	std::string input;
	for(const ustring& text: texts)
	{
		std::string hex_codes;
		for(unichar ch: text)
			hex_codes += Qor::format("%x ", ch);
		input += to_hex(Iso2022Jp::Encoder().encode(text))+"|"+hex_codes+"\n";
	}
	// Each line: python's decoding of our bytes, then python's encoding of the text.
	const std::string program =
		"import sys\n"
		"for line in sys.stdin:\n"
		"    ours, codes = line.rstrip('\\n').split('|')\n"
		"    text = ''.join(chr(int(c, 16)) for c in codes.split())\n"
		"    decoded = bytes.fromhex(ours).decode('iso2022_jp')\n"
		"    print(' '.join('%x' % ord(c) for c in decoded) + '|' + text.encode('iso2022_jp').hex())\n";
	std::istringstream results(Qor::Test::run_python(program, input));
	for(const ustring& text: texts)
	{
		std::string line;
		ASSERT_TRUE(std::getline(results, line));
		std::string::size_type bar = line.find('|');
		ustring python_decoded;
		std::istringstream codes(line.substr(0, bar));
		unsigned ch;
		while(codes>>std::hex>>ch)
			python_decoded += ch;
		EXPECT_EQ(python_decoded, text);
		std::string python_bytes;
		// Turns two hex digits at a time into a byte. For an empty text the line is just "|" and
		// neither loop adds anything.
		for(std::string::size_type i=bar+1; i+1<line.size(); i+=2)
			python_bytes += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
		EXPECT_EQ(Iso2022Jp::Decoder().decode(python_bytes), text) << line;
	}
}

} // namespace
