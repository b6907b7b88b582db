/*
 * Turns a failed decode into a C++ exception, with a kept stream error taking precedence over the
 * decoder's message.
 */
#include "graphics/detail/decoder_error.h"
#include "graphics/image_loader.h"

namespace Qor {
namespace Graphics {
namespace Internal {

void throw_decoder_error(std::exception_ptr& stream_error, const char* message)
{
	if(stream_error)
	{
		// Copied first, as clearing the caller's pointer would otherwise lose the exception.
		std::exception_ptr error = stream_error;
		stream_error = nullptr;
		std::rethrow_exception(error);
	}
	throw bad_image_data(message);
}

} // namespace Internal
} // namespace Graphics
} // namespace Qor
