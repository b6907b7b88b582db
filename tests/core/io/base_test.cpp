/*
 * Tests the reading code that a stream inherits from Base, using a source that yields one byte per
 * read, and the access checks and exception texts of the stream layer. all_lines drains a source
 * through getline into a vector, which the line cases compare with what they expect.
 */
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "core/exceptions.h"
#include "core/string_utils.h"
#include "core/io/base.h"
#include "core/io/exceptions.h"
#include "io_test_utils.h"

using namespace Qor::IO;

namespace {

/// Serves its bytes one at a time and keeps Base's own get and getline.
class ByteSource: public Base
{
private:
	std::string data;
	// Index of the next byte to serve; it never passes data.size().
	std::size_t pos = 0;
	// When false, running out of data returns 0 without marking the end, like a stream that is
	// merely idle.
	bool ends;

public:
	explicit ByteSource(const std::string& d, bool e = true): data(d), ends(e) { }

	void set_block(bool) override { }
	void set_inherit(bool) override { }
	const Handle& get_handle(Mode) override { throw Qor::unsupported("ByteSource::get_handle"); }

protected:
	std::size_t do_read(char* buf, std::size_t size) override
	{
		check_access(READ);
		// Tested before size, so even an empty read marks the end once the data is used up.
		if(pos==data.size())
		{
			if(ends)
				set_eof();
			return 0;
		}
		if(size)
			*buf = data[pos++];
		return size ? 1 : 0;
	}

	std::size_t do_write(const char*, std::size_t size) override
	{
		check_access(WRITE);
		return size;
	}
};

std::vector<std::string> all_lines(Base& in)
{
	std::vector<std::string> lines;
	std::string line;
	while(in.getline(line))
		lines.push_back(line);
	// The failing getline must also clear the line. The source has to be one that ends, or the eof
	// check fails.
	EXPECT_EQ("", line);
	EXPECT_TRUE(in.eof());
	return lines;
}

} // namespace

TEST(StreamBase, DefaultGetlineSplitsOnLfAndCrLf)
{
	using Lines = std::vector<std::string>;
	struct Case { std::string input; Lines lines; };
	// Only a CR directly before an LF is dropped: "\r\r\n" keeps its first CR, and "a\r" at the
	// end keeps its own. A final LF starts no further empty line, so "\n\n" gives two.
	const Case cases[] = {
		{ "ab\r\ncd\nef", { "ab", "cd", "ef" } },
		{ "a\rb\n", { "a\rb" } },
		{ "a\r", { "a\r" } },
		{ "", { } },
		{ "\n\n", { "", "" } },
		{ "\r\r\n", { "\r" } },
		{ "x\r\n", { "x" } },
	};
	for(const Case& c: cases)
	{
		ByteSource in(c.input);
		EXPECT_EQ(c.lines, all_lines(in)) << Qor::c_escape(c.input, false);
	}
}

TEST(StreamBase, EndOfFileSignalledOnce)
{
	ByteSource in("x");
	int signalled = 0;
	in.signal_end_of_file.connect([&signalled]{ ++signalled; });
	EXPECT_EQ('x', in.get());
	EXPECT_EQ(-1, in.get());
	// Reading again past the end must not raise the signal a second time.
	EXPECT_EQ(-1, in.get());
	EXPECT_EQ(1, signalled);

	// A stream that has nothing for now is not at its end.
	ByteSource pending("", false);
	// get returns -1 here as well, so only eof tells the two cases apart.
	EXPECT_EQ(-1, pending.get());
	EXPECT_FALSE(pending.eof());
}

TEST(StreamBase, AccessChecks)
{
	ByteSource in("abc");
	char c;
	// Reading works on this source, so the errors below concern the direction alone.
	EXPECT_EQ(1u, in.read(&c, 1));
	IOTest::expect_error<invalid_access>([&]{ in.write("x", 1); }, "write");
	IOTest::expect_error<invalid_access>([&]{ in.put('x'); }, "write");
}

TEST(StreamBase, ErrorTexts)
{
	EXPECT_STREQ("read", invalid_access(READ).what());
	EXPECT_STREQ("write", invalid_access(WRITE).what());
	EXPECT_STREQ("read-write", invalid_access(READ_WRITE).what());
	EXPECT_STREQ("generic", invalid_access(M_NONE).what());

	EXPECT_STREQ("-1", bad_seek(-1, SEEK_FROM_START).what());
	EXPECT_STREQ("END+7", bad_seek(7, SEEK_FROM_END).what());
	EXPECT_STREQ("CUR+0", bad_seek(0, SEEK_FROM_CURRENT).what());
	// The offset does not fit in 32 bits and must be printed unshortened.
	EXPECT_STREQ("CUR-9000000000", bad_seek(-9000000000, SEEK_FROM_CURRENT).what());
	// A value outside the enumeration is shown as its number.
	EXPECT_STREQ("SeekType(5)", bad_seek(0, static_cast<SeekType>(5)).what());
}
