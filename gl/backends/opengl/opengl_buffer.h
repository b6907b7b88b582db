#ifndef QOR_GL_BACKENDS_OPENGL_OPENGL_BUFFER_H
#define QOR_GL_BACKENDS_OPENGL_OPENGL_BUFFER_H

#include <cstdint>

namespace Qor {
namespace GL {

/**
The GL buffer object of a Buffer.  Edits go through direct state access
where the driver has it, otherwise through the device's scratch binding on
the array-buffer target.
*/
class OpenGLBuffer
{
protected:
	/// 0 after a move away.
	std::uint32_t id = 0;

	/// Needs GL_ARB_vertex_buffer_object.
	OpenGLBuffer();
	/// Takes over the other's name.
	OpenGLBuffer(OpenGLBuffer&& other) noexcept;
	~OpenGLBuffer();

	/// Storage of size bytes, readable and writable through mappings.
	void allocate(std::uint64_t size);
	void sub_data(std::uint64_t offset, std::uint64_t size, const void* data);
	/** Maps the first size bytes for reading and writing; needs
	GL_ARB_map_buffer_range.  Null when the driver refuses. */
	void* map(std::uint64_t size);
	/// False when the driver reports the contents lost.
	bool unmap();

	/// Binds this buffer for editing unless it is bound already.
	void bind_scratch();

public:
	OpenGLBuffer(const OpenGLBuffer&) = delete;
	OpenGLBuffer& operator=(const OpenGLBuffer&) = delete;
	OpenGLBuffer& operator=(OpenGLBuffer&&) = delete;

	/** Drops the scratch binding, for users that bind array buffers
	themselves. */
	static void unbind_scratch();

	std::uint32_t get_id() const { return id; }
};

} // namespace GL
} // namespace Qor

#endif
