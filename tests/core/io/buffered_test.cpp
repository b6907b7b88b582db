/*
 * Tests the buffering layer on its own, with a tiny capacity. A Sink records every write that
 * reaches it, which shows when bytes are passed on, and a Memory stream supplies data for the
 * read-ahead test.
 */
#include <stdexcept>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "core/exceptions.h"
#include "core/io/buffered.h"
#include "core/io/memory.h"
#include "io_test_utils.h"

using namespace Qor::IO;

namespace {

using IOTest::Sink;
using Writes = std::vector<std::string>;

} // namespace

TEST(Buffered, SmallWritesGatherLargeOnesBypass)
{
	Sink below;
	Buffered buf(below, 4);
	EXPECT_EQ(3u, buf.write("abc"));
	EXPECT_EQ(Writes(), below.writes);
	// write passes the held bytes on as soon as the total would reach the capacity: 3+1 is 4, so
	// "abc" goes down and "d" stays.
	EXPECT_EQ(1u, buf.write("d"));
	EXPECT_EQ(Writes({ "abc" }), below.writes);
	EXPECT_EQ(1u, buf.get_current_size());

	buf.flush();
	EXPECT_EQ(Writes({ "abc", "d" }), below.writes);
	// The buffer is empty and the block is as large as the capacity, so it goes down directly.
	EXPECT_EQ(4u, buf.write("efgh"));
	EXPECT_EQ(Writes({ "abc", "d", "efgh" }), below.writes);

	// put fills the buffer to the last byte; the next one goes out with the four.
	for(char c: std::string("ijkl"))
		EXPECT_EQ(1u, buf.put(c));
	EXPECT_EQ(3u, below.writes.size());
	buf.put('m');
	EXPECT_EQ(Writes({ "abc", "d", "efgh", "ijkl" }), below.writes);
}

TEST(Buffered, ShortFlushIsAnErrorExceptInTheDestructor)
{
	Sink below;
	below.room = 2;
	{
		Buffered buf(below, 8);
		buf.write("abc");
		// The sink takes 2 of the 3 bytes. The buffer is emptied all the same, so "c" is lost and
		// not tried again.
		IOTest::expect_error<std::runtime_error>([&]{ buf.flush(); }, "Couldn't flush all data");
		EXPECT_EQ(0u, buf.get_current_size());
		// Still held at the end of the block; the destructor offers it to the full sink, which
		// records an empty write, and no exception escapes.
		buf.write("def");
	}
	EXPECT_EQ(Writes({ "ab", "" }), below.writes);
}

TEST(Buffered, ReadsAheadAndReportsEndAfterTheLastByte)
{
	const std::string data = "one\r\ntwo\nthree";
	Memory mem(data.data(), data.size());
	// The CR of the first line is the fourth byte, so its line end straddles two fills of this
	// buffer.
	Buffered buf(mem, 4);

	std::string line;
	ASSERT_TRUE(buf.getline(line));
	EXPECT_EQ("one", line);
	ASSERT_TRUE(buf.getline(line));
	EXPECT_EQ("two", line);
	char b[16];
	EXPECT_EQ(5u, buf.read(b, sizeof(b)));
	EXPECT_EQ("three", std::string(b, 5));
	EXPECT_FALSE(buf.eof());
	EXPECT_EQ(0u, buf.read(b, 1));
	EXPECT_TRUE(buf.eof());
	EXPECT_FALSE(buf.getline(line));
	IOTest::expect_error<Qor::unsupported>([&]{ buf.set_block(true); }, "Buffered::set_block");
}
