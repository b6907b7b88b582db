// Feeds arbitrary bytes to the PNG loader.
#include "fuzz/image_fuzz.h"
#include "graphics/png_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	return QorFuzz::decode_image<Qor::Graphics::PngLoader>(data, size);
}
