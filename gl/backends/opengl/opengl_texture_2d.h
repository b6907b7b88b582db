#ifndef QOR_GL_BACKENDS_OPENGL_OPENGL_TEXTURE_2D_H
#define QOR_GL_BACKENDS_OPENGL_OPENGL_TEXTURE_2D_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include "gl/texture.h"

namespace Qor {
namespace GL {

class Buffer;
class Texture2D;

/// The GL side of a 2D texture.
class OpenGLTexture2D: public Texture
{
public:
	/** One upload of a region through a mapped pixel-unpack buffer.  It is
	pending from construction until it is finalized: the buffer is unmapped
	and the region uploaded from it. */
	class AsyncTransfer
	{
	private:
		std::unique_ptr<Buffer> pixel_buffer;
		OpenGLTexture2D* texture = nullptr;
		unsigned level = 0;
		unsigned x = 0;
		unsigned y = 0;
		unsigned width = 0;
		unsigned height = 0;
		/// Bytes of the region, tightly packed.
		std::uint64_t data_size = 0;
		/// Bytes of the buffer: at least data_size.
		std::uint64_t buffer_size = 0;
		/// The mapping while pending, else null.
		void* address = nullptr;

	public:
		AsyncTransfer();
		/** A mapped buffer for the region; capacity asks for a larger buffer
		than the region needs, for writers that need room. */
		AsyncTransfer(OpenGLTexture2D& texture, unsigned level, unsigned x, unsigned y,
			unsigned width, unsigned height, std::uint64_t capacity = 0);
		AsyncTransfer(AsyncTransfer&& other) noexcept;
		/// Finalizes a pending transfer before taking the other's.
		AsyncTransfer& operator=(AsyncTransfer&& other);
		/// Finalizes a pending transfer.
		~AsyncTransfer();

		void* get_address() const { return address; }
		std::uint64_t get_data_size() const { return data_size; }
		std::uint64_t get_buffer_size() const { return buffer_size; }
		bool is_pending() const { return address; }

	private:
		void allocate();
		void finalize();
	};

protected:
	OpenGLTexture2D();
	OpenGLTexture2D(OpenGLTexture2D&& other) = default;

	/// Creates the GL storage of all levels.
	void allocate();
	/// Uploads a region of one level from tightly packed pixels; nothing is checked.
	void sub_image(unsigned level, unsigned x, unsigned y, unsigned width, unsigned height, const void* data);

public:
	/** Reads a region of one level back and hands the pixels, in the stored
	format and tightly packed, to the callback.  A region other than a whole
	level needs GL_ARB_get_texture_sub_image. */
	void get_image(unsigned level, unsigned x, unsigned y, unsigned width, unsigned height,
		const std::function<void(const void*)>& callback) const;

	std::uint64_t get_data_size() const override;
	/// Deletes the GL name; the description stays for a later allocate.
	void unload() override;

private:
	const Texture2D& self() const;
};

} // namespace GL
} // namespace Qor

#endif
