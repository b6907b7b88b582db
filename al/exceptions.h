#ifndef QOR_AL_EXCEPTIONS_H
#define QOR_AL_EXCEPTIONS_H

#include <stdexcept>
#include <string>

namespace Qor {
namespace AL {

/// Sound data of no known format, or with properties no decoder accepts.
class unsupported_sound: public std::runtime_error
{
public:
	explicit unsupported_sound(const std::string& what): std::runtime_error(what) { }
};

/// A failed call of the Ogg Vorbis library: "<function>: <text of the code>".
class ogg_error: public std::runtime_error
{
public:
	ogg_error(const std::string& function, int code);

	/// The text of a library error code; "Unknown error (<code>)" for codes it does not know.
	static std::string get_error_text(int code);
};

} // namespace AL
} // namespace Qor

#endif
