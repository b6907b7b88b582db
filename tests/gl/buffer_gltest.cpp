// Buffers against the GL driver.  The same tests run again without direct
// state access, buffer storage and the mapbuffer unit (see CMakeLists.txt).
#include <cstring>
#include <limits>
#include "gl/buffer.h"
#include "gl/error.h"
#include "gl/extensions/arb_direct_state_access.h"
#include "tests/gl/error_text.h"
#include "tests/gl/gl_device_test.h"

using namespace Qor::GL;
using QorTest::error_text;
using QorTest::read_buffer;

namespace {

using BufferTest = QorTest::CheckedGLDeviceTest;

// Consecutive values make a misplaced byte visible; past 255 they start again at 0.
std::vector<unsigned char> sequence(unsigned n, unsigned char first)
{
	std::vector<unsigned char> bytes(n);
	for(unsigned i=0; i<n; ++i)
		bytes[i] = first+i;
	return bytes;
}

} // namespace

TEST_F(BufferTest, StorageIsAllocatedOnce)
{
	Buffer buffer;
	EXPECT_EQ(0u, buffer.get_size());
	EXPECT_EQ(STATIC, buffer.get_usage());
	EXPECT_EQ("Buffer::storage", error_text<std::invalid_argument>([&]{ buffer.storage(0, STATIC); }));
	// Beyond what the GL's signed sizes can hold.
	EXPECT_EQ("Buffer::storage", error_text<std::invalid_argument>([&]{ buffer.storage(std::uint64_t(1)<<63, STATIC); }));
	EXPECT_EQ(0u, buffer.get_size());

	buffer.storage(64, STREAMING);
	// Asking again for the same size is accepted, but the usage of the first call stays in force.
	buffer.storage(64, STATIC);
	EXPECT_EQ(STREAMING, buffer.get_usage());
	// A different size is refused even though the usage matches, and the old storage stays.
	EXPECT_EQ("Buffer::storage", error_text<incompatible_data>([&]{ buffer.storage(128, STREAMING); }));
	EXPECT_EQ(64u, buffer.get_size());
	// The size is read from the driver too, not just from the object's own record.
	EXPECT_EQ(64, read_buffer(buffer.get_id()).size);
}

TEST_F(BufferTest, RangesAreChecked)
{
	Buffer buffer;
	const std::vector<unsigned char> bytes = sequence(8, 1);
	// Without storage even an empty range is an invalid operation rather than a range error.
	EXPECT_EQ("Buffer::sub_data", error_text<invalid_operation>([&]{ buffer.sub_data(0, 0, bytes.data()); }));
	EXPECT_EQ("Buffer::sub_data_async", error_text<invalid_operation>([&]{ buffer.sub_data_async(0, 0); }));
	buffer.storage(64, STATIC);

	const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
	// An empty range may start at the very end, 64, but not beyond it. In the last three rows the
	// 64-bit sums wrap to 1, 0 and 0, so a plain test of offset plus length against 64 would let
	// them through.
	const struct { std::uint64_t offset, length; bool ok; } rows[] =
	{
		{ 60, 4, true },
		{ 60, 5, false },
		{ 64, 0, true },
		{ 65, 0, false },
		{ 0, 64, true },
		{ 0, 65, false },
		// Sums that would wrap to a small number.
		{ max, 2, false },
		{ 8, max-7, false },
		{ max-63, 64, false }
	};
	std::vector<unsigned char> data(64);
	for(const auto& r: rows)
	{
		const std::string expected = (r.ok ? "<no error>" : "Buffer::sub_data");
		EXPECT_EQ(expected, error_text<std::out_of_range>([&]{ buffer.sub_data(r.offset, r.length, data.data()); }))
			<< r.offset << '+' << r.length;
		const std::string expected_async = (r.ok ? "<no error>" : "Buffer::sub_data_async");
		// The returned transfer is a temporary that ends with the statement and unmaps the buffer.
		// If it stayed alive, the next accepted row could not map again.
		EXPECT_EQ(expected_async, error_text<std::out_of_range>([&]{ buffer.sub_data_async(r.offset, r.length); }))
			<< r.offset << '+' << r.length;
	}
	EXPECT_FALSE(buffer.is_mapped());
}

TEST_F(BufferTest, WritesReachTheDriver)
{
	Buffer buffer;
	buffer.storage(16, STATIC);
	buffer.data(sequence(16, 100).data());
	buffer.sub_data(4, 3, sequence(3, 1).data());
	// Bytes 4 to 6 are replaced, and the others keep 100 plus their position.
	const std::vector<unsigned char> expected = { 100, 101, 102, 103, 1, 2, 3, 107, 108, 109, 110, 111, 112, 113, 114, 115 };
	EXPECT_EQ(expected, read_buffer(buffer.get_id()).bytes);
}

TEST_F(BufferTest, MappingRoundTrip)
{
	Buffer buffer;
	EXPECT_EQ("Buffer::map", error_text<invalid_operation>([&]{ buffer.map(); }));
	EXPECT_EQ("Buffer::unmap", error_text<invalid_operation>([&]{ buffer.unmap(); }));
	buffer.storage(32, STATIC);
	buffer.data(sequence(32, 0).data());
	// Having storage is not enough for unmap; there must be a mapping to end.
	EXPECT_EQ("Buffer::unmap", error_text<invalid_operation>([&]{ buffer.unmap(); }));

	unsigned char* address = static_cast<unsigned char*>(buffer.map());
	EXPECT_TRUE(buffer.is_mapped());
	EXPECT_TRUE(read_buffer(buffer.get_id()).mapped);
	EXPECT_EQ("Buffer::map", error_text<invalid_operation>([&]{ buffer.map(); }));
	// The mapping shows the present contents, so writing part of it must leave the rest intact.
	EXPECT_EQ(sequence(32, 0), std::vector<unsigned char>(address, address+32));
	// Just the last two of the 32 bytes change, which also checks that the mapping reaches the
	// end.
	std::memcpy(address+30, "xy", 2);
	buffer.unmap();

	// The driver must see the buffer unmapped, whichever units are available.
	const QorTest::BufferContents contents = read_buffer(buffer.get_id());
	EXPECT_FALSE(contents.mapped);
	std::vector<unsigned char> expected = sequence(32, 0);
	expected[30] = 'x';
	expected[31] = 'y';
	EXPECT_EQ(expected, contents.bytes);

	// Usable again after the mapping.
	buffer.sub_data(0, 1, "z");
	EXPECT_EQ('z', read_buffer(buffer.get_id()).bytes[0]);
}

TEST_F(BufferTest, TransferUnmapsWhenItEnds)
{
	Buffer buffer;
	buffer.storage(16, STATIC);
	{
		Buffer::AsyncTransfer transfer = buffer.sub_data_async(4, 8);
		EXPECT_EQ(4u, transfer.get_offset());
		EXPECT_EQ(8u, transfer.get_size());
		// The address is that of the buffer's start, not of the range, so the offset 4 is added by
		// hand.
		std::memcpy(static_cast<char*>(transfer.get_address())+4, "abcdefgh", 8);
		// Ownership of the mapping passes to the new object. The old one is left with a null
		// address, so when both go out of scope the buffer is unmapped once.
		Buffer::AsyncTransfer moved(std::move(transfer));
		EXPECT_EQ(nullptr, transfer.get_address());
		EXPECT_TRUE(buffer.is_mapped());
	}
	EXPECT_FALSE(buffer.is_mapped());
	const std::vector<unsigned char> bytes = read_buffer(buffer.get_id()).bytes;
	EXPECT_EQ("abcdefgh", std::string(bytes.begin()+4, bytes.begin()+12));

	// Move assignment ends the target's own transfer first.
	Buffer other;
	other.storage(8, STATIC);
	// Declared after both buffers, this transfer is destroyed before them and so ends its mapping
	// while the target still exists.
	Buffer::AsyncTransfer transfer = buffer.sub_data_async(0, 16);
	transfer = other.sub_data_async(0, 8);
	EXPECT_FALSE(buffer.is_mapped());
	EXPECT_TRUE(other.is_mapped());
}

TEST_F(BufferTest, TooSmallMessage)
{
	Buffer buffer;
	buffer.storage(256, STATIC);
	// A requirement equal to the size is met.
	EXPECT_EQ("<no error>", error_text<buffer_too_small>([&]{ buffer.require_size(256); }));
	EXPECT_EQ("buffer has 256 bytes; 300 required", error_text<buffer_too_small>([&]{ buffer.require_size(300); }));
	// The largest 64-bit value must appear in full, which a narrower type in the message would cut
	// short.
	EXPECT_EQ("buffer has 256 bytes; 18446744073709551615 required",
		error_text<buffer_too_small>([&]{ buffer.require_size(std::numeric_limits<std::uint64_t>::max()); }));
}

TEST_F(BufferTest, ScratchBindingFollowsTheBuffer)
{
	auto array_binding = []{ GLint id = 0; glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &id); return GLuint(id); };
	// Held by pointer so that it can be destroyed in the middle of the test.
	auto buffer = std::make_unique<Buffer>();
	buffer->storage(4, STATIC);
	buffer->sub_data(0, 4, "abcd");
	if(GL_ARB_direct_state_access)
	{
		// With direct state access the buffer is written through its id, so the array binding
		// stays untouched.
		EXPECT_EQ(nullptr, device.scratch_buffer);
		EXPECT_EQ(0u, array_binding());
	}
	else
	{
		// Bound once for editing, and unbound when the buffer goes away.
		EXPECT_EQ(buffer.get(), device.scratch_buffer);
		EXPECT_EQ(buffer->get_id(), array_binding());
		buffer.reset();
		EXPECT_EQ(nullptr, device.scratch_buffer);
		EXPECT_EQ(0u, array_binding());
	}
}
