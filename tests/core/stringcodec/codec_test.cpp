/*
 * Checks through the UTF-8 codec what coders share: how the error mode is chosen, what the errors
 * say and how detection works.
 */
#include <memory>
#include <gtest/gtest.h>
#include "core/stringcodec/utf8.h"

using namespace Qor::StringCodec;

namespace {

TEST(Codec, ModeOfNewCodersFallsBackToCodecThenThrow)
{
	struct Row { ErrorMode codec, requested, expected; };
	// The requested mode comes first, then the codec's own; if both are DEFAULT, the coder throws.
	const Row rows[] = {
		{ DEFAULT, DEFAULT, THROW },
		{ IGNORE, DEFAULT, IGNORE },
		{ IGNORE, TRANSLITERATE, TRANSLITERATE },
		{ TRANSLITERATE, THROW, THROW },
	};
	for(const Row& r: rows)
	{
		Utf8 codec(r.codec);
		// The caller owns the new coder and has to delete it.
		std::unique_ptr<Codec::Encoder> enc(codec.create_encoder(r.requested));
		std::unique_ptr<Codec::Decoder> dec(codec.create_decoder(r.requested));
		EXPECT_EQ(enc->get_error_mode(), r.expected);
		EXPECT_EQ(dec->get_error_mode(), r.expected);
	}
	EXPECT_EQ(Utf8::Encoder().get_error_mode(), THROW);
	EXPECT_EQ(Utf8::Decoder(DEFAULT).get_error_mode(), THROW);
}

TEST(Codec, UnknownModeValueThrows)
{
	Utf8::Encoder enc(static_cast<ErrorMode>(7));
	std::string out;
	// 0xD800 is a surrogate, which UTF-8 cannot encode, so the error mode has to decide.
	EXPECT_THROW(enc.encode_char(0xD800, out), invalid_character);
	Utf8::Decoder dec(static_cast<ErrorMode>(7));
	EXPECT_THROW(dec.decode("\x80"), invalid_sequence);
}

TEST(Codec, ErrorsAreCodecErrors)
{
	try
	{
		Utf8::Encoder().encode(ustring(1, 0xD800));
		FAIL();
	}
	catch(const codec_error& e)
	{
		// Caught by the base class, and the text still names the character and the codec.
		EXPECT_EQ(std::string(e.what()), "U+D800 (UTF-8)");
	}
	EXPECT_EQ(std::string(invalid_character(0x1F600, "X").what()), "U+1F600 (X)");
	const std::string bytes = "\x01\xAB\xFF";
	EXPECT_EQ(std::string(invalid_sequence(bytes.begin(), bytes.end(), "why").what()), "01 AB FF (why)");
}

TEST(Codec, DetectWalksTheWholeText)
{
	Utf8 codec;
	EXPECT_TRUE(codec.detect(""));
	EXPECT_TRUE(codec.detect("a\xC3\xA4"));
	EXPECT_FALSE(codec.detect("ab\x80"));
	// The lead byte C3 lacks its second byte, which shows only at the end of the text.
	EXPECT_FALSE(codec.detect("ab\xC3"));
	// The codec's own mode does not leak into detection.
	EXPECT_FALSE(Utf8(TRANSLITERATE).detect("\x80"));
}

} // namespace
