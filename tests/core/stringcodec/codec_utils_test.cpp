/*
 * Checks how a codec is created from a name with an optional mode suffix, and how one is picked
 * from sample bytes. Both tests walk a table of rows, hold the returned codec in a unique_ptr
 * because the caller owns it, and compare its display name and error mode with the row. Names that
 * must be refused run through a separate loop.
 */
#include <memory>
#include <stdexcept>
#include <gtest/gtest.h>
#include "core/stringcodec/codec_utils.h"
#include "tests/core/stringcodec/test_support.h"

using namespace Qor::StringCodec;
using Qor::Test::from_hex;

namespace {

TEST(CodecUtils, CreateCodec)
{
	struct Row { const char* name; const char* display; ErrorMode mode; };
	const Row rows[] = {
		{ "UTF-8", "UTF-8", THROW },
		{ "utf_8:ignore", "UTF-8", IGNORE },
		{ "Latin-1:ignore", "ISO-8859-1", IGNORE },
		{ "ISO-8859-1:trans", "ISO-8859-1", TRANSLITERATE },
		{ "latin9:transliterate", "ISO-8859-15", TRANSLITERATE },
		{ "ISO 8859-15:throw", "ISO-8859-15", THROW },
		{ "ascii", "ASCII", THROW },
		{ "UTF-16", "UTF-16", THROW },
		{ "utf-16be", "UTF-16-BE", THROW },
		{ "UTF16LE", "UTF-16-LE", THROW },
		{ "CP1252", "Windows-1252", THROW },
		{ "windows-1252", "Windows-1252", THROW },
		{ "ISO-646-FI", "ISO-646-FI", THROW },
		{ "JIS X 0201", "JIS X 0201", THROW },
		{ "jis_x0208", "JIS X 0208", THROW },
		{ "ISO-2022-JP", "ISO-2022-JP", THROW },
	};
	for(const Row& r: rows)
	{
		std::unique_ptr<Codec> codec(create_codec(r.name));
		EXPECT_STREQ(codec->get_name(), r.display) << r.name;
		EXPECT_EQ(codec->get_error_mode(), r.mode) << r.name;
	}

	// The mode is matched exactly, so "utf8:Ignore" throws although codec names ignore case. The
	// delete frees the codec if a bad name is accepted.
	for(const char* bad: { "utf8:", "utf8:skip", "utf8:Ignore", "utf-32", "", "utf8x", "latin1:ignore:x" })
		EXPECT_THROW(delete create_codec(bad), std::invalid_argument) << bad;
}

TEST(CodecUtils, DetectCodec)
{
	struct Row { const char* bytes; const char* codec; };
	// A sequence cut off by the end of the sample still counts as UTF-8: "E4" alone does, but "E4
	// 61" falls to ISO-8859-1.
	const Row rows[] = {
		{ "", "ASCII" },
		{ "61 62 63", "ASCII" },
		{ "C3 A4", "UTF-8" },
		{ "E4", "UTF-8" },
		{ "61 E2 82 AC 61", "UTF-8" },
		{ "E4 61", "ISO-8859-1" },
		{ "C3 A4 A4", "ISO-8859-1" },
		{ "C3 C3 A4", "ISO-8859-1" },
		{ "FF 41", "ISO-8859-1" },
		{ "80", "Windows-1252" },
		{ "E4 80 61", "Windows-1252" },
	};
	for(const Row& r: rows)
	{
		std::unique_ptr<Codec> codec(detect_codec(from_hex(r.bytes)));
		EXPECT_STREQ(codec->get_name(), r.codec) << r.bytes;
		EXPECT_EQ(codec->get_error_mode(), THROW);
	}
}

} // namespace
