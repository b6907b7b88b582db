// Feeds arbitrary bytes to the BMP loader.
#include "fuzz/image_fuzz.h"
#include "graphics/bmp_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	return QorFuzz::decode_image<Qor::Graphics::BmpLoader>(data, size);
}
