#include "gl/backends/opengl/opengl_buffer.h"
#include "gl/device.h"
#include "gl/extensions/arb_direct_state_access.h"
#include "gl/extensions/arb_map_buffer_range.h"
#include "gl/extensions/arb_vertex_buffer_object.h"
#include "gl/extensions/oes_mapbuffer.h"

namespace Qor {
namespace GL {

OpenGLBuffer::OpenGLBuffer()
{
	static RequiredExtension _ext(GL_ARB_vertex_buffer_object);
	if(GL_ARB_direct_state_access)
		glCreateBuffers(1, &id);
	else
		glGenBuffers(1, &id);
}

OpenGLBuffer::OpenGLBuffer(OpenGLBuffer&& other):
	id(other.id)
{
	other.id = 0;
}

OpenGLBuffer::~OpenGLBuffer()
{
	OpenGLDevice& device = Device::get_current();
	if(device.scratch_buffer==this)
		unbind_scratch();
	if(id)
		glDeleteBuffers(1, &id);
}

void OpenGLBuffer::bind_scratch()
{
	OpenGLDevice& device = Device::get_current();
	if(device.scratch_buffer!=this)
	{
		glBindBuffer(GL_ARRAY_BUFFER, id);
		device.scratch_buffer = this;
	}
}

void OpenGLBuffer::unbind_scratch()
{
	OpenGLDevice& device = Device::get_current();
	if(device.scratch_buffer)
	{
		glBindBuffer(GL_ARRAY_BUFFER, 0);
		device.scratch_buffer = nullptr;
	}
}

void OpenGLBuffer::allocate(std::uint64_t size)
{
	bind_scratch();
	glBufferData(GL_ARRAY_BUFFER, size, nullptr, GL_STATIC_DRAW);
}

void OpenGLBuffer::sub_data(std::uint64_t offset, std::uint64_t size, const void* data)
{
	bind_scratch();
	glBufferSubData(GL_ARRAY_BUFFER, offset, size, data);
}

void* OpenGLBuffer::map(std::uint64_t size)
{
	static RequiredExtension _ext(GL_ARB_map_buffer_range);
	bind_scratch();
	return glMapBufferRange(GL_ARRAY_BUFFER, 0, size, GL_MAP_READ_BIT|GL_MAP_WRITE_BIT);
}

bool OpenGLBuffer::unmap()
{
	bind_scratch();
	if(!glUnmapBuffer)
		load_entry_point(glUnmapBuffer, "glUnmapBuffer");
	return glUnmapBuffer(GL_ARRAY_BUFFER);
}

} // namespace GL
} // namespace Qor
