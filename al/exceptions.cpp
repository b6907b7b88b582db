#include "al/exceptions.h"

namespace Qor {
namespace AL {

ogg_error::ogg_error(const std::string& function, int code):
	std::runtime_error(function+": "+get_error_text(code))
{ }

std::string ogg_error::get_error_text(int code)
{
	// The library's own codes, so that its headers stay out of this file.
	switch(code)
	{
	case -1: return "No data available";
	case -3: return "Missing or corrupt data";
	case -128: return "Read error";
	case -129: return "Internal inconsistency";
	case -130: return "Not implemented";
	case -131: return "Invalid argument";
	case -132: return "Not Vorbis data";
	case -133: return "Corrupt Vorbis header";
	case -134: return "Unsupported version";
	case -137: return "Bad link";
	case -138: return "Stream is not seekable";
	default: return "Unknown error ("+std::to_string(code)+")";
	}
}

} // namespace AL
} // namespace Qor
