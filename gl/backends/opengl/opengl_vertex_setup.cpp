/*
 * Records in a GL vertex array object where vertex, instance and index data come from. update
 * attaches the parts its mask names, sending both kinds of array through update_vertex_array, at
 * binding 0 or 1. Where use_dsa holds, it edits the object by name; otherwise it binds the object
 * and leaves it bound. An attribute's semantic is its location, so the vertex and instance formats
 * of one setup must not have a semantic in common.
 */
#include "gl/backends/opengl/opengl_vertex_setup.h"
#include "gl/backends/opengl/data_type_backend.h"
#include "gl/extensions/arb_direct_state_access.h"
#include "gl/extensions/arb_instanced_arrays.h"
#include "gl/extensions/arb_vertex_array_object.h"
#include "gl/extensions/arb_vertex_attrib_binding.h"
#include "gl/extensions/arb_vertex_buffer_object.h"
#include "gl/extensions/arb_vertex_shader.h"
#include "gl/extensions/ext_gpu_shader4.h"
#include "gl/vertex_array.h"
#include "gl/vertex_setup.h"

namespace Qor {
namespace GL {

namespace {

bool use_dsa()
{
	// Both are needed, as the by-name path also separates formats from buffer bindings. The answer
	// is fixed at the first call.
	static bool dsa = (GL_ARB_direct_state_access && GL_ARB_vertex_attrib_binding);
	return dsa;
}

DataType component_type(VertexAttribute attr)
{
	return get_attribute_component_type(attr);
}

void disable_attributes(const VertexFormat& format)
{
	for(VertexAttribute attr: format)
		if(!is_padding(attr))
		{
			unsigned loc = get_attribute_semantic(attr);
			glDisableVertexAttribArray(loc);
			// The pointer call captures the buffer bound to GL_ARRAY_BUFFER; with 0 bound, as
			// unload arranges, the attribute lets go of its old buffer.
			glVertexAttribPointer(loc, 1, GL_FLOAT, GL_FALSE, 0, nullptr);
		}
}

} // namespace

OpenGLVertexSetup::OpenGLVertexSetup()
{
	static RequiredExtension _ext(GL_ARB_vertex_array_object);
	// Calls that take a name need an existing object, and a name from glGenVertexArrays becomes
	// one only when first bound.
	if(GL_ARB_direct_state_access)
		glCreateVertexArrays(1, &id);
	else
		glGenVertexArrays(1, &id);
}

OpenGLVertexSetup::OpenGLVertexSetup(OpenGLVertexSetup&& other):
	id(other.id)
{
	other.id = 0;
}

OpenGLVertexSetup::~OpenGLVertexSetup()
{
	if(id)
		glDeleteVertexArrays(1, &id);
}

void OpenGLVertexSetup::require_format(const VertexFormat& format, bool instanced)
{
	// One integer attribute is enough to need the extension; a format without them does not ask
	// for it.
	for(VertexAttribute attr: format)
		if(is_integer_attribute(attr))
		{
			static RequiredExtension _ext(GL_EXT_gpu_shader4);
			break;
		}
	if(instanced)
		static RequiredExtension _ext(GL_ARB_instanced_arrays);
}

void OpenGLVertexSetup::update(unsigned mask) const
{
	const VertexSetup& self = static_cast<const VertexSetup&>(*this);
	if((mask&VertexSetup::VERTEX_ARRAY) && self.get_vertex_array())
		update_vertex_array(*self.get_vertex_array(), 0, 0);
	// Divisor 1 advances this array once per instance, where the 0 above advances per vertex. A
	// null array is skipped and leaves its attachment alone, while a null index buffer detaches
	// the old one.
	if((mask&VertexSetup::INSTANCE_ARRAY) && self.get_instance_array())
		update_vertex_array(*self.get_instance_array(), 1, 1);
	if(mask&VertexSetup::INDEX_BUFFER)
	{
		const Buffer* buffer = self.get_index_buffer();
		unsigned name = (buffer ? buffer->get_id() : 0);
		if(use_dsa())
			glVertexArrayElementBuffer(id, name);
		else
		{
			glBindVertexArray(id);
			glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
		}
	}
}

void OpenGLVertexSetup::update_vertex_array(const VertexArray& array, unsigned binding, unsigned divisor) const
{
	const VertexFormat& format = array.get_format();
	unsigned stride = format.stride();
	unsigned buffer = array.get_buffer()->get_id();
	std::uint64_t offset = array.get_offset();
	bool dsa = use_dsa();

	if(dsa)
	{
		// Buffer, stride and divisor belong to the binding here, so they are set once; the other
		// path repeats them for each attribute.
		glVertexArrayVertexBuffer(id, binding, buffer, 0, stride);
		glVertexArrayBindingDivisor(id, binding, divisor);
	}
	else
	{
		static_cast<void>(static_cast<bool>(GL_ARB_vertex_shader));
		glBindVertexArray(id);
		OpenGLBuffer::unbind_scratch();
		glBindBuffer(GL_ARRAY_BUFFER, buffer);
	}

	for(VertexAttribute attr: format)
	{
		if(!is_padding(attr))
		{
			unsigned loc = get_attribute_semantic(attr);
			unsigned count = get_attribute_component_count(attr);
			unsigned type = get_gl_type(component_type(attr));
			bool integer = is_integer_attribute(attr);
			if(dsa)
			{
				if(integer)
					glVertexArrayAttribIFormat(id, loc, count, type, offset);
				else
					glVertexArrayAttribFormat(id, loc, count, type, GL_TRUE, offset);
				glVertexArrayAttribBinding(id, loc, binding);
				glEnableVertexArrayAttrib(id, loc);
			}
			else
			{
				const void* ptr = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset));
				if(integer)
					glVertexAttribIPointer(loc, count, type, stride, ptr);
				else
					glVertexAttribPointer(loc, count, type, GL_TRUE, stride, ptr);
				// Without the extension the divisor keeps its default of 0, which suits per-vertex
				// data only.
				if(GL_ARB_instanced_arrays)
					glVertexAttribDivisor(loc, divisor);
				glEnableVertexAttribArray(loc);
			}
		}
		// Padding gets no attribute but still moves the offset: 12 bytes of position and 4 of
		// padding put the next attribute at 16.
		offset += get_attribute_size(attr);
	}

	// The attributes have already captured their buffer, so this does not detach it.
	if(!dsa)
		glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void OpenGLVertexSetup::unload()
{
	if(GL_ARB_direct_state_access)
	{
		glVertexArrayVertexBuffer(id, 0, 0, 0, 0);
		glVertexArrayVertexBuffer(id, 1, 0, 0, 0);
		glVertexArrayElementBuffer(id, 0);
	}
	else
	{
		const VertexSetup& self = static_cast<const VertexSetup&>(*this);
		static_cast<void>(static_cast<bool>(GL_ARB_vertex_shader));
		// Attribute pointers and the index buffer binding are state of the bound vertex array
		// object, so it must be bound before they are cleared.
		glBindVertexArray(id);
		glBindBuffer(GL_ARRAY_BUFFER, 0);
		disable_attributes(self.get_vertex_format());
		disable_attributes(self.get_instance_format());
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	}
}

} // namespace GL
} // namespace Qor
