#ifndef QOR_GL_BUFFERABLE_H
#define QOR_GL_BUFFERABLE_H

#include <cstdint>
#include <memory>
#include "core/non_copyable.h"
#include "gl/buffer.h"

namespace Qor {
namespace GL {

/**
An object that keeps its bytes in memory and mirrors them into a range of a
buffer.  Members sharing a buffer form a chain, each placed after the one
before it at its own alignment.
*/
class Bufferable: public NonCopyable
{
public:
	/// Copies dirty members of a chain into its mapped buffer.
	class AsyncUpdater
	{
	private:
		Bufferable& bufferable;
		Buffer::AsyncTransfer transfer;
	public:
		explicit AsyncUpdater(Bufferable&);
		AsyncUpdater(const AsyncUpdater&) = delete;
		AsyncUpdater& operator=(const AsyncUpdater&) = delete;

		void upload_data();
	};

private:
	Buffer* buffer = nullptr;
	std::uint64_t offset = 0;
	Bufferable* next = nullptr;
	Bufferable* prev = nullptr;
	mutable bool location_dirty = false;
	mutable std::uint8_t dirty = 0;

protected:
	Bufferable() = default;
	Bufferable(Bufferable&&);
public:
	virtual ~Bufferable();

	virtual std::uint64_t get_data_size() const = 0;
	virtual const void* get_data_pointer() const = 0;
	virtual unsigned get_alignment() const { return 1; }

	void use_buffer(Buffer* buf, Bufferable* after = nullptr);
	void change_buffer(Buffer* buf);
	std::uint64_t get_required_buffer_size(bool aligned = true) const;
	void mark_dirty() { dirty = 0xFF; }
	void update_offsets();
	void upload_data(unsigned frame, void* target) const;
	void refresh(unsigned frame) const { if(dirty) upload_data(frame, nullptr); }
	std::unique_ptr<AsyncUpdater> create_async_updater() const;

	Buffer* get_buffer() const { return buffer; }
	std::uint64_t get_offset() const { return offset; }
	std::uint8_t get_dirty() const { return dirty; }
	bool is_location_dirty() const { return location_dirty; }
	Bufferable* get_next() const { return next; }
	Bufferable* get_prev() const { return prev; }
protected:
	void unlink();
};

} // namespace GL
} // namespace Qor

#endif
