#ifndef QOR_CORE_IO_CONSOLE_H
#define QOR_CORE_IO_CONSOLE_H

#include "core/io/event_object.h"

namespace Qor {
namespace IO {

/// Standard input (0), output (1) or error (2). Console 0 saves the terminal settings when it is made
/// and puts them back at exit when set_local_echo or set_line_buffer changed them.
class Console: public EventObject
{
private:
	int num;
	Handle handle;

	explicit Console(int n);

public:
	~Console() override;

	/// The console n; all three are created on the first call. Other n: invalid_argument.
	static Console& instance(int n);

	void set_block(bool block) override;
	void set_inherit(bool inherit) override;

protected:
	std::size_t do_write(const char* buf, std::size_t size) override;
	std::size_t do_read(char* buf, std::size_t size) override;

public:
	const Handle& get_handle(Mode m) override;
	const Handle& get_event_handle() override { return handle; }

	void set_local_echo(bool echo);
	void set_line_buffer(bool line_buffer);

	/// The terminal window's size.
	void get_size(unsigned& rows, unsigned& cols);

	/// Makes this console's descriptor a duplicate of other's.
	void redirect(Base& other);
};

} // namespace IO
} // namespace Qor

#endif
