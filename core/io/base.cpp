/*
 * Builds byte and line access on the do_read and do_write that derived streams supply, and keeps
 * the state they share: the mutex behind StreamLock and the end-of-file flag. A derived stream
 * raises the flag through set_eof, and the line reader consults it to tell a blank line from no
 * line.
 */
#include "core/io/base.h"
#include "core/io/exceptions.h"
#include "core/mutex.h"

namespace Qor {
namespace IO {

Base::StreamLock::StreamLock(Base& stream):
	mutex(stream.mutex ? *stream.mutex : *(stream.mutex = std::make_unique<Mutex>()))
{
	mutex.lock();
}

Base::StreamLock::~StreamLock()
{
	mutex.unlock();
}

Base::Base() = default;

Base::~Base()
{
	signal_deleted.emit();
}

std::size_t Base::put(char c)
{
	return do_write(&c, 1);
}

bool Base::getline(std::string& line)
{
	return getline_bytewise(line, nullptr);
}

int Base::get()
{
	char c;
	if(do_read(&c, 1)==0)
		return -1;
	// Without the cast a byte 0xFF could come out as -1, which means no byte.
	return static_cast<unsigned char>(c);
}

void Base::set_eof()
{
	if(eof_flag)
		return;
	eof_flag = true;
	signal_end_of_file.emit();
}

void Base::throw_invalid_access(Mode m)
{
	throw invalid_access(m);
}

bool Base::getline_bytewise(std::string& line, std::size_t* consumed)
{
	line.clear();
	std::size_t taken = 0;
	auto finish = [&](bool result) {
		if(consumed)
			*consumed = taken;
		return result;
	};

	if(eof_flag)
		return finish(false);

	int c = get();
	while(true)
	{
		if(c>=0)
			++taken;
		if(c=='\r')
		{
			int c2 = get();
			if(c2=='\n')
			{
				++taken;
				break;
			}
			// A lone '\r' is data, and the byte after it is examined afresh: "\r\r\n" gives the
			// line "\r" with 3 bytes taken.
			line += '\r';
			if(c2==-1)
				break;
			c = c2;
			continue;
		}
		if(c==-1 || c=='\n')
			break;
		line += static_cast<char>(c);
		if(eof_flag)
			return finish(true);
		c = get();
	}

	return finish(!eof_flag || !line.empty());
}

} // namespace IO
} // namespace Qor
