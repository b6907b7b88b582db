/*
 * Checks the blob format of RawData from both sides: files written by Python, headers spelled out
 * byte by byte, and blobs that write() makes and the reader takes back. A blob starts with 14
 * bytes: the four of the magic, a size of eight bytes with the highest first, and two more whose
 * last is 1 for zlib data. Reading takes two steps, open_io or open_file for the header and then
 * load or load_into for the data, and the tests pin down which step reports which error.
 */
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>
#include <zlib.h>
#include <gtest/gtest.h>
#include "core/io/buffered_file.h"
#include "core/io/exceptions.h"
#include "core/io/memory.h"
#include "core/io/zlib_compressed.h"
#include "datafile/builtin_source.h"
#include "datafile/exceptions.h"
#include "datafile/raw_data.h"
#include "tests/datafile/fixture_files.h"
#include "tests/datafile/toy_items.h"

using namespace Qor::DataFile;
using QorTest::error_of;
using QorTest::fixture;

namespace {

std::string all_bytes()
{
	std::string s;
	// The counter is an int because a char could not reach 256 and the loop would not end.
	for(int i=0; i<256; ++i)
		s += static_cast<char>(i);
	return s;
}

class RawDataFiles: public testing::Test
{
protected:
	void SetUp() override
	{
		// A skip in SetUp keeps the test body from running, so the fixtures are not asked for
		// without Python.
		if(!QorTest::have_python())
			GTEST_SKIP() << "python3 is needed to write the blobs";
	}
};

} // namespace

TEST_F(RawDataFiles, ReadsBlobsWrittenByPython)
{
	// The expected data are strings with a length, since all_bytes() begins with a NUL that would
	// end a C string at once.
	const std::pair<const char*, std::string> cases[] = {
		{ "plain.qdr", "hello" },
		{ "zlib.qdr", "hello world" },
		{ "high_flag.qdr", "abc" },
		{ "bytes.qdr", all_bytes() },
		{ "empty.qdr", "" },
	};
	for(const auto& c: cases)
	{
		SCOPED_TRACE(c.first);
		Qor::IO::BufferedFile file(fixture(c.first));
		RawData blob;
		blob.open_io(file, c.first);
		EXPECT_EQ(c.second.size(), blob.get_size());
		blob.load();
		EXPECT_EQ(c.second, std::string(blob.get_data(), blob.get_size()));

		Qor::IO::BufferedFile again(fixture(c.first));
		RawData into;
		into.open_io(again, c.first);
		// One byte more than the data, filled with '#', shows that load_into stops at the blob's
		// size: "hello" must leave "hello#", and the empty blob just "#".
		std::vector<char> buffer(c.second.size()+1, '#');
		into.load_into(buffer.data(), buffer.size());
		EXPECT_EQ(c.second+'#', std::string(buffer.data(), buffer.size()));
		// Compares addresses, not text: after load_into the blob's data is the caller's buffer
		// itself.
		EXPECT_EQ(buffer.data(), into.get_data());
	}
}

TEST_F(RawDataFiles, DataErrors)
{
	struct Case
	{
		const char* file;
		std::uint64_t capacity;
		const char* error;
	};
	// Capacity 0 means load, anything else load_into a buffer of that size.
	const Case cases[] = {
		{ "short.qdr", 0, "b: Truncated data" },
		{ "short.qdr", 10, "b: Truncated data" },
		{ "short_zlib.qdr", 0, "b: Truncated data" },
		{ "short_zlib.qdr", 100, "b: Truncated data" },
		{ "huge.qdr", 0, "b: Truncated data" },
		{ "huge_zlib.qdr", 0, "b: Truncated data" },
		{ "huge.qdr", 16, "b: Data of 9223372036854775808 bytes does not fit a buffer of 16 bytes" },
		{ "plain.qdr", 4, "b: Data of 5 bytes does not fit a buffer of 4 bytes" },
	};
	for(const Case& c: cases)
	{
		Qor::IO::BufferedFile file(fixture(c.file));
		RawData blob;
		// Opened outside error_of, so a header that fails here fails the test; the expected errors
		// have to come from reading the data.
		blob.open_io(file, "b");
		// Must hold the largest capacity in the table, now 100, because load_into is told that
		// capacity and not the real size of the array.
		char buffer[128];
		EXPECT_EQ(c.error, error_of([&]{
			if(c.capacity)
				blob.load_into(buffer, c.capacity);
			else
				blob.load();
		})) << c.file << ' ' << c.capacity;
	}
}

TEST(RawData, HeaderErrors)
{
	// Lengths are given because the bytes contain NULs. The first header has 13 bytes, one short
	// of the 14 needed.
	const std::pair<std::string, const char*> cases[] = {
		{ std::string("QDR\x01\0\0\0\0\0\0\0\0\0", 13), "h: Missing header" },
		{ std::string(), "h: Missing header" },
		{ std::string("QDR\x02\0\0\0\0\0\0\0\0\0\0", 14), "h: Bad header" },
		{ std::string("QDQ\x01\0\0\0\0\0\0\0\0\0\0", 14), "h: Bad header" },
	};
	for(const auto& c: cases)
	{
		Qor::IO::Memory mem(c.first.data(), c.first.size());
		RawData blob;
		EXPECT_EQ(c.second, error_of([&]{ blob.open_io(mem, "h"); }));
		// The first call has already read from mem, so the second may fail for another reason;
		// only the type of the exception is compared.
		EXPECT_THROW(blob.open_io(mem, "h"), data_error);
	}
}

TEST(RawData, OpenedOnceReadOnce)
{
	// A size of 2, two zero bytes and then "xy": 14+2 bytes.
	const std::string bytes("QDR\x01\0\0\0\0\0\0\0\x02\0\0xy", 16);
	Qor::IO::Memory mem(bytes.data(), bytes.size());
	RawData blob;
	EXPECT_EQ("no input", error_of([&]{ blob.load(); }));
	EXPECT_EQ("no data", error_of([&]{ blob.write(mem, false); }));
	blob.open_io(mem, "b");
	EXPECT_EQ("input already exists", error_of([&]{ blob.open_io(mem, "b"); }));
	blob.load();
	// A load uses up the input, so a second one fails for want of input before the data already
	// held matters.
	EXPECT_EQ("no input", error_of([&]{ blob.load(); }));
	char buf[2];
	EXPECT_EQ("no input", error_of([&]{ blob.load_into(buf, 2); }));

	// With the old input gone a new one can be opened, but the blob still holds data and refuses
	// to load over it.
	Qor::IO::Memory again(bytes.data(), bytes.size());
	blob.open_io(again, "b");
	EXPECT_EQ("already loaded", error_of([&]{ blob.load(); }));
	EXPECT_EQ("xy", std::string(blob.get_data(), 2));
}

TEST(RawData, DetectNeedsExactlyTheMagic)
{
	EXPECT_TRUE(RawData::detect(std::string("QDR\x01", 4)));
	EXPECT_FALSE(RawData::detect("QDR"));
	// Without the length the literal would end at its NUL and be the valid four-byte magic.
	EXPECT_FALSE(RawData::detect(std::string("QDR\x01\x00", 5)));
	EXPECT_FALSE(RawData::detect(std::string("QDR\x02", 4)));
}

TEST(RawData, OpensFilesThroughTheCollection)
{
	const std::string bytes("QDR\x01\0\0\0\0\0\0\0\x03\0\0abc", 17);
	QorTest::Items coll;
	BuiltinSource src;
	src.add_object("blob", bytes.data(), bytes.size());
	coll.add_source(src);

	RawData blob;
	blob.open_file(coll, "blob");
	blob.load();
	EXPECT_EQ("abc", std::string(blob.get_data(), 3));
	RawData missing;
	EXPECT_THROW(missing.open_file(coll, "nothing"), Qor::IO::file_not_found);
}

TEST(RawData, WritesBlobsThatZlibAndTheReaderAccept)
{
	// 256+1000 bytes make 1256, or 0x04e8, so two different bytes of the size field are in use and
	// a wrong byte order would show.
	std::string data = all_bytes()+std::string(1000, 'z');
	for(bool compress: { false, true })
	{
		SCOPED_TRACE(compress);
		RawData out;
		out.set_data(data.data(), data.size());
		std::string written(4096, '\0');
		Qor::IO::Memory mem(&written[0], written.size(), Qor::IO::WRITE);
		out.write(mem, compress);
		// Cuts the string to what was written; the room of 4096 has to exceed the 1270 bytes of
		// the uncompressed blob.
		written.resize(mem.tell());

		// An assertion that stops the test, as substr(14) would throw on anything shorter.
		ASSERT_GE(written.size(), 14u);
		// The size field holds the length before compression, so only the last byte differs
		// between the two forms.
		EXPECT_EQ(std::string("QDR\x01\0\0\0\0\0\0\x04\xe8\0", 13)+(compress ? '\x01' : '\0'), written.substr(0, 14));
		std::string body = written.substr(14);
		if(compress)
		{
			std::string plain(data.size(), '\0');
			// On entry the room in plain, on return the number of bytes unpacked.
			uLongf len = plain.size();
			ASSERT_EQ(Z_OK, uncompress(reinterpret_cast<Bytef*>(&plain[0]), &len,
				reinterpret_cast<const Bytef*>(body.data()), body.size()));
			EXPECT_EQ(data, plain.substr(0, len));
		}
		else
			EXPECT_EQ(data, body);

		Qor::IO::Memory in(written.data(), written.size());
		RawData back;
		back.open_io(in, "w");
		back.load();
		EXPECT_EQ(data, std::string(back.get_data(), back.get_size()));
	}
}

TEST(RawData, StreamOfUnknownLengthIsReadAsItArrives)
{
	// A blob inside a zlib stream: the blob's input cannot tell how much follows.
	const std::string blob = std::string("QDR\x01\0\0\x01\0\0\0\0\0\0\0", 14)+"only a little";
	std::string packed(compressBound(blob.size()), '\0');
	uLongf len = packed.size();
	ASSERT_EQ(Z_OK, compress2(reinterpret_cast<Bytef*>(&packed[0]), &len, reinterpret_cast<const Bytef*>(blob.data()), blob.size(), 9));
	Qor::IO::Memory mem(packed.data(), len);
	Qor::IO::ZlibCompressed z(mem, Qor::IO::READ);
	RawData raw;
	raw.open_io(z, "z");
	// Opening takes the header at its word: the size bytes 00 00 01 00 00 00 00 00 are 2^40. Only
	// 13 bytes follow, which load finds out by reading.
	EXPECT_EQ(std::uint64_t(1)<<40, raw.get_size());
	EXPECT_EQ("z: Truncated data", error_of([&]{ raw.load(); }));
}
