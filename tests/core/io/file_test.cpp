/*
 * Checks an unbuffered file stream against the real file system: open modes, seeking, end-of-file
 * reporting, error texts, descriptor flags and closing. Each test declares its temporary directory
 * first, so the directory is removed after the streams declared later have closed. Contents are
 * checked through a separate read of the path, which shows what has reached the file rather than
 * what a stream still holds.
 */
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <fcntl.h>
#include <gtest/gtest.h>
#include "core/exceptions.h"
#include "core/io/buffered.h"
#include "core/io/exceptions.h"
#include "core/io/file.h"
#include "io_test_utils.h"

using namespace Qor::IO;
using IOTest::expect_error;
using IOTest::read_file;
using IOTest::write_file;

namespace {

std::string read_all(Base& in)
{
	std::string data;
	// Smaller than the test data, so the loop must join several reads: "hello world" arrives as 7
	// bytes, then 4, then the 0 that ends it.
	char buf[7];
	while(std::size_t n = in.read(buf, sizeof(buf)))
		data.append(buf, n);
	return data;
}

bool close_on_exec(File& f)
{
	return fcntl(*f.get_handle(READ_WRITE), F_GETFD)&FD_CLOEXEC;
}

} // namespace

TEST(File, WriteReadAppend)
{
	IOTest::TempDir dir;
	std::string path = dir/"f";
	{
		File out(path, WRITE);
		EXPECT_EQ(5u, out.write("hello"));
	}
	{
		// Naming CREATE alone leaves out TRUNCATE, so the five bytes already there survive and the
		// new ones follow them.
		File out(path, WRITE|APPEND, CREATE);
		EXPECT_EQ(6u, out.write(" world"));
	}
	EXPECT_EQ("hello world", read_file(path));

	File in(path);
	EXPECT_EQ("hello world", read_all(in));
	expect_error<invalid_access>([&]{ in.write("x"); }, "write");

	// Writing without TRUNCATE overwrites in place.
	{
		File out(path, WRITE, CREATE);
		out.write("J");
	}
	EXPECT_EQ("Jello world", read_file(path));
	{
		// With no create mode given, opening for writing empties the file even though nothing is
		// written.
		File out(path, WRITE);
	}
	EXPECT_EQ("", read_file(path));
}

TEST(File, SeekAndEndOfFile)
{
	IOTest::TempDir dir;
	write_file(dir/"f", "0123456789");
	File f(dir/"f", READ_WRITE, CREATE);
	int eofs = 0;
	f.signal_end_of_file.connect([&eofs]{ ++eofs; });

	struct Case { SeekOffset offset; SeekType type; SeekOffset expect; char next; };
	// The cases run in order on one stream, and the get() after each seek moves on by one. After
	// the first case the position is 4, so CURRENT+2 gives 6; the next get() leaves 7, so
	// CURRENT-1 gives 6 again.
	const Case cases[] = {
		{ 3, SEEK_FROM_START, 3, '3' },
		{ 2, SEEK_FROM_CURRENT, 6, '6' },
		{ -1, SEEK_FROM_CURRENT, 6, '6' },
		{ -2, SEEK_FROM_END, 8, '8' },
		{ 0, SEEK_FROM_START, 0, '0' },
	};
	for(const Case& c: cases)
	{
		EXPECT_EQ(c.expect, f.seek(c.offset, c.type));
		EXPECT_EQ(c.expect, f.tell());
		EXPECT_EQ(c.next, f.get());
	}

	EXPECT_EQ("123456789", read_all(f));
	EXPECT_TRUE(f.eof());
	EXPECT_EQ(-1, f.get());
	// Both read_all's last read and the get() met the end, yet the signal fires once until a seek
	// clears the state.
	EXPECT_EQ(1, eofs);

	EXPECT_EQ(10, f.seek(0, SEEK_FROM_END));
	EXPECT_FALSE(f.eof());
	// A read of zero bytes returns 0 without counting as meeting the end, even at position 10.
	EXPECT_EQ(0u, f.read(nullptr, 0));
	EXPECT_FALSE(f.eof());
	EXPECT_EQ(-1, f.get());
	EXPECT_EQ(2, eofs);

	expect_error<bad_seek>([&]{ f.seek(-11, SEEK_FROM_END); }, "END-11");
	expect_error<std::invalid_argument>([&]{ f.seek(0, static_cast<SeekType>(3)); }, "IO::sys_seek");
	// Neither rejected seek moved the position.
	EXPECT_EQ(10, f.tell());
}

TEST(File, OpenErrors)
{
	IOTest::TempDir dir;
	std::string missing = dir/"missing";
	expect_error<file_not_found>([&]{ File f(missing); }, missing);
	// Creation flags don't apply to a read-only open: a missing file stays an error.
	expect_error<file_not_found>([&]{ File f(missing, READ, CREATE|TRUNCATE); }, missing);

	write_file(dir/"f", "x");
	expect_error<file_already_exists>([&]{ File f(dir/"f", WRITE, CREATE|EXCLUSIVE); }, dir/"f");
	// EXCLUSIVE is valid only together with CREATE and without TRUNCATE; unknown bits are refused
	// too.
	expect_error<std::invalid_argument>([&]{ File f(dir/"new", WRITE, EXCLUSIVE); }, "File::File create");
	expect_error<std::invalid_argument>([&]{ File f(dir/"new", WRITE, CREATE|TRUNCATE|EXCLUSIVE); }, "File::File create");
	expect_error<std::invalid_argument>([&]{ File f(dir/"new", WRITE, static_cast<CreateMode>(8)); }, "File::File create");
	expect_error<std::invalid_argument>([&]{ File f(dir/"new", APPEND); }, "File::File mode");
	EXPECT_EQ("", read_file(dir/"new"));

	// A path that goes through a regular file fails with ENOTDIR, which has no exception type of
	// its own and is reported with the system's error text.
	std::string in_file = dir/"f/x";
	expect_error<Qor::system_error>([&]{ File f(in_file, WRITE); },
		"open("+in_file+"): "+std::strerror(ENOTDIR));
}

TEST(File, CloseOnExecUnlessInheritable)
{
	IOTest::TempDir dir;
	File plain(dir/"a", WRITE);
	EXPECT_TRUE(close_on_exec(plain));
	plain.set_inherit(true);
	EXPECT_FALSE(close_on_exec(plain));
	EXPECT_TRUE(plain.get_mode()&INHERITABLE);

	File inherited(dir/"b", WRITE|INHERITABLE);
	EXPECT_FALSE(close_on_exec(inherited));
	inherited.set_inherit(false);
	EXPECT_TRUE(close_on_exec(inherited));

	inherited.set_block(false);
	EXPECT_TRUE(fcntl(*inherited.get_handle(WRITE), F_GETFL)&O_NONBLOCK);
	EXPECT_TRUE(inherited.get_mode()&NON_BLOCKING);
	expect_error<invalid_access>([&]{ inherited.get_handle(READ); }, "read");
}

TEST(File, ClosingWritesOutTheLayerAbove)
{
	IOTest::TempDir dir;
	auto f = std::make_unique<File>(dir/"f", WRITE);
	Buffered buf(*f, 16);
	buf.write("pending");
	EXPECT_EQ("", read_file(dir/"f"));
	// The file goes first while the buffer above it still holds 7 of its 16 bytes, so closing has
	// to ask that layer to write them out.
	f.reset();
	EXPECT_EQ("pending", read_file(dir/"f"));
}

TEST(File, DestructorSwallowsFailingFlush)
{
	IOTest::TempDir dir;
	// The handler's exception is raised while the destructor runs; escaping from there would end
	// the program, so it has to be caught inside.
	EXPECT_NO_THROW({
		File f(dir/"f", WRITE);
		f.signal_flush_required.connect([]{ throw std::runtime_error("disk full"); });
	});
}
