/*
 * Exercises a stream over a caller's block of memory, read-only unless a mode is given. The
 * block's size is fixed: reads stop at its end, writes are cut short there, and seeks outside it
 * throw without moving. The end-of-file state is set by an attempt to read past the end, not by
 * reaching it, and a seek clears it.
 */
#include <cstdint>
#include <stdexcept>
#include <string>
#include <gtest/gtest.h>
#include "core/exceptions.h"
#include "core/io/exceptions.h"
#include "core/io/memory.h"
#include "io_test_utils.h"

using namespace Qor::IO;
using IOTest::expect_error;

TEST(Memory, SeekBounds)
{
	const char data[4] = { 'a', 'b', 'c', 'd' };
	Memory mem(data, sizeof(data));

	struct Case { SeekOffset offset; SeekType type; SeekOffset result; const char* error; };
	// Rows build on each other's position: 4, then 2, 3 and, after the refused CUR-4, 3-3=0. Rows
	// with an error text don't use their result field.
	const Case cases[] = {
		{ 0, SEEK_FROM_END, 4, nullptr },
		{ 1, SEEK_FROM_END, 0, "END+1" },
		{ -1, SEEK_FROM_START, 0, "-1" },
		{ 2, SEEK_FROM_START, 2, nullptr },
		{ 1, SEEK_FROM_CURRENT, 3, nullptr },
		{ -4, SEEK_FROM_CURRENT, 0, "CUR-4" },
		{ -3, SEEK_FROM_CURRENT, 0, nullptr },
		// Offsets from data must not wrap around.
		{ INT64_MAX, SEEK_FROM_END, 0, "END+9223372036854775807" },
		{ INT64_MIN, SEEK_FROM_CURRENT, 0, "CUR-9223372036854775808" },
		{ INT64_MAX, SEEK_FROM_START, 0, "9223372036854775807" },
	};
	for(const Case& c: cases)
	{
		SeekOffset before = mem.tell();
		if(c.error)
		{
			expect_error<bad_seek>([&]{ mem.seek(c.offset, c.type); }, c.error);
			EXPECT_EQ(before, mem.tell());
		}
		else
			EXPECT_EQ(c.result, mem.seek(c.offset, c.type));
	}
	expect_error<std::invalid_argument>([&]{ mem.seek(0, static_cast<SeekType>(3)); }, "Memory::seek");
}

TEST(Memory, ReadToTheEndAndBack)
{
	const std::string data = "ab\r\nc";
	Memory mem(data.data(), data.data()+data.size());
	int eofs = 0;
	mem.signal_end_of_file.connect([&eofs]{ ++eofs; });

	std::string line;
	ASSERT_TRUE(mem.getline(line));
	EXPECT_EQ("ab", line);
	ASSERT_TRUE(mem.getline(line));
	// The last line has no terminator and is still delivered; only the next attempt finds the end.
	EXPECT_EQ("c", line);
	EXPECT_FALSE(mem.eof());
	EXPECT_FALSE(mem.getline(line));
	EXPECT_TRUE(mem.eof());
	EXPECT_EQ(-1, mem.get());
	char buf[8];
	EXPECT_EQ(0u, mem.read(buf, sizeof(buf)));
	// Three attempts at the end, by getline, get and read, raise one signal.
	EXPECT_EQ(1, eofs);

	EXPECT_EQ(0, mem.seek(0, SEEK_FROM_START));
	EXPECT_FALSE(mem.eof());
	// A short read, 5 of 8 bytes, isn't the end yet. The empty read after it raises the second
	// signal, since the seek cleared the state.
	EXPECT_EQ(5u, mem.read(buf, sizeof(buf)));
	EXPECT_EQ(0u, mem.read(buf, sizeof(buf)));
	EXPECT_EQ(2, eofs);

	expect_error<invalid_access>([&]{ mem.put('x'); }, "write");
	expect_error<invalid_access>([&]{ mem.write("x"); }, "write");
	expect_error<Qor::unsupported>([&]{ mem.set_block(false); }, "Memory::set_block");
	expect_error<Qor::unsupported>([&]{ mem.set_inherit(false); }, "Memory::set_inherit");
	expect_error<Qor::unsupported>([&]{ mem.get_handle(READ); }, "Memory::get_handle");
}

TEST(Memory, WritesStayInsideTheRange)
{
	char data[4] = { };
	Memory mem(data, sizeof(data), WRITE);
	EXPECT_EQ(3u, mem.write("xyz"));
	// One byte of the four is left, so only 'u' is stored and the count tells the caller so.
	EXPECT_EQ(1u, mem.write("uvw"));
	EXPECT_EQ(0u, mem.write("q"));
	EXPECT_EQ(0u, mem.put('q'));
	// Running out of room is reported by the count alone and doesn't set the end-of-file state.
	EXPECT_FALSE(mem.eof());
	EXPECT_EQ("xyzu", std::string(data, 4));
	expect_error<invalid_access>([&]{ mem.get(); }, "read");
}
