#ifndef QOR_GRAPHICS_PNG_LOADER_H
#define QOR_GRAPHICS_PNG_LOADER_H

#include <cstddef>
#include <memory>
#include "graphics/image_loader.h"

namespace Qor {
namespace Graphics {

/// Decodes 8-bit PNG images of every colour type, without converting pixels.
class PngLoader: public ImageLoader
{
public:
	struct Private;

private:
	std::unique_ptr<Private> priv;

public:
	/// sig_bytes signature bytes were already read from the stream by the caller.
	explicit PngLoader(IO::Base& stream, unsigned sig_bytes = 0);
	~PngLoader() override;

	/// The most bytes the decoding library held at once for this image so far.
	std::size_t get_peak_memory() const;

	static unsigned get_signature_size() { return 8; }
	static bool detect(const std::string& signature);

protected:
	void load_headers_(Image& image) override;
	void load_pixels_(Image& image) override;
};

} // namespace Graphics
} // namespace Qor

#endif
