// Feeds arbitrary bytes to the JPEG loader.
#include "fuzz/image_fuzz.h"
#include "graphics/jpeg_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	return QorFuzz::decode_image<Qor::Graphics::JpegLoader>(data, size);
}
