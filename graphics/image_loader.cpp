/*
 * Chooses an image decoder by the first bytes of a stream and drives it through two phases,
 * headers then pixels. open_file builds on open_io, which asks the registered formats in turn and
 * returns the loader that the first match creates. load and load_headers call the virtual phase
 * methods and move state from 0 to 1 to 2, so pixels are not decoded before headers. Decoder
 * errors from both phases gain the file name on their way out.
 */
#include "graphics/image_loader.h"
#include <algorithm>
#include "core/format.h"
#include "core/io/buffered_file.h"
#include "graphics/bmp_loader.h"
#include "graphics/jpeg_loader.h"
#include "graphics/png_loader.h"

namespace Qor {
namespace Graphics {

// Defined here because destroying source needs the complete IO::Base, which the header only
// declares.
ImageLoader::~ImageLoader() = default;

void ImageLoader::load(Image& image)
{
	if(state==2)
		throw std::logic_error("already loaded");
	try
	{
		// After a separate load_headers call state is 1, and only the pixels are left to decode.
		if(state==0)
			load_headers_(image);
		// The headers are in place from here on, whatever happens to the pixels.
		state = std::max(state, 1);

		// A buffer the caller supplied is kept, so it must hold stride times height bytes.
		if(!image.data)
		{
			image.owned_data = new char[std::size_t(image.stride)*image.height];
			image.data = image.owned_data;
		}
		load_pixels_(image);
	}
	catch(...)
	{
		rethrow_with_file_name();
	}
	state = 2;
}

void ImageLoader::load_headers(Image& image)
{
	if(state!=0)
		throw std::logic_error("headers already loaded");
	try
	{
		load_headers_(image);
	}
	catch(...)
	{
		rethrow_with_file_name();
	}
	state = 1;
}

void ImageLoader::rethrow_with_file_name() const
{
	// Among a hundred textures, the message must say which file is broken.
	try
	{
		// Throws the active exception again to sort it by type, so this may only run inside a
		// catch block. Other types, such as std::bad_alloc, pass through unchanged.
		throw;
	}
	catch(const bad_image_data& e)
	{
		if(file_name.empty())
			throw;
		throw bad_image_data(format("%s: %s", file_name, e.what()));
	}
	catch(const unsupported_image_format& e)
	{
		if(file_name.empty())
			throw;
		throw unsupported_image_format(format("%s: %s", file_name, e.what()));
	}
}

// Stride is bounded before it is multiplied, so the product stays within 2^45 and cannot wrap.
// RGBA at 16384x16384 needs exactly 2^30 bytes and passes; RGB at 32768x32768 needs 3 GiB and is
// refused.
void ImageLoader::set_header(Image& image, PixelFormat format, std::uint64_t width, std::uint64_t height, std::uint64_t stride)
{
	// Sizes come from the file: bound them before anything is allocated from them.
	if(width>max_side || height>max_side || stride>max_bytes || stride*height>max_bytes)
		throw bad_image_data(Qor::format("image too large (%dx%d)", width, height));
	image.format = format;
	image.width = width;
	image.height = height;
	image.stride = stride;
}

ImageLoader::Registry& ImageLoader::get_registry()
{
	static Registry registry;
	static bool builtins_added = false;
	if(!builtins_added)
	{
		// Set first: the registrations below come back here.
		builtins_added = true;
		register_loader<BmpLoader>();
		register_loader<PngLoader>();
		register_loader<JpegLoader>();
	}
	return registry;
}

std::unique_ptr<ImageLoader> ImageLoader::open_io(IO::Seekable& stream)
{
	Registry& registry = get_registry();
	if(registry.changed)
	{
		registry.changed = false;
		// Ascending order puts the longest signature last, where its size sets how many bytes are
		// read below. Formats of equal size keep their registration order.
		std::stable_sort(registry.loaders.begin(), registry.loaders.end(),
			[](const auto& a, const auto& b){ return a->get_signature_size()<b->get_signature_size(); });
	}
	if(registry.loaders.empty())
		throw unsupported_image_format("no loaders");

	// Bytes that were not read stay zero, so detection sees a signature of fixed length.
	std::string signature(registry.loaders.back()->get_signature_size(), '\0');
	std::size_t n_read = stream.read(&signature[0], signature.size());

	std::unique_ptr<ImageLoader> loader;
	for(const auto& entry: registry.loaders)
		if(entry->detect(signature))
		{
			loader = entry->create(stream);
			if(loader)
				break;
		}

	// Decoders start from offset 0; PngLoader, for one, is created with sig_bytes 0 and expects to
	// read the signature itself.
	stream.seek(0, IO::SEEK_FROM_START);

	if(!loader)
	{
		// Lists only the bytes really read, without the zero padding: three bytes might give "47
		// 49 46".
		std::string bytes;
		for(std::size_t i=0; i<n_read; ++i)
		{
			if(i)
				bytes += ' ';
			bytes += format("%02X", static_cast<unsigned char>(signature[i]));
		}
		throw unsupported_image_format(bytes);
	}
	return loader;
}

std::unique_ptr<ImageLoader> ImageLoader::open_file(const std::string& file_name)
{
	auto file = std::make_unique<IO::BufferedFile>(file_name, IO::READ);
	std::unique_ptr<ImageLoader> loader;
	try
	{
		loader = open_io(*file);
	}
	catch(const unsupported_image_format& e)
	{
		throw unsupported_image_format(format("%s: %s", file_name, e.what()));
	}
	// Moving the pointer leaves the file object in place, so the reference the loader took in
	// open_io stays valid.
	loader->source = std::move(file);
	loader->file_name = file_name;
	return loader;
}

bool ImageLoader::detect_signature(const std::string& signature)
{
	for(const auto& entry: get_registry().loaders)
		if(entry->detect(signature))
			return true;
	return false;
}

} // namespace Graphics
} // namespace Qor
