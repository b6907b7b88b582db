#ifndef QOR_GRAPHICS_DETAIL_DECODER_ERROR_H
#define QOR_GRAPHICS_DETAIL_DECODER_ERROR_H

#include <exception>

namespace Qor {
namespace Graphics {
namespace Internal {

/** Throws, once a C decoder has been left, what made it fail: the stream's own
exception when one was kept (it is taken), else bad_image_data with the decoder's
message. */
[[noreturn]] void throw_decoder_error(std::exception_ptr& stream_error, const char* message);

} // namespace Internal
} // namespace Graphics
} // namespace Qor

#endif
