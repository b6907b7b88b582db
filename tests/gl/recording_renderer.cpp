// The renderer calls a mesh makes, recorded; the real renderer lives elsewhere.
#include "tests/gl/recording_renderer.h"
#include <cstdint>
#include "core/format.h"
#include "gl/backends/opengl/gl_api.h"
#include "gl/batch.h"
#include "gl/extensions/arb_vertex_array_object.h"
#include "gl/extensions/qor_primitive_restart.h"
#include "gl/renderer.h"
#include "gl/vertex_array.h"
#include "gl/vertex_setup.h"

namespace QorTest {

std::vector<std::string> RendererLog::calls;
// When false, draws are logged and their data refreshed, but no draw call is issued.
bool RendererLog::draw_for_real = false;

} // namespace QorTest

namespace Qor {
namespace GL {

namespace {

// Set by Renderer::set_vertex_setup and read by the next draw. It is not owned and is dereferenced
// without a test, so a live setup must be in place before any draw.
const VertexSetup* current_setup = nullptr;

// Serves both kinds of draw; 0 instances stands for a plain one.
void draw_batch(const Batch& batch, unsigned instances)
{
	using QorTest::RendererLog;
	const VertexSetup& setup = *current_setup;
	if(setup.get_dirty())
		setup.refresh();
	// Uploading changes only the dirty state of the data, which the renderer treats as mutable.
	if(setup.get_vertex_array())
		const_cast<VertexArray*>(setup.get_vertex_array())->refresh(0);
	if(setup.get_instance_array())
		const_cast<VertexArray*>(setup.get_instance_array())->refresh(0);
	const_cast<Batch&>(batch).refresh(0);

	// The index count is derived from the byte size: 12 bytes of 16-bit indices are 6 indices.
	unsigned index_size = get_type_size(batch.get_data_type());
	unsigned count = batch.get_data_size()/index_size;
	// Six 16-bit triangle indices at offset 0 give "draw 4 6 5123 0", where 4 is GL_TRIANGLES and
	// 5123 is GL_UNSIGNED_SHORT. With 3 instances the line starts with "instanced 3" instead.
	RendererLog::calls.push_back(format("%s %d %d %d %d", (instances ? format("instanced %d", instances) : std::string("draw")),
		batch.get_gl_prim_type(), count, batch.get_gl_index_type(), batch.get_offset()));

	if(RendererLog::draw_for_real)
	{
		glBindVertexArray(setup.get_id());
		if(GL_QOR_primitive_restart)
		{
			glEnable(GL_PRIMITIVE_RESTART);
			// The restart index is the largest value of the index type, so it must follow the type
			// that the bound setup uses.
			glPrimitiveRestartIndex(setup.get_index_type()==UNSIGNED_INT ? 0xFFFFFFFFu : 0xFFFFu);
		}
		// With an index buffer in the vertex array, GL takes the pointer argument as a byte offset
		// into that buffer.
		glDrawElements(batch.get_gl_prim_type(), count, batch.get_gl_index_type(),
			reinterpret_cast<const void*>(static_cast<std::uintptr_t>(batch.get_offset())));
		glBindVertexArray(0);
	}
}

} // namespace

void Renderer::set_vertex_setup(const VertexSetup* setup)
{
	current_setup = setup;
	QorTest::RendererLog::calls.push_back("setup");
}

void Renderer::set_front_face(FaceWinding winding)
{
	QorTest::RendererLog::calls.push_back(format("winding %d", static_cast<int>(winding)));
}

void Renderer::draw(const Batch& batch)
{
	draw_batch(batch, 0);
}

void Renderer::draw_instanced(const Batch& batch, unsigned count)
{
	draw_batch(batch, count);
}

} // namespace GL
} // namespace Qor
