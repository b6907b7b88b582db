/*
 * Checks the OpenAL format helpers with tables of values: building a format from sample size and
 * channel count, splitting it up again, and the function name carried by the exception for bad
 * input.
 */
#include <stdexcept>
#include <gtest/gtest.h>
#include "al/format.h"

using namespace Qor::AL;

namespace {

// Gives the message of an invalid_argument, or an empty string when nothing is thrown. Other
// exceptions pass through and fail the test.
template<typename F>
std::string error_of(F f)
{
	try
	{
		f();
	}
	catch(const std::invalid_argument& e)
	{
		return e.what();
	}
	return "";
}

} // namespace

TEST(FormatTest, CreateFormatTable)
{
	// An empty error marks a row that must succeed; format is not looked at in the others.
	struct Row { unsigned sample_size, channels; unsigned format; const char* error; };
	const Row rows[] =
	{
		{ 1, 1, 0x1100, "" },
		{ 2, 1, 0x1101, "" },
		{ 1, 2, 0x1102, "" },
		{ 2, 2, 0x1103, "" },
		{ 3, 1, 0, "create_format" },
		{ 2, 0, 0, "create_format" },
		{ 2, 6, 0, "create_format" },
		{ 0, 2, 0, "create_format" }
	};
	for(const Row& r: rows)
	{
		SCOPED_TRACE(testing::Message() << r.sample_size << "," << r.channels);
		if(*r.error)
			EXPECT_EQ(error_of([&]{ create_format(r.sample_size, r.channels); }), r.error);
		else
			EXPECT_EQ(static_cast<unsigned>(create_format(r.sample_size, r.channels)), r.format);
	}
}

TEST(FormatTest, SizesTable)
{
	struct Row { unsigned format; unsigned sample_size, channels, unit; };
	const Row rows[] =
	{
		{ MONO8, 1, 1, 1 },
		{ MONO16, 2, 1, 2 },
		{ STEREO8, 1, 2, 2 },
		{ STEREO16, 2, 2, 4 }
	};
	for(const Row& r: rows)
	{
		Format f = static_cast<Format>(r.format);
		EXPECT_EQ(get_sample_size(f), r.sample_size) << r.format;
		EXPECT_EQ(get_n_channels(f), r.channels) << r.format;
		// The unit is one sample for all channels: STEREO16 has 2 bytes times 2 channels, 4.
		EXPECT_EQ(get_unit_size(f), r.unit) << r.format;
	}
}

TEST(FormatTest, UnknownFormatsNameTheFunction)
{
	// 0x10FF and 0x1104 lie just outside the range 0x1100 to 0x1103 that create_format is expected
	// to return.
	for(unsigned v: { 0u, 0x1104u, 0x10FFu })
	{
		Format f = static_cast<Format>(v);
		EXPECT_EQ(error_of([&]{ get_sample_size(f); }), "get_sample_size") << v;
		EXPECT_EQ(error_of([&]{ get_n_channels(f); }), "get_n_channels") << v;
		// The sample size is asked first.
		EXPECT_EQ(error_of([&]{ get_unit_size(f); }), "get_sample_size") << v;
	}
}
