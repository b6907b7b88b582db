#ifndef QOR_CORE_IO_CONSOLE_H
#define QOR_CORE_IO_CONSOLE_H

#include "core/io/detail/descriptor_stream.h"

namespace Qor {
namespace IO {

/// Standard input (0), output (1) or error (2). Console 0 saves the terminal settings when it is made
/// and puts them back at exit when set_local_echo or set_line_buffer changed them.
class Console: public Internal::DescriptorStream<EventObject>
{
private:
	int num;

	explicit Console(int n);

public:
	~Console() override;

	/// The console n; all three are created on the first call. Other n: invalid_argument.
	static Console& instance(int n);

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
