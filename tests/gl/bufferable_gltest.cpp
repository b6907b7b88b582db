// Chains of bufferables in real buffers.  The same tests run again without
// direct state access, buffer storage and the mapbuffer unit.
#include <algorithm>
#include <limits>
#include "gl/bufferable.h"
#include "gl/error.h"
#include "tests/gl/error_text.h"
#include "tests/gl/gl_device_test.h"

using namespace Qor::GL;
using QorTest::error_text;
using QorTest::read_buffer;

namespace {

using BufferableTest = QorTest::CheckedGLDeviceTest;

/// n bytes of one value, with a chosen alignment.
class Block: public Bufferable
{
public:
	std::vector<unsigned char> bytes;
	unsigned alignment;
	/// Reported instead of the real size when not 0.
	std::uint64_t claimed_size = 0;

	// The alignment defaults to 1, so blocks follow each other without gaps unless a test asks for
	// them.
	Block(std::size_t n, unsigned char value, unsigned a = 1): bytes(n, value), alignment(a) { }
	Block(Block&&) = default;

	std::uint64_t get_data_size() const override { return claimed_size ? claimed_size : bytes.size(); }
	const void* get_data_pointer() const override { return bytes.data(); }
	unsigned get_alignment() const override { return alignment; }

	// Marking is what makes the next refresh upload the change; tests that need an unnoticed
	// change write to bytes directly.
	void fill(unsigned char value)
	{
		std::fill(bytes.begin(), bytes.end(), value);
		mark_dirty();
	}

	// New bytes repeat the last value. The change of size also moves whatever follows in the
	// chain, so the offsets are updated as well as the block marked.
	void resize(std::size_t n)
	{
		bytes.resize(n, bytes.empty() ? 0 : bytes.back());
		mark_dirty();
		update_offsets();
	}
};

/// Links the members into one chain in the given order.
void chain(Buffer& buffer, std::initializer_list<Bufferable*> members)
{
	Bufferable* last = nullptr;
	for(Bufferable* m: members)
	{
		// The first member gets a null predecessor and so starts its chain.
		m->use_buffer(&buffer, last);
		last = m;
	}
}

// Call it after the chain is complete: the required size covers the whole chain, whichever member
// is passed.
void make_storage(Buffer& buffer, const Bufferable& chain)
{
	buffer.storage(chain.get_required_buffer_size(false), STATIC);
}

void refresh(std::initializer_list<Bufferable*> members)
{
	for(Bufferable* m: members)
		m->refresh(0);
}

/// The buffer's bytes as a string, one character per byte (0 shown as '.').
std::string text_of(const Buffer& buffer)
{
	std::string text;
	for(unsigned char c: read_buffer(buffer.get_id()).bytes)
		text += (c ? char(c) : '.');
	return text;
}

} // namespace

TEST_F(BufferableTest, ChainOffsetsAndRemoval)
{
	Buffer buffer;
	Block a(10, 'a'), c(30, 'c');
	auto b = std::make_unique<Block>(20, 'b');
	EXPECT_EQ(nullptr, a.get_buffer());
	EXPECT_EQ(0u, a.get_dirty());
	chain(buffer, { &a, b.get(), &c });
	EXPECT_EQ(0u, a.get_offset());
	EXPECT_EQ(10u, b->get_offset());
	EXPECT_EQ(30u, c.get_offset());
	EXPECT_EQ(60u, a.get_required_buffer_size(false));
	// A member in the middle reports the size of the whole chain, 10+20+30, and with an alignment
	// of 1 rounding the end changes nothing.
	EXPECT_EQ(60u, b->get_required_buffer_size(true));

	make_storage(buffer, a);
	for(Bufferable* m: std::initializer_list<Bufferable*>{ &a, b.get(), &c })
	{
		EXPECT_EQ(0xFF, m->get_dirty());
		m->refresh(0);
		EXPECT_EQ(0u, m->get_dirty());
	}
	EXPECT_EQ(std::string(10, 'a')+std::string(20, 'b')+std::string(30, 'c'), text_of(buffer));

	// Destroying the middle member closes the gap: the last one moves from 30 to 10 and has to be
	// uploaded again, while the first keeps its place and stays clean.
	b.reset();
	EXPECT_EQ(10u, c.get_offset());
	EXPECT_EQ(0xFF, c.get_dirty());
	EXPECT_EQ(0u, a.get_dirty());
	EXPECT_EQ(40u, a.get_required_buffer_size(false));
	c.refresh(0);
	// The upload covers bytes 10 to 39. Bytes 40 to 59 still hold what the last member wrote at
	// its old place, hence the further 20 characters.
	EXPECT_EQ(std::string(10, 'a')+std::string(30, 'c')+std::string(20, 'c'), text_of(buffer));
}

TEST_F(BufferableTest, JoinInTheMiddle)
{
	Buffer buffer;
	Block a(10, 'a'), b(20, 'b'), c(5, 'c');
	chain(buffer, { &a, &b });
	// Naming a predecessor that already has a follower puts the newcomer between the two, so b
	// moves from 10 to 15.
	c.use_buffer(&buffer, &a);
	EXPECT_EQ(0u, a.get_offset());
	EXPECT_EQ(10u, c.get_offset());
	EXPECT_EQ(15u, b.get_offset());
	EXPECT_EQ(35u, b.get_required_buffer_size(false));

	make_storage(buffer, a);
	refresh({ &a, &b, &c });
	EXPECT_EQ("aaaaaaaaaacccccbbbbbbbbbbbbbbbbbbbb", text_of(buffer));

	// Growing the newcomer moves what follows it.
	c.resize(7);
	EXPECT_EQ(17u, b.get_offset());
	// A moved member is dirty although its own bytes did not change, because the buffer holds them
	// at the old offset.
	EXPECT_EQ(0xFF, b.get_dirty());
	EXPECT_EQ(0u, a.get_dirty());
}

TEST_F(BufferableTest, AlignedOffsets)
{
	Block a(100, 'a', 256), b(40, 'b', 256);
	Buffer buffer;
	chain(buffer, { &a, &b });
	// The first block ends at 100, which is rounded up to the next multiple of 256. The second
	// then ends at 296, and passing true rounds that end up to 512.
	EXPECT_EQ(256u, b.get_offset());
	EXPECT_EQ(296u, a.get_required_buffer_size(false));
	EXPECT_EQ(512u, a.get_required_buffer_size(true));
	EXPECT_EQ(512u, b.get_required_buffer_size(true));
}

TEST_F(BufferableTest, RefusedPlacements)
{
	Buffer one, two;
	Block a(4, 'a'), b(4, 'b'), c(4, 'c');
	a.use_buffer(&one);
	b.use_buffer(&two);
	// A predecessor must be in the same buffer as the member and cannot be the member itself.
	// Refused calls leave the placements as they were, which the checks below confirm.
	EXPECT_EQ("Bufferable::use_buffer", error_text<std::invalid_argument>([&]{ b.use_buffer(&two, &a); }));
	EXPECT_EQ("Bufferable::use_buffer", error_text<std::invalid_argument>([&]{ c.use_buffer(&two, &a); }));
	EXPECT_EQ("Bufferable::use_buffer", error_text<std::invalid_argument>([&]{ a.use_buffer(&one, &a); }));
	EXPECT_EQ(&two, b.get_buffer());
	EXPECT_EQ(nullptr, c.get_buffer());
	EXPECT_EQ(4u, a.get_required_buffer_size(false));

	EXPECT_EQ("Bufferable::upload_data", error_text<invalid_operation>([&]{ c.upload_data(0, nullptr); }));
	EXPECT_EQ("Bufferable::create_async_updater", error_text<invalid_operation>([&]{ c.create_async_updater(); }));

	// A null buffer takes the member out of its chain.
	b.use_buffer(&one, &a);
	EXPECT_EQ(4u, b.get_offset());
	a.use_buffer(nullptr);
	EXPECT_EQ(nullptr, a.get_buffer());
	// With its predecessor gone, the remaining member moves to the start.
	EXPECT_EQ(0u, b.get_offset());
}

TEST_F(BufferableTest, TooSmallBufferAndMove)
{
	Buffer small;
	small.storage(256, STATIC);
	Block a(300, 'a');
	// Placing a member in a buffer that is too small is accepted; the size is checked when it is
	// refreshed.
	a.use_buffer(&small);
	EXPECT_EQ("buffer has 256 bytes; 300 required", error_text<buffer_too_small>([&]{ a.refresh(0); }));
	// The failed refresh keeps the block dirty, so nothing is taken as uploaded.
	EXPECT_EQ(0xFF, a.get_dirty());
	// Still checked at the next attempt.
	EXPECT_EQ("buffer has 256 bytes; 300 required", error_text<buffer_too_small>([&]{ a.refresh(0); }));

	Buffer large;
	large.storage(300, STATIC);
	a.change_buffer(&large);
	a.refresh(0);
	EXPECT_EQ(0u, a.get_dirty());
	EXPECT_EQ(std::string(300, 'a'), text_of(large));
}

TEST_F(BufferableTest, ChainEndsCannotWrap)
{
	Buffer buffer;
	buffer.storage(64, STATIC);
	Block huge(8, 'h'), tail(8, 't');
	// The claimed size is 2^64-4, so the tail's true end would be 2^64+4, which wraps to 4 and
	// would seem to fit into 64 bytes. The end is held at the maximum instead.
	huge.claimed_size = std::numeric_limits<std::uint64_t>::max()-3;
	chain(buffer, { &huge, &tail });
	// The tail's end stays beyond the buffer instead of wrapping to its start.
	EXPECT_EQ(std::numeric_limits<std::uint64_t>::max()-3, tail.get_offset());
	EXPECT_EQ(std::numeric_limits<std::uint64_t>::max(), tail.get_required_buffer_size(false));
	EXPECT_EQ(std::numeric_limits<std::uint64_t>::max(), huge.get_required_buffer_size(true));
	EXPECT_EQ("buffer has 64 bytes; 18446744073709551615 required", error_text<buffer_too_small>([&]{ tail.refresh(0); }));
	// The refused refresh wrote nothing; the dots stand for zero bytes.
	EXPECT_EQ(std::string(64, '.'), text_of(buffer));
}

TEST_F(BufferableTest, CleanMembersAreNotUploaded)
{
	Buffer buffer;
	Block a(4, 'a');
	a.use_buffer(&buffer);
	make_storage(buffer, a);
	a.refresh(0);
	// The bytes change without being marked, so the refresh below has no reason to upload them.
	std::fill(a.bytes.begin(), a.bytes.end(), 'x');
	a.refresh(0);
	EXPECT_EQ("aaaa", text_of(buffer));
	a.mark_dirty();
	a.refresh(0);
	EXPECT_EQ("xxxx", text_of(buffer));
}

TEST_F(BufferableTest, AsyncUpdaterCopiesDirtyMembers)
{
	Buffer buffer;
	Block a(2, 'a'), b(3, 'b'), c(4, 'c');
	chain(buffer, { &a, &b, &c });
	make_storage(buffer, a);
	// The first member is uploaded once and then changed, while the other two have never been
	// uploaded, so the updater finds all three dirty.
	a.refresh(0);
	a.fill('A');
	{
		// Created from the middle member, the updater still serves the whole chain.
		std::unique_ptr<Bufferable::AsyncUpdater> updater = b.create_async_updater();
		EXPECT_TRUE(buffer.is_mapped());
		// Another updater on the same buffer cannot map it again.
		EXPECT_EQ("Buffer::map", error_text<invalid_operation>([&]{ c.create_async_updater(); }));
		updater->upload_data();
		EXPECT_EQ(0u, a.get_dirty());
		EXPECT_EQ(0u, b.get_dirty());
		EXPECT_EQ(0u, c.get_dirty());
	}
	// The mapping lasts as long as the updater, not just until its upload is done.
	EXPECT_FALSE(buffer.is_mapped());
	EXPECT_EQ("AAbbbcccc", text_of(buffer));

	// Only the dirty member is copied.
	std::fill(b.bytes.begin(), b.bytes.end(), 'x');
	c.fill('C');
	// The temporary updater is gone at the end of the statement, so the buffer is unmapped before
	// it is read.
	c.create_async_updater()->upload_data();
	EXPECT_EQ("AAbbbCCCC", text_of(buffer));
}

TEST_F(BufferableTest, AsyncUpdaterBeyondTheBuffer)
{
	Buffer buffer;
	buffer.storage(8, STATIC);
	Block a(4, 'a'), b(5, 'b');
	chain(buffer, { &a, &b });
	// The first member alone would fit, but the range mapped is that of the chain, 9 bytes against
	// 8.
	EXPECT_EQ("Buffer::sub_data_async", error_text<std::out_of_range>([&]{ a.create_async_updater(); }));
	EXPECT_FALSE(buffer.is_mapped());
}

TEST_F(BufferableTest, MovedMemberKeepsItsPlace)
{
	Buffer buffer;
	auto a = std::make_unique<Block>(10, 'a');
	Block b(20, 'b'), c(30, 'c');
	chain(buffer, { a.get(), &b, &c });
	make_storage(buffer, *a);

	// The new object takes over the place in the chain, and the old one is left without a buffer.
	Block moved(std::move(b));
	EXPECT_EQ(nullptr, b.get_buffer());
	EXPECT_EQ(0u, b.get_offset());
	EXPECT_EQ(&buffer, moved.get_buffer());
	EXPECT_EQ(10u, moved.get_offset());
	EXPECT_EQ(60u, moved.get_required_buffer_size(false));
	moved.refresh(0);
	// Just the moved member is refreshed, so its neighbours' ranges are still zero.
	EXPECT_EQ(std::string(10, '.')+std::string(20, 'b')+std::string(30, '.'), text_of(buffer));

	// The neighbours point at the new object: removing the first member moves it and its follower.
	a.reset();
	EXPECT_EQ(0u, moved.get_offset());
	EXPECT_EQ(20u, c.get_offset());
	EXPECT_EQ(50u, c.get_required_buffer_size(false));
}

TEST_F(BufferableTest, ChangeBufferMovesTheWholeChain)
{
	Buffer first, second;
	Block a(4, 'a'), b(4, 'b'), c(4, 'c');
	chain(first, { &a, &b, &c });
	make_storage(first, a);
	refresh({ &a, &b, &c });

	// Called on the middle member, yet its predecessor and follower move too. The new buffer has
	// no storage at this point; it is allocated below from the chain's size.
	b.change_buffer(&second);
	for(const Block* m: { &a, &b, &c })
	{
		EXPECT_EQ(&second, m->get_buffer());
		// The data has to be uploaded again because the new buffer has none of it.
		EXPECT_EQ(0xFF, m->get_dirty());
	}
	EXPECT_EQ(8u, c.get_offset());
	make_storage(second, a);
	refresh({ &a, &b, &c });
	EXPECT_EQ("aaaabbbbcccc", text_of(second));
}
