#ifndef QOR_GL_BACKENDS_OPENGL_OPENGL_BUFFER_H
#define QOR_GL_BACKENDS_OPENGL_OPENGL_BUFFER_H

#include <cstdint>

namespace Qor {
namespace GL {

/// The GL buffer object of a Buffer, edited through the device's scratch binding.
class OpenGLBuffer
{
protected:
	std::uint32_t id = 0;

	OpenGLBuffer();
	OpenGLBuffer(OpenGLBuffer&&);
	~OpenGLBuffer();

	void allocate(std::uint64_t size);
	void sub_data(std::uint64_t offset, std::uint64_t size, const void* data);
	void* map(std::uint64_t size);
	bool unmap();
	void bind_scratch();
public:
	OpenGLBuffer(const OpenGLBuffer&) = delete;
	OpenGLBuffer& operator=(const OpenGLBuffer&) = delete;

	std::uint32_t get_id() const { return id; }
	/// Drops the device's scratch binding of the array-buffer target.
	static void unbind_scratch();
};

} // namespace GL
} // namespace Qor

#endif
