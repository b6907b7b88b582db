/*
 * Tests windows onto a seekable parent stream, each with its own position counted from the
 * window's start. Several slices may share a parent, so a slice has to bring the parent to its own
 * place before it reads, whoever moved it last. The tests cover window limits, interleaved and
 * threaded use, and writes. The parents are declared before the slices and so outlive them.
 */
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <gtest/gtest.h>
#include "core/exceptions.h"
#include "core/io/buffered_file.h"
#include "core/io/exceptions.h"
#include "core/io/memory.h"
#include "core/io/slice.h"
#include "io_test_utils.h"

using namespace Qor::IO;
using IOTest::expect_error;
using IOTest::read_n;

namespace {

// Byte i has the value i modulo 256, so within the first 256 bytes a value read back names its
// offset in the parent.
std::string bytes(std::size_t n)
{
	std::string data;
	for(std::size_t i=0; i<n; ++i)
		data += static_cast<char>(i);
	return data;
}

} // namespace

TEST(Slice, WindowAndEnd)
{
	const std::string data = bytes(100);
	Memory parent(data.data(), data.size());
	Slice slice(parent, 10, 5);
	// Asks for 8 bytes of a 5-byte window and gets bytes 10 to 14.
	EXPECT_EQ(data.substr(10, 5), read_n(slice, 8));
	EXPECT_FALSE(slice.eof());
	EXPECT_EQ("", read_n(slice, 8));
	EXPECT_TRUE(slice.eof());
	// The slice ends at its own limit, without making the parent read past its end.
	EXPECT_FALSE(parent.eof());
	EXPECT_EQ(-1, slice.get());

	// A seek back makes the slice readable again, by line too.
	EXPECT_EQ(2, slice.seek(-3, SEEK_FROM_END));
	// Slice position 2 is parent offset 10+2.
	EXPECT_EQ(12, slice.get());
	EXPECT_EQ(3, slice.tell());

	// The position just after the last byte is valid; one more is refused. From there CUR-6 would
	// be -1, and the largest offset would overflow if simply added.
	EXPECT_EQ(5, slice.seek(5, SEEK_FROM_START));
	expect_error<bad_seek>([&]{ slice.seek(6, SEEK_FROM_START); }, "6");
	expect_error<bad_seek>([&]{ slice.seek(-6, SEEK_FROM_CURRENT); }, "CUR-6");
	expect_error<bad_seek>([&]{ slice.seek(INT64_MAX, SEEK_FROM_CURRENT); }, "CUR+9223372036854775807");
	expect_error<std::invalid_argument>([&]{ slice.seek(0, static_cast<SeekType>(7)); }, "Slice::seek");
	expect_error<Qor::unsupported>([&]{ slice.get_handle(READ); }, "Slice::get_handle");
	expect_error<invalid_access>([&]{ slice.put('x'); }, "write");
}

TEST(Slice, LinesAfterSeekingBack)
{
	const std::string data = "head|one\r\ntwo|tail";
	Memory parent(data.data(), data.size());
	// The window is exactly "one\r\ntwo": 3+2+3 bytes starting after "head|". A line read that ran
	// on would pick up "|tail".
	Slice slice(parent, 5, 8);
	std::string line;
	for(int pass=0; pass<2; ++pass)
	{
		ASSERT_TRUE(slice.getline(line));
		EXPECT_EQ("one", line);
		ASSERT_TRUE(slice.getline(line));
		EXPECT_EQ("two", line);
		EXPECT_FALSE(slice.getline(line));
		// The failed getline has met the end, so the second pass works only if this seek clears
		// that state and drops any leftover line data.
		slice.seek(0, SEEK_FROM_START);
	}
}

TEST(Slice, BadWindows)
{
	const std::string data = bytes(20);
	Memory parent(data.data(), data.size());
	expect_error<std::invalid_argument>([&]{ Slice s(parent, -1, 5); }, "Slice::Slice");
	expect_error<std::invalid_argument>([&]{ Slice s(parent, 1, -5); }, "Slice::Slice");
	// Both values are non-negative, but start plus size exceeds the 64-bit range.
	expect_error<std::invalid_argument>([&]{ Slice s(parent, INT64_MAX-2, 5); }, "Slice::Slice");

	// A window past the parent's end reads what there is.
	Slice beyond(parent, 15, 50);
	EXPECT_EQ(data.substr(15), read_n(beyond, 100));
	EXPECT_EQ("", read_n(beyond, 100));
	EXPECT_TRUE(beyond.eof());
}

TEST(Slice, SlicesOfOneParentKeepTheirOwnPositions)
{
	IOTest::TempDir dir;
	const std::string data = bytes(200);
	IOTest::write_file(dir/"f", data);
	BufferedFile file(dir/"f");
	Memory mem(data.data(), data.size());

	// The same steps run over a buffered file and over memory, because a slice must not depend on
	// how its parent keeps its position.
	for(Seekable* parent: { static_cast<Seekable*>(&file), static_cast<Seekable*>(&mem) })
	{
		Slice a(*parent, 10, 50);
		Slice b(*parent, 100, 50);
		for(int i=0; i<5; ++i)
		{
			EXPECT_EQ(10+i, a.get());
			EXPECT_EQ(100+i, b.get());
		}
		// Five single reads took a to parent offset 15, although b moved the parent in between.
		EXPECT_EQ(data.substr(15, 3), read_n(a, 3));

		// Anyone's seek of the parent makes the slices put the position back.
		parent->seek(0, SEEK_FROM_START);
		EXPECT_EQ(105, b.get());
		parent->seek(190, SEEK_FROM_START);
		// The 3-byte read ended at 18, and a resumes there despite the seek to 190.
		EXPECT_EQ(18, a.get());
	}
}

TEST(Slice, WritesStayInTheWindow)
{
	char data[10] = { '0', '1', '2', '3', '4', '5', '6', '7', '8', '9' };
	Memory parent(data, sizeof(data), READ_WRITE);
	Slice slice(parent, 2, 3);
	EXPECT_EQ(2u, slice.write("ab"));
	EXPECT_EQ(1u, slice.put('c'));
	// Parent offsets 2 to 4 are full, so the write is refused with a count of 0 and offset 5 keeps
	// its '5'.
	EXPECT_EQ(0u, slice.put('d'));
	EXPECT_EQ(0u, slice.write("e"));
	EXPECT_EQ("01abc56789", std::string(data, 10));
}

TEST(Slice, ThreadsShareOneParent)
{
	const std::string data = bytes(256)+bytes(256)+bytes(256)+bytes(256);
	Memory parent(data.data(), data.size());
	// Each thread has a slice to itself; only the parent is shared. Seeking it and reading from it
	// must therefore happen as one step, or one thread would get bytes from the other's half.
	Slice first(parent, 0, 512);
	Slice second(parent, 512, 512);
	std::string got[2];
	auto reader = [](Slice& s, std::string& out) {
		while(true)
		{
			int c = s.get();
			// The data includes bytes of value 255, which get() must return as 255 and not as -1,
			// or the loop would stop early.
			if(c<0)
				break;
			out += static_cast<char>(c);
		}
	};
	std::thread t1(reader, std::ref(first), std::ref(got[0]));
	std::thread t2(reader, std::ref(second), std::ref(got[1]));
	// Both strings are complete and free of concurrent writes only after the joins.
	t1.join();
	t2.join();
	EXPECT_EQ(data.substr(0, 512), got[0]);
	EXPECT_EQ(data.substr(512), got[1]);
}
