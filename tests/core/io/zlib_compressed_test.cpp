/*
 * Tests a layer that deflates what is written to the stream below it and inflates what is read
 * from there. Results are compared with zlib's own functions and with an external Python script,
 * so an error made alike in both directions can't cancel out. A compressed stream is complete only
 * once the layer is destroyed, which is why writers sit in inner scopes and are declared after the
 * stream they write to. Tests that need Python are skipped when it is absent.
 */
#include <cstdlib>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <gtest/gtest.h>
#include <zlib.h>
#include "core/exceptions.h"
#include "core/io/buffered_file.h"
#include "core/io/exceptions.h"
#include "core/io/file.h"
#include "core/io/memory.h"
#include "core/io/zlib_compressed.h"
#include "io_test_utils.h"

using namespace Qor::IO;
using IOTest::expect_error;
using IOTest::read_file;
using IOTest::write_file;

namespace {

/// Text-like data with some repetition and some noise, so that deflate has work of both kinds.
std::string sample(std::size_t n)
{
	std::string data;
	// A fixed seed and wrapping unsigned arithmetic give the same bytes for the same size on each
	// call, so a test can call this again for the expected data instead of storing it.
	unsigned x = 12345;
	while(data.size()<n)
	{
		x = x*1103515245+12345;
		if(x%5)
			data += "the quick brown fox "+std::to_string(x%1000)+"\n";
		else
			data += static_cast<char>(x>>16);
	}
	// The last piece may overshoot, so the result is cut to exactly n bytes.
	data.resize(n);
	return data;
}

bool have_python()
{
	// Being static, the probe starts a process once and later calls reuse its answer.
	static const bool found = std::system("python3 -c '' 2>/dev/null")==0;
	return found;
}

/// Runs the python zlib oracle: a command and pairs of input and output files.
void oracle(const std::string& args)
{
	// The script's path is a macro that must expand to a string literal, since it is joined to its
	// neighbours at compile time.
	std::string cmd = "python3 " QOR_ZLIB_ORACLE " "+args;
	EXPECT_EQ(0, std::system(cmd.c_str())) << cmd;
}

std::string compress_with_zlib(const std::string& data)
{
	// len goes in as the room available, the worst case for this input, and comes out as the size
	// used; the string is then cut to it.
	uLongf len = compressBound(data.size());
	std::string out(len, '\0');
	EXPECT_EQ(Z_OK, compress2(reinterpret_cast<Bytef*>(&out[0]), &len,
		reinterpret_cast<const Bytef*>(data.data()), data.size(), 9));
	out.resize(len);
	return out;
}

// Reads until a call returns 0 and expects end-of-file then. Errors from inflating pass through to
// the caller, and chunk sets the size of each read request.
std::string inflate_all(Base& below, std::size_t chunk = 777)
{
	ZlibCompressed z(below, READ);
	std::string out;
	std::string buf(chunk, '\0');
	while(std::size_t n = z.read(&buf[0], chunk))
		out.append(buf, 0, n);
	EXPECT_TRUE(z.eof());
	return out;
}

} // namespace

TEST(ZlibCompressed, HelloRoundTrip)
{
	char buf[64];
	Memory mem(buf, sizeof(buf), READ_WRITE);
	{
		ZlibCompressed z(mem, WRITE);
		EXPECT_EQ(5u, z.write("hello"));
	}
	// Writing began at position 0, so the position after the layer has finished is the compressed
	// length.
	std::size_t len = mem.tell();
	char out[16];
	uLongf out_len = sizeof(out);
	ASSERT_EQ(Z_OK, uncompress(reinterpret_cast<Bytef*>(out), &out_len, reinterpret_cast<Bytef*>(buf), len));
	EXPECT_EQ("hello", std::string(out, out_len));

	Memory in(buf, len);
	ZlibCompressed z(in, READ);
	EXPECT_EQ(0u, z.read(out, 0));
	EXPECT_EQ(5u, z.read(out, sizeof(out)));
	EXPECT_EQ("hello", std::string(out, 5));
	// All five bytes are out, but the end is reported only when a further read finds nothing.
	EXPECT_FALSE(z.eof());
	EXPECT_EQ(-1, z.get());
	EXPECT_TRUE(z.eof());
}

TEST(ZlibCompressed, OutsideImplementationReadsWhatWeWrite)
{
	if(!have_python())
		GTEST_SKIP() << "python3 is not installed";
	IOTest::TempDir dir;
	const std::size_t sizes[] = { 0, 1, 1024, 1025, 200000 };
	std::string files;
	for(std::size_t size: sizes)
	{
		const std::string data = sample(size);
		std::string name = dir/std::to_string(size);
		// Declared before the compressor, so it is destroyed after it: the closing deflate output
		// still finds an open file, which then writes out its own buffer. Both are gone before the
		// script runs.
		BufferedFile out(name+".z", WRITE);
		// With no mode given, the direction comes from the stream below, here write-only.
		ZlibCompressed z(out);
		// Pieces of odd sizes, some larger than the layer's buffers.
		std::size_t pos = 0;
		// The pieces run 1, 4, 13, 40, 121, 364, 1093, 1241 and so on, never above 2039, with the
		// last cut to what is left. For size 0 nothing is written, and the destructor alone must
		// produce a valid empty stream.
		for(std::size_t piece=1; pos<data.size(); piece = piece*3%2039+1)
		{
			std::size_t n = std::min(piece, data.size()-pos);
			ASSERT_EQ(n, z.write(data.data()+pos, n));
			pos += n;
		}
		files += " "+name+".z "+name;
	}
	oracle("decompress"+files);
	for(std::size_t size: sizes)
		EXPECT_EQ(sample(size), read_file(dir/std::to_string(size))) << size;
}

TEST(ZlibCompressed, WeReadWhatOutsideImplementationWrites)
{
	if(!have_python())
		GTEST_SKIP() << "python3 is not installed";
	IOTest::TempDir dir;
	const std::string data = sample(100000);
	write_file(dir/"in", data);
	for(std::string how: { "compress9", "compress1", "compress0", "compress-flushed" })
	{
		oracle(how+" "+(dir/"in")+" "+(dir/how));
		// What follows the compressed data in the file is never delivered.
		write_file(dir/how, read_file(dir/how)+"trailing bytes");
		BufferedFile in(dir/how);
		EXPECT_EQ(data, inflate_all(in)) << how;
	}
}

TEST(ZlibCompressed, ReadsOfAnySizeDeliverTheSameBytes)
{
	const std::string data = sample(200000);
	const std::string packed = compress_with_zlib(data);
	// The sizes run from single bytes to more than the whole data, with 1023 and 1024 on either
	// side of a power of two.
	for(std::size_t chunk: { 1, 1023, 1024, 4096, 65536, 300000 })
	{
		Memory mem(packed.data(), packed.size());
		EXPECT_EQ(data, inflate_all(mem, chunk)) << chunk;
	}

	// Small reads leave inflated bytes pending; a large read must deliver those first.
	Memory mem(packed.data(), packed.size());
	ZlibCompressed z(mem, READ);
	const std::size_t sizes[] = { 1, 5000, 300, 1024, 7, 65536, 2 };
	std::string out;
	std::string buf(65536, '\0');
	for(std::size_t i=0; ; ++i)
	{
		// The sizes repeat in a cycle, so the 5000-byte and 65536-byte reads each follow a small
		// one.
		std::size_t n = z.read(&buf[0], sizes[i%std::size(sizes)]);
		if(!n)
			break;
		out.append(buf, 0, n);
	}
	EXPECT_EQ(data, out);
	EXPECT_TRUE(z.eof());
}

TEST(ZlibCompressed, FlushOfTheStreamBelowWritesOutEverything)
{
	if(!have_python())
		GTEST_SKIP() << "python3 is not installed";
	IOTest::TempDir dir;
	const std::string data = sample(300000);
	{
		File out(dir/"z", WRITE);
		ZlibCompressed z(out);
		z.write(data);
		// Syncing the file makes the layer above push out its pending deflate data first. The copy
		// taken next must yield all data so far, though the stream has no end mark yet; hence the
		// script's separate command for partial input.
		out.sync();
		IOTest::write_file(dir/"partial", read_file(dir/"z"));
		// Nothing new since the last flush: zlib answers Z_BUF_ERROR, which is no failure.
		EXPECT_NO_THROW(out.sync());
		z.write("more");
	}
	oracle("decompress-partial "+(dir/"partial")+" "+(dir/"out1"));
	oracle("decompress "+(dir/"z")+" "+(dir/"out2"));
	EXPECT_EQ(data, read_file(dir/"out1"));
	EXPECT_EQ(data+"more", read_file(dir/"out2"));
}

TEST(ZlibCompressed, CorruptAndTruncatedInput)
{
	const std::string data = sample(20000);
	std::string packed = compress_with_zlib(data);

	std::string corrupt = packed;
	// Flips bits in 20 bytes well past the stream's header, so inflating starts normally and fails
	// on the way.
	for(std::size_t i=100; i<120; ++i)
		corrupt[i] ^= 0x55;
	Memory bad(corrupt.data(), corrupt.size());
	try
	{
		inflate_all(bad);
		ADD_FAILURE() << "corrupt data inflated";
	}
	catch(const zlib_error& e)
	{
		EXPECT_STREQ("inflate: data error", e.what());
		EXPECT_EQ(Z_DATA_ERROR, e.get_code());
	}

	Memory cut(packed.data(), packed.size()/2);
	// Input that stops halfway is not an error: the layer delivers what it could inflate and then
	// reports end-of-file. The result must be a true, non-empty prefix of the data.
	std::string got = inflate_all(cut);
	EXPECT_LT(0u, got.size());
	EXPECT_LT(got.size(), data.size());
	EXPECT_EQ(data.substr(0, got.size()), got);
}

TEST(ZlibCompressed, DirectionAndUnsupported)
{
	IOTest::TempDir dir;
	File rw(dir/"f", READ_WRITE);
	// A stream open both ways gives no direction to adopt, so the caller has to choose one, as the
	// next line does.
	expect_error<invalid_access>([&]{ ZlibCompressed z(rw); }, "read-write");
	ZlibCompressed reader(rw, READ);
	expect_error<invalid_access>([&]{ reader.write("x"); }, "write");
	expect_error<Qor::unsupported>([&]{ reader.set_block(true); }, "ZlibCompressed::set_block");
	expect_error<Qor::unsupported>([&]{ reader.get_handle(READ); }, "ZlibCompressed::get_handle");

	// Opens read-only the file that rw created above; asking to write through it is refused at
	// construction.
	File ro(dir/"f");
	expect_error<invalid_access>([&]{ ZlibCompressed z(ro, WRITE); }, "write");
}

TEST(ZlibCompressed, StreamBelowThatTakesNothing)
{
	const std::string data = sample(500000);
	IOTest::Sink below;
	below.room = 0;
	{
		ZlibCompressed z(below);
		std::size_t n = z.write(data);
		// The layer accepts input until its own buffers are full and the sink has refused their
		// output, so the count is above zero but short of the 500000 bytes offered.
		EXPECT_LT(0u, n);
		EXPECT_LT(n, data.size());
	}

	// Finishing in the destructor meets the failure; it must not leave the destructor.
	below.room = 1000000;
	// The three bytes stay in the layer until it is destroyed, by which time the sink throws. The
	// sink is declared outside and outlives the layer.
	EXPECT_NO_THROW({
		ZlibCompressed z(below);
		z.write("abc");
		below.throws = true;
	});
}
