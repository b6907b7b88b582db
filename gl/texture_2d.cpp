/*
 * Fills a 2D texture either at once or in steps. define_storage() fixes format, size and level
 * count, and storage() adds the allocation; an image then passes through the raw image() to
 * sub_image(). The AsyncLoader instead splits the work over calls of process(): read the headers,
 * begin a transfer, fill its buffer, end it. Both ways share the texture's fields: a nonzero width
 * means the storage is defined, a nonzero id that the GL object exists, and one can hold without
 * the other.
 */
#include "gl/texture_2d.h"
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>
#include "core/format.h"
#include "core/io/seekable.h"
#include "datafile/raw_data.h"
#include "gl/detail/collection_image.h"
#include "gl/device.h"
#include "gl/error.h"
#include "graphics/image.h"
#include "graphics/image_loader.h"

namespace Qor {
namespace GL {

namespace {

/// Bytes of an image's rows without their padding.
std::vector<char> pack_rows(const Graphics::Image& img, std::size_t row_size)
{
	// Copies row_size bytes from the start of each row and skips the rest of the stride: with
	// row_size 9 and stride 12, row 2 is read at 24 and written at 18. The stride must not be
	// smaller than row_size.
	std::vector<char> packed(row_size*img.get_height());
	for(unsigned i=0; i<img.get_height(); ++i)
		std::memcpy(packed.data()+i*row_size, img.get_pixels()+std::size_t(i)*img.get_stride(), row_size);
	return packed;
}

} // namespace

// Holds either raw_data or image with image_loader, and the steps branch on which one is set.
// Texture and stream are kept by reference, so both must outlive the loader.
class Texture2D::AsyncLoader: public Resource::AsyncLoader
{
private:
	Texture2D& texture;
	IO::Seekable& io;
	AsyncTransfer transfer;
	std::unique_ptr<Graphics::Image> image;
	std::unique_ptr<Graphics::ImageLoader> image_loader;
	std::unique_ptr<DataFile::RawData> raw_data;
	int step = 0;

public:
	/// Picks the raw-data or the image road by the stream's first bytes.
	AsyncLoader(Texture2D& texture, IO::Seekable& io);
	~AsyncLoader() override;

	// Speaks of the step the next process() call will run. Steps 1 and 3 work on the GL texture
	// and are odd; 0 and 2 only read, decode and write to the buffer. A new step has to keep this
	// parity.
	bool needs_sync() const override { return step&1; }
	bool process() override;

private:
	void begin_transfer();
	void fill_buffer();
	void end_transfer();
};

Texture2D::~Texture2D()
{
	drop_manager();
}

bool Texture2D::define_storage(PixelFormat fmt, unsigned w, unsigned h, unsigned n_levels)
{
	if(width)
	{
		if(fmt!=format || w!=width || h!=height || (n_levels && n_levels!=levels))
			throw incompatible_data("Texture2D::storage");
		return false;
	}
	if(!w || !h)
		throw std::invalid_argument("Texture2D::storage");
	// Comes before width is set: if the format is refused, the texture still counts as undefined
	// and a later call can try another.
	set_format(fmt);
	width = w;
	height = h;
	// The longer side sets the chain: 8x2 has 4 levels, 8x2, 4x1, 2x1 and 1x1.
	const unsigned full = count_levels(std::max(w, h));
	levels = (n_levels && n_levels<full ? n_levels : full);
	return true;
}

void Texture2D::storage(PixelFormat fmt, unsigned w, unsigned h, unsigned n_levels)
{
	// A repeat keeps the storage; after unload it is made anew.
	if(define_storage(fmt, w, h, n_levels) || !id)
		allocate();
}

void Texture2D::sub_image(unsigned level, unsigned x, unsigned y, unsigned w, unsigned h, const void* data)
{
	if(!width || !height)
		throw invalid_operation("Texture2D::sub_image");
	// Written so that nothing wraps around in 32 bits.
	if(level>=levels || x>width || w>width-x || y>height || h>height-y)
		throw std::out_of_range("Texture2D::sub_image");
	// Storage declared for a manager that has since been left, or unloaded.
	if(!id)
		allocate();
	OpenGLTexture2D::sub_image(level, x, y, w, h, data);
}

void Texture2D::image(unsigned level, const void* data, std::size_t size)
{
	if(!width || !height)
		throw invalid_operation("Texture2D::sub_image");
	if(level>=levels)
		throw std::out_of_range("Texture2D::sub_image");
	const LevelSize ls = get_level_size(level);
	// Widening the first factor makes the whole product 64-bit; 65536x65536 texels would wrap to 0
	// in 32 bits.
	if(size<std::uint64_t(ls.width)*ls.height*get_pixel_size(storage_fmt))
		throw incompatible_data("Texture2D::image");
	sub_image(level, 0, 0, ls.width, ls.height, data);
}

void Texture2D::image(const Graphics::Image& img, unsigned n_levels)
{
	// Must run first, as it sets the width and stored format that the row size is computed from.
	storage(pixelformat_from_image(img, use_srgb_format), img.get_width(), img.get_height(), n_levels);
	const std::size_t row_size = std::size_t(width)*get_pixel_size(storage_fmt);
	if(img.get_stride()==row_size)
		image(0, img.get_pixels(), row_size*height);
	else
	{
		const std::vector<char> packed = pack_rows(img, row_size);
		image(0, packed.data(), packed.size());
	}
}

std::unique_ptr<Resource::AsyncLoader> Texture2D::load(IO::Seekable& io, Resources*)
{
	return std::make_unique<AsyncLoader>(*this, io);
}

Texture2D::LevelSize Texture2D::get_level_size(unsigned level) const
{
	// Shifting a 32-bit value by 32 or more is undefined, so such levels are answered before the
	// shifts.
	if(level>=32)
		return { 0, 0 };
	unsigned w = width>>level;
	unsigned h = height>>level;
	if(!w && !h)
		return { 0, 0 };
	// Only one side can be 0 here, and it is held at 1: level 2 of 8x2 is 2x1.
	return { std::max(w, 1U), std::max(h, 1U) };
}


Texture2D::Loader::Loader(Texture2D& t):
	DerivedObjectLoader<Texture2D, Texture::Loader>(t)
{
	init_2d_actions();
}

Texture2D::Loader::Loader(Texture2D& t, DataFile::Collection& c):
	DerivedObjectLoader<Texture2D, Texture::Loader>(t, c)
{
	init_2d_actions();
}

void Texture2D::Loader::init_2d_actions()
{
	add("storage", &Loader::storage);
	add("storage", &Loader::storage_levels);
}

void Texture2D::Loader::storage(PixelFormat fmt, unsigned w, unsigned h)
{
	storage_levels(fmt, w, h, 0);
}

void Texture2D::Loader::storage_levels(PixelFormat fmt, unsigned w, unsigned h, unsigned n_levels)
{
	// As an image beyond the limit is refused: the driver would fail in silence.
	const std::uint32_t max_size = (Device::has_current() ? Device::get_current().get_info().limits.max_texture_size : UINT32_MAX);
	// With no current device the limit is UINT32_MAX, which no 32-bit side exceeds, so the storage
	// is accepted.
	if(w>max_size || h>max_size)
		throw incompatible_data(Qor::format("storage of %dx%d exceeds the maximum texture size %d", w, h, max_size));
	// A managed texture allocates when its data arrives.
	if(obj.get_manager())
		obj.define_storage(fmt, w, h, n_levels);
	else
		obj.storage(fmt, w, h, n_levels);
}


Texture2D::AsyncLoader::AsyncLoader(Texture2D& t, IO::Seekable& i):
	texture(t),
	io(i)
{
	// Looks at up to four bytes and rewinds, so that the chosen reader starts at the beginning of
	// the stream. A shorter stream is tested with the bytes it has.
	char sig[4] = { };
	const unsigned n = io.read(sig, sizeof(sig));
	io.seek(0, IO::SEEK_FROM_START);
	if(DataFile::RawData::detect(std::string(sig, n)))
	{
		raw_data = std::make_unique<DataFile::RawData>();
		raw_data->open_io(io, "async");
	}
	else
	{
		image = std::make_unique<Graphics::Image>();
		image_loader = Graphics::ImageLoader::open_io(io);
	}
}

Texture2D::AsyncLoader::~AsyncLoader() = default;

// Runs one step per call and returns true once step 3 is done. The step number rises last, so a
// step that throws is not counted as done.
bool Texture2D::AsyncLoader::process()
{
	switch(step)
	{
	case 0:
		// The headers supply the size, stride and format that step 1 needs. Raw data has nothing
		// to do in this step.
		if(image)
		{
			image->load_headers(*image_loader);
			Internal::check_texture_image(*image);
		}
		break;
	case 1: begin_transfer(); break;
	case 2: fill_buffer(); break;
	case 3: end_transfer(); break;
	default: break;
	}
	++step;
	return step>3;
}

void Texture2D::AsyncLoader::begin_transfer()
{
	std::uint64_t capacity = 0;
	if(image)
	{
		texture.define_storage(pixelformat_from_image(*image, texture.use_srgb_format),
			image->get_width(), image->get_height(), texture.deferred_levels);
		// A load after unload finds the storage defined and must ask for what it has.
		texture.deferred_levels = texture.levels;
		// The decoder writes whole rows, padding included.
		capacity = std::uint64_t(image->get_stride())*image->get_height();
	}
	else
	{
		// On the raw-data road size and format come from the texture, so its storage must be
		// defined before the load.
		if(!texture.width)
			throw invalid_operation("Texture2D::load");
		const std::uint64_t needed = std::uint64_t(texture.width)*texture.height*get_pixel_size(texture.storage_fmt);
		if(raw_data->get_size()<needed)
			throw incompatible_data("Texture2D::load");
		// A blob longer than level 0 is accepted, and the buffer is sized for all of it.
		capacity = raw_data->get_size();
	}
	// A managed texture whose file only declared its storage gets its GL object here, before the
	// transfer that refers to it.
	if(!texture.id)
		texture.allocate();
	transfer = AsyncTransfer(texture, 0, 0, 0, texture.width, texture.height, capacity);
}

void Texture2D::AsyncLoader::fill_buffer()
{
	char* buffer = static_cast<char*>(transfer.get_address());
	if(raw_data)
	{
		raw_data->load_into(buffer, transfer.get_buffer_size());
		return;
	}

	image->load_into(*image_loader, buffer);
	// Close up padded rows in place: each row moves to a lower address.
	const std::size_t row_size = std::size_t(texture.width)*get_pixel_size(texture.storage_fmt);
	const std::size_t stride = image->get_stride();
	// With row_size 9 and stride 12, row 1 moves from 12 to 9 and row 2 from 24 to 18; row 0
	// stays. Going upwards is needed, since a moved row ends no later than the next unmoved one
	// begins. Source and destination can overlap, hence memmove.
	if(stride!=row_size)
		for(unsigned i=1; i<image->get_height(); ++i)
			std::memmove(buffer+i*row_size, buffer+i*stride, row_size);
}

void Texture2D::AsyncLoader::end_transfer()
{
	// Lets go of the transfer before the mipmaps are made, because they are computed from the
	// contents of level 0.
	transfer = AsyncTransfer();
	if(texture.auto_gen_mipmap)
		texture.generate_mipmap();
}

} // namespace GL
} // namespace Qor
