#ifndef QOR_CORE_IO_BASE_H
#define QOR_CORE_IO_BASE_H

#include <cstddef>
#include <memory>
#include <string>
#include <sigc++/signal.h>
#include "core/io/handle.h"
#include "core/io/mode.h"
#include "core/non_copyable.h"

namespace Qor {

class Mutex;

namespace IO {

/// The byte stream every concrete stream derives from. Transfers return byte counts; the end of the
/// stream raises the end-of-file flag once through signal_end_of_file.
class Base: private NonCopyable
{
public:
	/// Holds the stream's own mutex, created on first use; slices hold their parent's.
	class StreamLock: private NonCopyable
	{
	private:
		Mutex& mutex;

	public:
		explicit StreamLock(Base& stream);
		~StreamLock();
	};

	/// Emitted when the stream first reaches its end.
	sigc::signal<void> signal_end_of_file;

	/// Emitted before the stream seeks, closes or syncs, so that layers above write out and slices re-seek.
	sigc::signal<void> signal_flush_required;

	/// Emitted at the start of the stream's destruction.
	sigc::signal<void> signal_deleted;

protected:
	Mode mode = READ;

private:
	bool eof_flag = false;
	std::unique_ptr<Mutex> mutex;

protected:
	Base();

public:
	virtual ~Base();

	/// Switches the underlying descriptor between blocking and non-blocking mode.
	virtual void set_block(bool block) = 0;

	/// Whether the underlying descriptor stays open across exec.
	virtual void set_inherit(bool inherit) = 0;

protected:
	/// Writes up to size bytes and returns how many were accepted.
	virtual std::size_t do_write(const char* buf, std::size_t size) = 0;

	/// Reads up to size bytes; 0 means nothing was available (at the end, the end-of-file flag is set too).
	virtual std::size_t do_read(char* buf, std::size_t size) = 0;

public:
	virtual std::size_t put(char c);

	/// Reads one line; "\n" and "\r\n" end a line and are not stored. False when no line was left.
	virtual bool getline(std::string& line);

	/// A byte 0 to 255, or -1 when none came.
	virtual int get();

	virtual const Handle& get_handle(Mode m) = 0;

	/** The bytes that the next get() calls would return, if the stream already holds them in
	memory; none otherwise.  They stay valid until the next other call on the stream, and count as
	read once skip_held() takes them, so that a reader can go through them without a call per byte. */
	virtual std::size_t peek_held(const char*& data) { data = nullptr; return 0; }

	/// Takes n bytes of those that peek_held() showed, as n calls of get() would.
	virtual void skip_held(std::size_t) { }

	std::size_t read(char* buf, std::size_t size) { return do_read(buf, size); }
	std::size_t write(const char* buf, std::size_t size) { return do_write(buf, size); }
	std::size_t write(const std::string& str) { return do_write(str.data(), str.size()); }

	bool eof() const { return eof_flag; }
	Mode get_mode() const { return mode; }

protected:
	/// Raises the end-of-file flag; the signal fires only when the flag was clear.
	void set_eof();

	/// Sets or clears the flag without a signal (a successful seek clears it).
	void set_eof_flag(bool e) { eof_flag = e; }

	/// Throws invalid_access when the mode has none of the bits of m.
	void check_access(Mode m) const
	{
		if(!(mode&m))
			throw_invalid_access(m);
	}

	/// The line reading rules of getline over get; consumed, when given, receives the bytes taken.
	bool getline_bytewise(std::string& line, std::size_t* consumed);

private:
	// Out of line, so that the check on every transfer stays a test and a branch.
	[[noreturn]] static void throw_invalid_access(Mode m);
};

} // namespace IO
} // namespace Qor

#endif
