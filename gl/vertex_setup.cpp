/*
 * Checks and records the sources of vertex data, leaving the OpenGL side to the base class. A
 * format must be set first, since the array setters compare against it. Each setter then marks its
 * part in dirty, and refresh passes the collected mask to update.
 */
#include "gl/vertex_setup.h"
#include <stdexcept>
#include "gl/backends/opengl/opengl_pipeline_state.h"
#include "gl/device.h"
#include "gl/error.h"
#include "gl/vertex_array.h"

namespace Qor {
namespace GL {

bool VertexSetup::verify_format(const VertexFormat& format)
{
	if(format.empty())
		return false;
	// Asked of the current device once, at the first call with a non-empty format, and kept for
	// all later calls.
	static unsigned max_attribs = Device::get_current().get_info().limits.max_vertex_attributes;
	for(VertexAttribute attr: format)
		if(!is_padding(attr) && get_attribute_semantic(attr)>=max_attribs)
			return false;
	return true;
}

VertexSetup::~VertexSetup()
{
	OpenGLPipelineState::forget_object(this);
}

void VertexSetup::set_format(const VertexFormat& format)
{
	if(!verify_format(format))
		throw std::invalid_argument("VertexSetup::set_format");
	if(!vertex_format.empty())
		throw invalid_operation("VertexSetup::set_format");
	// Comes before the assignment, so if it throws, the format is still empty and can be set
	// again.
	require_format(format, false);
	vertex_format = format;
}

void VertexSetup::set_format_instanced(const VertexFormat& vertex, const VertexFormat& instance)
{
	// An empty instance format is refused as well; a setup without instances goes through
	// set_format.
	if(!verify_format(vertex) || !verify_format(instance))
		throw std::invalid_argument("VertexSetup::set_format_instanced");
	if(!vertex_format.empty())
		throw invalid_operation("VertexSetup::set_format_instanced");
	require_format(vertex, false);
	require_format(instance, true);
	vertex_format = vertex;
	inst_format = instance;
}

void VertexSetup::check_array(const VertexArray& array, const VertexFormat& format, const char* caller) const
{
	if(format.empty())
		throw invalid_operation(caller);
	if(array.get_format()!=format)
		throw incompatible_data(caller);
	if(!array.get_buffer())
		throw std::invalid_argument(caller);
}

void VertexSetup::set_vertex_array(const VertexArray& array)
{
	check_array(array, vertex_format, "VertexSetup::set_vertex_array");
	// Only the address is kept, so the array must stay alive and in place while it is set here.
	vertex_array = &array;
	dirty |= VERTEX_ARRAY;
}

void VertexSetup::set_instance_array(const VertexArray& array)
{
	check_array(array, inst_format, "VertexSetup::set_instance_array");
	inst_array = &array;
	dirty |= INSTANCE_ARRAY;
}

void VertexSetup::set_index_buffer(const Buffer* buffer, DataType type)
{
	index_buffer = buffer;
	index_type = type;
	dirty |= INDEX_BUFFER;
}

void VertexSetup::refresh() const
{
	update(dirty);
	// Cleared after update, so the changes stay recorded if that throws.
	dirty = 0;
}

void VertexSetup::unload()
{
	OpenGLVertexSetup::unload();
	vertex_array = nullptr;
	inst_array = nullptr;
	index_buffer = nullptr;
}

} // namespace GL
} // namespace Qor
