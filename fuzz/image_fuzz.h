#ifndef QOR_FUZZ_IMAGE_FUZZ_H
#define QOR_FUZZ_IMAGE_FUZZ_H

#include <cstddef>
#include <cstdint>
#include <exception>
#include "core/io/memory.h"
#include "graphics/image.h"
#include "graphics/image_loader.h"

namespace QorFuzz {

/// Decodes the bytes with loader class T; pictures over 16 MiB stop after their headers to keep runs fast.
template<typename T>
int decode_image(const std::uint8_t* data, std::size_t size)
{
	Qor::IO::Memory mem(reinterpret_cast<const char*>(data), size);
	try
	{
		T loader(mem);
		Qor::Graphics::Image image;
		image.load_headers(loader);
		if(std::uint64_t(image.get_stride())*image.get_height()<=(16U<<20))
			image.load(loader);
	}
	catch(const std::exception&)
	{ }
	return 0;
}

} // namespace QorFuzz

#endif
