/*
 * Keeps objects that share a GPU buffer in a linked chain and tracks where each one's bytes lie
 * and whether they must be copied again. Changes to the chain recompute offsets, and a moved
 * member gets location_dirty, which makes its next upload check the buffer's size. Data then goes
 * out member by member through sub_data, or for the whole chain through the mapping that an
 * AsyncUpdater holds.
 */
#include "gl/bufferable.h"
#include <cstring>
#include <limits>
#include "gl/error.h"

namespace Qor {
namespace GL {

namespace {

constexpr std::uint64_t MAX_SIZE = std::numeric_limits<std::uint64_t>::max();

// Sums and roundings saturate: a chain past the address range then fails the size check instead of wrapping.
std::uint64_t add_saturated(std::uint64_t a, std::uint64_t b)
{
	return (b>MAX_SIZE-a ? MAX_SIZE : a+b);
}

// A value of 10 with alignment 4 leaves a rest of 2 and becomes 12; alignments of 0 and 1 change
// nothing.
std::uint64_t round_up(std::uint64_t value, std::uint64_t alignment)
{
	if(alignment<=1)
		return value;
	const std::uint64_t rest = value%alignment;
	return (rest ? add_saturated(value, alignment-rest) : value);
}

} // namespace

// Only pointers are changed here: offsets cannot be recomputed, because the derived part that
// knows the data size is not built yet.
Bufferable::Bufferable(Bufferable&& other) noexcept:
	buffer(other.buffer),
	offset(other.offset),
	next(other.next),
	prev(other.prev),
	location_dirty(other.location_dirty),
	dirty(other.dirty)
{
	if(next)
		next->prev = this;
	if(prev)
		prev->next = this;
	other.buffer = nullptr;
	other.offset = 0;
	other.next = nullptr;
	other.prev = nullptr;
}

Bufferable::~Bufferable()
{
	// The derived part is already gone, but unlink asks only the neighbours for sizes and
	// alignments.
	unlink();
}

void Bufferable::use_buffer(Buffer* buf, Bufferable* after)
{
	if(after && (after->buffer!=buf || after==this))
		throw std::invalid_argument("Bufferable::use_buffer");

	// Must come before after->next is read: if this member already follows after, that pointer
	// would make it its own successor.
	if(buffer)
		unlink();

	buffer = buf;
	if(buffer && after)
	{
		prev = after;
		next = after->next;
		if(next)
			next->prev = this;
		after->next = this;
	}

	location_dirty = true;
	mark_dirty();
	update_offsets();
}

void Bufferable::change_buffer(Buffer* buf)
{
	for(Bufferable* b=this; b; b=b->next)
	{
		b->buffer = buf;
		b->location_dirty = true;
		b->mark_dirty();
	}
	// Starts at prev because the first loop has already handled this member.
	for(Bufferable* b=prev; b; b=b->prev)
	{
		b->buffer = buf;
		b->location_dirty = true;
		b->mark_dirty();
	}
}

std::uint64_t Bufferable::get_required_buffer_size(bool aligned) const
{
	const Bufferable* last = this;
	while(last->next)
		last = last->next;
	const std::uint64_t end = add_saturated(last->offset, last->get_data_size());
	if(!aligned)
		return end;

	const Bufferable* first = this;
	while(first->prev)
		first = first->prev;
	return round_up(end, first->get_alignment());
}

// Call this after a member's size or alignment changes. If the first member holds 6 bytes and the
// second has alignment 4, the second lands at 8. The walk does not stop at an unchanged offset,
// since the last member is needed for the size check.
void Bufferable::update_offsets()
{
	Bufferable* last = this;
	for(Bufferable* b=this; b; b=b->next)
	{
		std::uint64_t candidate = 0;
		if(b->prev)
			candidate = round_up(add_saturated(b->prev->offset, b->prev->get_data_size()), b->get_alignment());
		if(candidate!=b->offset)
		{
			b->offset = candidate;
			b->location_dirty = true;
			b->mark_dirty();
		}
		last = b;
	}

	// Let the next upload report a buffer that has become too small.
	if(last->buffer && last->buffer->get_size()<add_saturated(last->offset, last->get_data_size()))
	{
		// Both flags are needed: upload_data returns early unless dirty, and compares sizes only
		// while location_dirty is set.
		last->location_dirty = true;
		last->mark_dirty();
	}
}

void Bufferable::unlink()
{
	if(prev)
		prev->next = next;
	if(next)
	{
		next->prev = prev;
		// Runs after both neighbours are joined, so the followers move up to close the gap.
		next->update_offsets();
	}
	buffer = nullptr;
	offset = 0;
	next = nullptr;
	prev = nullptr;
}

void Bufferable::upload_data(unsigned, void* target)
{
	if(!buffer)
		throw invalid_operation("Bufferable::upload_data");
	if(!(dirty&1))
		return;

	const std::uint64_t n = get_data_size();
	if(location_dirty)
	{
		// Throws before either flag is cleared, so a later attempt checks again.
		buffer->require_size(add_saturated(offset, n));
		location_dirty = false;
	}

	if(target)
		std::memcpy(target, get_data_pointer(), n);
	else
		buffer->sub_data(offset, n, get_data_pointer());
	dirty = 0;
}

std::unique_ptr<Bufferable::AsyncUpdater> Bufferable::create_async_updater()
{
	// The AsyncUpdater constructor dereferences the buffer without a test of its own.
	if(!buffer)
		throw invalid_operation("Bufferable::create_async_updater");
	return std::make_unique<AsyncUpdater>(*this);
}


// A buffer shorter than the chain fails here already, with the std::out_of_range of
// sub_data_async. The buffer stays mapped until the updater is destroyed.
Bufferable::AsyncUpdater::AsyncUpdater(Bufferable& b):
	bufferable(&b),
	transfer(b.buffer->sub_data_async(0, b.get_required_buffer_size(false)))
{ }

void Bufferable::AsyncUpdater::upload_data()
{
	// The address is byte 0 of the buffer, so each member adds its own offset.
	char* base = static_cast<char*>(transfer.get_address());
	bufferable->upload_data(0, base+bufferable->offset);
	for(Bufferable* b=bufferable->prev; b; b=b->prev)
		if(b->dirty)
			b->upload_data(0, base+b->offset);
	for(Bufferable* b=bufferable->next; b; b=b->next)
		if(b->dirty)
			b->upload_data(0, base+b->offset);
}

} // namespace GL
} // namespace Qor
