/*
 * Tests a buffered file stream in which reads, writes and seeks share one logical position,
 * whatever has been read ahead or is waiting to be written. Most tests compute the expected bytes
 * and offsets by hand. Where the file itself is compared, an inner block destroys the stream
 * first, so that its pending output is on disk before read_file runs.
 */
#include <string>
#include <gtest/gtest.h>
#include "core/exceptions.h"
#include "core/io/buffered_file.h"
#include "core/io/exceptions.h"
#include "io_test_utils.h"

using namespace Qor::IO;
using IOTest::read_file;
using IOTest::write_file;
using IOTest::read_n;

namespace {

std::string pattern(std::size_t n)
{
	std::string data;
	// 7 and 26 have no common factor, so the letters repeat only every 26 bytes. Data shifted by a
	// whole 8192-byte buffer therefore shows up, as 8192 leaves a remainder of 2.
	for(std::size_t i=0; i<n; ++i)
		data += static_cast<char>('a'+i*7%26);
	return data;
}

} // namespace

TEST(BufferedFile, WrittenBytesComeBackAfterSeek)
{
	IOTest::TempDir dir;
	BufferedFile f(dir/"f", READ_WRITE);
	EXPECT_EQ(10u, f.write("0123456789"));
	EXPECT_EQ(10, f.tell());
	EXPECT_EQ(0, f.seek(0, SEEK_FROM_START));
	EXPECT_EQ("0123456789", read_n(f, 10));
	EXPECT_EQ(-1, f.get());
	EXPECT_TRUE(f.eof());
	// Seeking back clears the end mark set by the failed get. 10-3 gives 7, and the read of 5
	// below gets the 3 bytes left.
	EXPECT_EQ(7, f.seek(-3, SEEK_FROM_END));
	EXPECT_FALSE(f.eof());
	EXPECT_EQ("789", read_n(f, 5));
}

TEST(BufferedFile, SeekFromCurrentCountsTheLogicalPosition)
{
	IOTest::TempDir dir;
	write_file(dir/"f", "abcdefgh");
	BufferedFile f(dir/"f");
	EXPECT_EQ("abc", read_n(f, 3));
	// Counted from the 3 bytes consumed, not from how far the buffer has read ahead: 3+1 is 4, the
	// offset of 'e'.
	EXPECT_EQ(4, f.seek(1, SEEK_FROM_CURRENT));
	EXPECT_EQ('e', f.get());
	EXPECT_EQ(5, f.tell());
	// 5-6 would be -1, and the error text names that resulting position.
	IOTest::expect_error<bad_seek>([&]{ f.seek(-6, SEEK_FROM_CURRENT); }, "-1");
	// A failed seek leaves the stream where it was.
	EXPECT_EQ(5, f.tell());
	EXPECT_EQ('f', f.get());
}

TEST(BufferedFile, WriteAfterReadLandsAtTheLogicalPosition)
{
	IOTest::TempDir dir;
	const std::string data = pattern(20000);
	write_file(dir/"f", data);
	{
		// With CREATE the existing file keeps its contents, which the reads below rely on.
		BufferedFile f(dir/"f", READ_WRITE, CREATE);
		EXPECT_EQ(data.substr(0, 3), read_n(f, 3));
		// The bytes go to offsets 3 to 6, the next read takes 7 and 8, and the put lands on 9.
		EXPECT_EQ(4u, f.write("WXYZ"));
		EXPECT_EQ(7, f.tell());
		EXPECT_EQ(data.substr(7, 2), read_n(f, 2));
		f.put('!');
	}
	std::string expect = data;
	expect.replace(3, 4, "WXYZ");
	expect[9] = '!';
	EXPECT_EQ(expect, read_file(dir/"f"));
}

TEST(BufferedFile, GetAcrossRefillsAndDirectionChanges)
{
	IOTest::TempDir dir;
	const std::string data = pattern(20000);
	write_file(dir/"f", data);
	{
		BufferedFile f(dir/"f", READ_WRITE, CREATE);
		std::string got;
		for(int c; (c = f.get())>=0; )
			got += static_cast<char>(c);
		EXPECT_EQ(data, got);
		EXPECT_EQ(20000, f.tell());
		EXPECT_TRUE(f.eof());

		// A write between two gets must neither see stale read-ahead nor land after it.
		EXPECT_EQ(8190, f.seek(8190, SEEK_FROM_START));
		// This get takes offset 8190, so the put lands on 8191, the last byte of the first 8192,
		// and the next get needs the byte just beyond it.
		EXPECT_EQ(data[8190], f.get());
		EXPECT_EQ(1u, f.put('#'));
		EXPECT_EQ(data[8192], f.get());
		EXPECT_EQ(8193, f.tell());
	}
	std::string expect = data;
	expect[8191] = '#';
	EXPECT_EQ(expect, read_file(dir/"f"));
}

TEST(BufferedFile, LinesAndPositions)
{
	IOTest::TempDir dir;
	// The long line crosses the 8192-byte buffer, so both line paths of the layer below run.
	const std::string long_line(9000, 'x');
	write_file(dir/"f", "ab\r\n"+long_line+"\r\nc\rd\nlast");
	BufferedFile f(dir/"f");
	int eofs = 0;
	f.signal_end_of_file.connect([&eofs]{ ++eofs; });

	std::string line;
	ASSERT_TRUE(f.getline(line));
	EXPECT_EQ("ab", line);
	EXPECT_EQ(4, f.tell());
	ASSERT_TRUE(f.getline(line));
	EXPECT_EQ(long_line, line);
	// 4 bytes for the first line, then 9000 and a CR LF, make 9006. "c\rd\n" and "last" add 4
	// each, giving 9014.
	EXPECT_EQ(9006, f.tell());
	ASSERT_TRUE(f.getline(line));
	EXPECT_EQ("c\rd", line);
	ASSERT_TRUE(f.getline(line));
	EXPECT_EQ("last", line);
	EXPECT_EQ(9014, f.tell());
	EXPECT_FALSE(f.getline(line));
	EXPECT_EQ(1, eofs);

	// Lines can be read again after seeking back from the end.
	f.seek(0, SEEK_FROM_START);
	ASSERT_TRUE(f.getline(line));
	EXPECT_EQ("ab", line);
	f.seek(-4, SEEK_FROM_END);
	ASSERT_TRUE(f.getline(line));
	EXPECT_EQ("last", line);
}

TEST(BufferedFile, LargeTransfersAndUnsupported)
{
	IOTest::TempDir dir;
	const std::string data = pattern(50000);
	{
		BufferedFile out(dir/"f", WRITE);
		out.write("<");
		// The single byte already waiting must reach the file before this large block does.
		EXPECT_EQ(data.size(), out.write(data));
		out.write(">");
		EXPECT_EQ(50002, out.tell());
	}
	EXPECT_EQ("<"+data+">", read_file(dir/"f"));

	BufferedFile in(dir/"f");
	EXPECT_EQ('<', in.get());
	// One byte was taken by get, so this read has to join what is left in the buffer with data
	// from the file, without gap or repeat.
	EXPECT_EQ(data, read_n(in, data.size()));
	EXPECT_EQ(">", read_n(in, 10));
	IOTest::expect_error<Qor::unsupported>([&]{ in.get_handle(READ); }, "BufferedFile::get_handle");
	IOTest::expect_error<Qor::unsupported>([&]{ in.set_inherit(true); }, "BufferedFile::set_inherit");
	IOTest::expect_error<invalid_access>([&]{ in.put('x'); }, "write");
}
