#ifndef QOR_GRAPHICS_JPEG_LOADER_H
#define QOR_GRAPHICS_JPEG_LOADER_H

#include <memory>
#include "graphics/image_loader.h"

namespace Qor {
namespace Graphics {

/// Decodes JPEG images to RGB.
class JpegLoader: public ImageLoader
{
public:
	struct Private;

private:
	std::unique_ptr<Private> priv;

public:
	/// The stream must be seekable: skipped data is seeked over.
	explicit JpegLoader(IO::Seekable& stream);
	~JpegLoader() override;

	static unsigned get_signature_size() { return 3; }
	static bool detect(const std::string& signature);

protected:
	void load_headers_(Image& image) override;
	void load_pixels_(Image& image) override;
};

} // namespace Graphics
} // namespace Qor

#endif
