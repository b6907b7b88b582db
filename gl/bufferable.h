#ifndef QOR_GL_BUFFERABLE_H
#define QOR_GL_BUFFERABLE_H

#include <cstdint>
#include <memory>
#include "core/non_copyable.h"
#include "gl/buffer.h"

namespace Qor {
namespace GL {

/**
An object that keeps its bytes in system memory and mirrors them into a
range of a buffer.  Members sharing a buffer form a chain: each one's data
follows the previous member's, rounded up to its own alignment.
*/
class Bufferable: public NonCopyable
{
public:
	/// Copies the dirty members of a chain into one mapping of its buffer.
	class AsyncUpdater: public NonCopyable
	{
	private:
		Bufferable* bufferable;
		Buffer::AsyncTransfer transfer;

	public:
		/// Maps the buffer over the chain's range.
		explicit AsyncUpdater(Bufferable& bufferable);

		/// Memory copies only; safe away from the GL thread.
		void upload_data();
	};

private:
	Buffer* buffer = nullptr;
	std::uint64_t offset = 0;
	Bufferable* next = nullptr;
	Bufferable* prev = nullptr;
	bool location_dirty = false;
	std::uint8_t dirty = 0;

protected:
	Bufferable() = default;
	/// Takes the other's place in its chain; the other is left without buffer.
	Bufferable(Bufferable&& other) noexcept;

public:
	virtual ~Bufferable();

	/** Places this member in buffer, after the member after or else as a
	chain of its own; a null buffer just takes it out of its chain.
	std::invalid_argument "Bufferable::use_buffer" when after is in another
	buffer or is this member. */
	void use_buffer(Buffer* buffer, Bufferable* after = nullptr);
	/// Moves the whole chain into another buffer; offsets stay.
	void change_buffer(Buffer* buffer);

	/** The end of the chain, rounded up to the first member's alignment
	when aligned. */
	std::uint64_t get_required_buffer_size(bool aligned) const;

	virtual std::uint64_t get_data_size() const = 0;
	virtual const void* get_data_pointer() const = 0;
	virtual unsigned get_alignment() const { return 1; }

	void mark_dirty() { dirty = 0xFF; }

	/** Copies the data into the buffer when dirty: to target (the buffer's
	own byte offset, in a mapping) or else with the buffer's sub_data.
	invalid_operation without a buffer; buffer_too_small when the buffer ends
	before the data, leaving the member dirty. */
	void upload_data(unsigned frame, void* target);
	/// Uploads when anything is dirty.
	void refresh(unsigned frame) { if(dirty) upload_data(frame, nullptr); }

	/// invalid_operation "Bufferable::create_async_updater" without a buffer.
	std::unique_ptr<AsyncUpdater> create_async_updater();

	Buffer* get_buffer() const { return buffer; }
	std::uint64_t get_offset() const { return offset; }
	std::uint8_t get_dirty() const { return dirty; }

protected:
	/// Recomputes the offsets from this member to the end of the chain.
	void update_offsets();

private:
	void unlink();
};

} // namespace GL
} // namespace Qor

#endif
