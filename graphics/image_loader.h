#ifndef QOR_GRAPHICS_IMAGE_LOADER_H
#define QOR_GRAPHICS_IMAGE_LOADER_H

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include "graphics/image.h"

namespace Qor {
namespace IO {
class Base;
class Seekable;
}

namespace Graphics {

/// No loader knows the data, or the loader refuses this variant of its format.
class unsupported_image_format: public std::runtime_error
{
public:
	explicit unsupported_image_format(const std::string& what): std::runtime_error(what) { }
};

/// The data is damaged or ends early.
class bad_image_data: public std::runtime_error
{
public:
	explicit bad_image_data(const std::string& what): std::runtime_error(what) { }
};

/** Decodes one image of one file format in two phases, headers then pixels; the
format is chosen by a registry that looks at the first bytes. */
class ImageLoader
{
public:
	/// A registry entry: signature size, detection and creation of one loader class.
	class RegisterBase
	{
	public:
		virtual ~RegisterBase() = default;
		virtual unsigned get_signature_size() const = 0;
		virtual bool detect(const std::string& signature) const = 0;
		virtual std::unique_ptr<ImageLoader> create(IO::Seekable& stream) const = 0;
	};

	template<typename T>
	class RegisteredLoader: public RegisterBase
	{
	public:
		unsigned get_signature_size() const override { return T::get_signature_size(); }
		bool detect(const std::string& signature) const override { return T::detect(signature); }
		std::unique_ptr<ImageLoader> create(IO::Seekable& stream) const override { return std::make_unique<T>(stream); }
	};

	struct Registry
	{
		std::vector<std::unique_ptr<RegisterBase>> loaders;
		bool changed = false;
	};

	/// Largest width or height a loader accepts.
	static constexpr std::uint64_t max_side = 32768;

	/// Largest pixel buffer a loader accepts, in bytes.
	static constexpr std::uint64_t max_bytes = std::uint64_t(1)<<30;

private:
	std::unique_ptr<IO::Base> source;
	/// Set by open_file; errors of the decoders then name the file.
	std::string file_name;
	int state = 0;

	[[noreturn]] void rethrow_with_file_name() const;

protected:
	ImageLoader() = default;

public:
	virtual ~ImageLoader();
	ImageLoader(const ImageLoader&) = delete;
	ImageLoader& operator=(const ImageLoader&) = delete;

	/// Loads the headers unless done, allocates the pixels when the image has none and decodes them.
	virtual void load(Image& image);

	virtual void load_headers(Image& image);

	/// 0 nothing loaded, 1 headers loaded, 2 pixels loaded.
	int get_state() const { return state; }

protected:
	virtual void load_headers_(Image& image) = 0;

	/// Decodes into the image's pixels (stride times height bytes), bottom row first.
	virtual void load_pixels_(Image& image) = 0;

	/// Sets the header fields of the image; bad_image_data "image too large (WxH)" beyond the limits.
	static void set_header(Image& image, PixelFormat format, std::uint64_t width, std::uint64_t height, std::uint64_t stride);

	static char* get_pixels(Image& image) { return image.data; }

public:
	/// A loader for the stream, which must outlive it; the stream is rewound to offset 0.
	static std::unique_ptr<ImageLoader> open_io(IO::Seekable& stream);

	/// A loader that owns the file stream it reads; its errors name the file.
	static std::unique_ptr<ImageLoader> open_file(const std::string& file_name);

	/// Whether a registered format accepts the bytes.
	static bool detect_signature(const std::string& signature);

	template<typename T>
	static void register_loader();

	static Registry& get_registry();
};

template<typename T>
void ImageLoader::register_loader()
{
	Registry& registry = get_registry();
	registry.loaders.push_back(std::make_unique<RegisteredLoader<T>>());
	registry.changed = true;
}

} // namespace Graphics
} // namespace Qor

#endif
