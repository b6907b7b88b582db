/*
 * Wraps descriptors 0, 1 and 2 as streams and adjusts the terminal behind them. The input console
 * records the terminal settings when it is made; the setters change the live settings and mark
 * them as changed, which makes the destructor restore the record.
 */
#include "core/io/console.h"
#include <stdexcept>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include "core/exceptions.h"

namespace Qor {
namespace IO {

namespace {

termios saved_settings;
bool have_saved_settings = false;
// Restoring untouched settings at exit would stop a background job with SIGTTOU.
bool settings_changed = false;

} // namespace

Console::Console(int n):
	num(n)
{
	*handle = n;
	mode = (n==0 ? READ : WRITE);
	if(n==0)
	{
		have_saved_settings = (tcgetattr(0, &saved_settings)==0);
		// Asks event loops to watch for available input.
		set_events(1);
	}
}

Console::~Console()
{
	if(num==0 && have_saved_settings && settings_changed)
		tcsetattr(0, TCSADRAIN, &saved_settings);
}

Console& Console::instance(int n)
{
	static Console in(0);
	static Console out(1);
	static Console err(2);
	switch(n)
	{
	case 0: return in;
	case 1: return out;
	case 2: return err;
	default: throw std::invalid_argument("Console::instance");
	}
}

void Console::set_local_echo(bool echo)
{
	check_access(READ);
	termios t;
	// Input that is not a terminal has no echo to change, so a failure here is ignored, unlike in
	// set_line_buffer.
	if(tcgetattr(*handle, &t)!=0)
		return;
	t.c_lflag = (echo ? t.c_lflag|ECHO : t.c_lflag&~ECHO);
	settings_changed = true;
	tcsetattr(*handle, TCSADRAIN, &t);
}

void Console::set_line_buffer(bool line_buffer)
{
	check_access(READ);
	termios t;
	if(tcgetattr(*handle, &t)!=0)
		throw system_error("tcgetattr", -1);
	if(line_buffer)
	{
		t.c_lflag |= ICANON;
		// Some systems keep VMIN and VTIME in the same slots as VEOF and VEOL, so the saved
		// characters are put back when line mode returns.
		t.c_cc[VEOF] = saved_settings.c_cc[VEOF];
		t.c_cc[VEOL] = saved_settings.c_cc[VEOL];
	}
	else
	{
		t.c_lflag &= ~ICANON;
		// A read returns as soon as one byte is there, with no time limit.
		t.c_cc[VMIN] = 1;
		t.c_cc[VTIME] = 0;
	}
	settings_changed = true;
	if(tcsetattr(*handle, TCSADRAIN, &t)!=0)
		throw system_error("tcsetattr", -1);
}

void Console::get_size(unsigned& rows, unsigned& cols)
{
	check_access(WRITE);
	winsize ws;
	if(ioctl(*handle, TIOCGWINSZ, &ws)==-1)
		throw system_error("ioctl TIOCGWINSZ", -1);
	rows = ws.ws_row;
	cols = ws.ws_col;
}

void Console::redirect(Base& other)
{
	// The handle is requested with this console's own direction, so a descriptor stream that lacks
	// that access throws before dup2 replaces anything.
	dup2(*other.get_handle(mode&READ_WRITE), *handle);
}

} // namespace IO
} // namespace Qor
