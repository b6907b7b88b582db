#ifndef QOR_GRAPHICS_IMAGE_H
#define QOR_GRAPHICS_IMAGE_H

#include <cstdint>
#include <string>

namespace Qor {
namespace IO {
class Seekable;
}

namespace Graphics {

class ImageLoader;

/// Layout of one pixel, in memory byte order.
enum PixelFormat: std::uint32_t
{
	COLOR_INDEX = 0,
	LUMINANCE = 1,
	LUMINANCE_ALPHA = 2,
	RGB = 3,
	RGBA = 4,
	RGBX = 5,
	BGR = 6,
	BGRA = 7,
	BGRX = 8
};

/** A decoded picture: rows of pixels stored bottom row first, each stride bytes
apart.  The pixels are either owned or in a buffer the caller keeps owning; a copy
always owns its pixels. */
class Image
{
	friend class ImageLoader;

private:
	PixelFormat format = RGB;
	std::uint32_t width = 0;
	std::uint32_t height = 0;
	std::uint32_t stride = 0;
	char* owned_data = nullptr;
	char* data = nullptr;

public:
	Image() = default;
	Image(const Image&);
	Image& operator=(const Image&);
	~Image();

	/// Loads headers (unless the loader has them) and pixels.
	void load(ImageLoader& loader);

	void load_headers(ImageLoader& loader);

	/// Decodes into a caller's buffer of stride times height bytes, after load_headers.
	void load_into(ImageLoader& loader, char* buffer);

	void load_file(const std::string& file_name);
	void load_io(IO::Seekable& stream);

	PixelFormat get_format() const { return format; }
	std::uint32_t get_width() const { return width; }
	std::uint32_t get_height() const { return height; }
	std::uint32_t get_stride() const { return stride; }
	const char* get_pixels() const { return data; }

private:
	void reset();
};

} // namespace Graphics
} // namespace Qor

#endif
