/*
 * Holds decoded pixels and leaves the decoding to an ImageLoader. Pixels are either in owned_data,
 * which is freed here, or in a caller's buffer that only data points to; copies are deep in both
 * cases. Loading from a file or stream opens a loader and goes through load.
 */
#include "graphics/image.h"
#include <algorithm>
#include <memory>
#include "graphics/image_loader.h"

namespace Qor {
namespace Graphics {

Image::Image(const Image& other):
	format(other.format),
	width(other.width),
	height(other.height),
	stride(other.stride)
{
	if(other.data)
	{
		// Widened before multiplying: a stride and height of 70000 give 4900000000, more than 32
		// bits hold.
		std::size_t size = std::size_t(stride)*height;
		owned_data = new char[size];
		std::copy(other.data, other.data+size, owned_data);
		data = owned_data;
	}
}

Image& Image::operator=(const Image& other)
{
	if(&other==this)
		return *this;

	// Allocate before freeing, so a failed allocation leaves this image as it was.
	char* copy = nullptr;
	std::size_t size = std::size_t(other.stride)*other.height;
	if(other.data)
	{
		copy = new char[size];
		std::copy(other.data, other.data+size, copy);
	}

	delete[] owned_data;
	format = other.format;
	width = other.width;
	height = other.height;
	stride = other.stride;
	owned_data = copy;
	data = copy;
	return *this;
}

Image::~Image()
{
	delete[] owned_data;
}

void Image::reset()
{
	delete[] owned_data;
	owned_data = nullptr;
	data = nullptr;
	format = RGB;
	width = 0;
	height = 0;
	stride = 0;
}

void Image::load(ImageLoader& loader)
{
	// State 0 starts afresh; in another state the image keeps the headers it has.
	if(loader.get_state()==0)
		reset();
	loader.load(*this);
}

void Image::load_headers(ImageLoader& loader)
{
	if(loader.get_state()==0)
		reset();
	loader.load_headers(*this);
}

void Image::load_into(ImageLoader& loader, char* buffer)
{
	// Set before load, which keeps the pointer only if the loader has left state 0.
	data = buffer;
	load(loader);
}

void Image::load_file(const std::string& file_name)
{
	std::unique_ptr<ImageLoader> loader = ImageLoader::open_file(file_name);
	load(*loader);
}

void Image::load_io(IO::Seekable& stream)
{
	std::unique_ptr<ImageLoader> loader = ImageLoader::open_io(stream);
	load(*loader);
}

} // namespace Graphics
} // namespace Qor
