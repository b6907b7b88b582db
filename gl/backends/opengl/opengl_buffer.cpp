/*
 * Creates, fills, maps and deletes a GL buffer object, choosing at each call between direct state
 * access and binding to GL_ARRAY_BUFFER. The device's scratch_buffer mirrors that binding so that
 * repeated edits skip the bind; the mirror holds only while other code that binds array buffers
 * calls unbind_scratch.
 */
#include "gl/backends/opengl/opengl_buffer.h"
#include "gl/device.h"
#include "gl/error.h"
#include "gl/extensions/arb_buffer_storage.h"
#include "gl/extensions/arb_direct_state_access.h"
#include "gl/extensions/arb_map_buffer_range.h"
#include "gl/extensions/arb_vertex_buffer_object.h"
#include "gl/extensions/oes_mapbuffer.h"

namespace Qor {
namespace GL {

namespace {

// Storage from glBufferStorage permits only what its flags name: without the dynamic bit sub_data
// would be refused, without the map bits map would be.
constexpr GLbitfield STORAGE_FLAGS = GL_DYNAMIC_STORAGE_BIT|GL_MAP_READ_BIT|GL_MAP_WRITE_BIT;

Device* find_current_device() noexcept
{
	// Turns the exception into null, since the move constructor and the destructor must not throw.
	try
	{
		return &Device::get_current();
	}
	catch(const invalid_operation&)
	{
		return nullptr;
	}
}

/* A mapping made with glMapBufferRange must be undone even where the
mapbuffer unit is unavailable or disabled: a buffer left mapped refuses
every later edit and draw. */
PFNGLUNMAPBUFFERPROC get_unmap_entry_point()
{
	if(GL_OES_mapbuffer)
		return glUnmapBuffer;
	static PFNGLUNMAPBUFFERPROC entry_point = nullptr;
	if(!entry_point)
		load_entry_point(entry_point, "glUnmapBuffer");
	return entry_point;
}

} // namespace

OpenGLBuffer::OpenGLBuffer()
{
	static RequiredExtension _vbo(GL_ARB_vertex_buffer_object);
	// glGenBuffers only reserves a name, and the object comes into being at its first bind; the
	// named calls need an existing object, which glCreateBuffers makes.
	if(GL_ARB_direct_state_access)
		glCreateBuffers(1, &id);
	else
		glGenBuffers(1, &id);
}

OpenGLBuffer::OpenGLBuffer(OpenGLBuffer&& other) noexcept:
	id(other.id)
{
	other.id = 0;
	// The device refers to the bound buffer by address, so that pointer must follow the move; the
	// GL binding itself stays valid because the name is the same.
	if(Device* device = find_current_device())
		if(device->scratch_buffer==&other)
			device->scratch_buffer = this;
}

OpenGLBuffer::~OpenGLBuffer()
{
	// Otherwise a later buffer at the same address would be taken for bound already.
	if(Device* device = find_current_device())
		if(device->scratch_buffer==this)
			unbind_scratch();
	if(id)
		glDeleteBuffers(1, &id);
}

void OpenGLBuffer::allocate(std::uint64_t size)
{
	const GLsizeiptr gl_size = size;
	// Storage made this way is immutable, so allocate works once per buffer on this path.
	if(GL_ARB_buffer_storage)
	{
		if(GL_ARB_direct_state_access)
			glNamedBufferStorage(id, gl_size, nullptr, STORAGE_FLAGS);
		else
		{
			bind_scratch();
			glBufferStorage(GL_ARRAY_BUFFER, gl_size, nullptr, STORAGE_FLAGS);
		}
	}
	else if(GL_ARB_direct_state_access)
		glNamedBufferData(id, gl_size, nullptr, GL_STATIC_DRAW);
	else
	{
		bind_scratch();
		glBufferData(GL_ARRAY_BUFFER, gl_size, nullptr, GL_STATIC_DRAW);
	}
}

void OpenGLBuffer::sub_data(std::uint64_t offset, std::uint64_t size, const void* data)
{
	if(GL_ARB_direct_state_access)
		glNamedBufferSubData(id, offset, size, data);
	else
	{
		bind_scratch();
		glBufferSubData(GL_ARRAY_BUFFER, offset, size, data);
	}
}

void* OpenGLBuffer::map(std::uint64_t size)
{
	static RequiredExtension _map(GL_ARB_map_buffer_range);
	const GLbitfield access = GL_MAP_READ_BIT|GL_MAP_WRITE_BIT;
	if(GL_ARB_direct_state_access)
		return glMapNamedBufferRange(id, 0, size, access);
	bind_scratch();
	return glMapBufferRange(GL_ARRAY_BUFFER, 0, size, access);
}

bool OpenGLBuffer::unmap()
{
	if(GL_ARB_direct_state_access)
		return glUnmapNamedBuffer(id);
	bind_scratch();
	return get_unmap_entry_point()(GL_ARRAY_BUFFER);
}

void OpenGLBuffer::bind_scratch()
{
	Device& device = Device::get_current();
	if(device.scratch_buffer!=this)
	{
		glBindBuffer(GL_ARRAY_BUFFER, id);
		device.scratch_buffer = this;
	}
}

void OpenGLBuffer::unbind_scratch()
{
	Device& device = Device::get_current();
	if(device.scratch_buffer)
	{
		glBindBuffer(GL_ARRAY_BUFFER, 0);
		device.scratch_buffer = nullptr;
	}
}

} // namespace GL
} // namespace Qor
