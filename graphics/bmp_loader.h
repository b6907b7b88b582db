#ifndef QOR_GRAPHICS_BMP_LOADER_H
#define QOR_GRAPHICS_BMP_LOADER_H

#include "graphics/image_loader.h"

namespace Qor {
namespace Graphics {

/// Reads uncompressed Windows bitmaps of 8, 24 and 32 bits per pixel.
class BmpLoader: public ImageLoader
{
private:
	IO::Base& stream;
	unsigned sig_bytes;
	bool top_down = false;

public:
	/// sig_bytes leading bytes of the file were already read by the caller (at most 10).
	explicit BmpLoader(IO::Base& stream, unsigned sig_bytes = 0);

	static unsigned get_signature_size() { return 2; }
	static bool detect(const std::string& signature);

protected:
	void load_headers_(Image& image) override;
	void load_pixels_(Image& image) override;

private:
	/// Reads exactly size bytes; bad_image_data "premature end of file" when the stream ends first.
	void read_exactly(char* buffer, std::size_t size);
};

} // namespace Graphics
} // namespace Qor

#endif
