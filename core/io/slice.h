#ifndef QOR_CORE_IO_SLICE_H
#define QOR_CORE_IO_SLICE_H

#include <sigc++/trackable.h>
#include "core/io/seekable.h"

namespace Qor {
namespace IO {

/// A window onto part of another stream. Slices of one parent each keep their own position and put
/// the parent's back before they touch it, under the parent's mutex.
class Slice: public Seekable, public sigc::trackable
{
private:
	Seekable& parent;
	SeekOffset start;
	SeekOffset length;
	SeekOffset position = 0;
	bool sync_position = true;

public:
	/// The parent's bytes [start, start+length); the window is not checked against the parent's size.
	Slice(Seekable& parent, SeekOffset start, SeekOffset length);

	void set_block(bool) override;
	void set_inherit(bool) override;

protected:
	std::size_t do_write(const char* buf, std::size_t size) override;
	std::size_t do_read(char* buf, std::size_t size) override;

public:
	std::size_t put(char c) override;
	int get() override;

	const Handle& get_handle(Mode) override;

	SeekOffset seek(SeekOffset offset, SeekType type) override;
	SeekOffset tell() const override { return position; }

private:
	void flush();
	std::size_t prepare_op(std::size_t size, Mode op);
};

} // namespace IO
} // namespace Qor

#endif
