// Meshes: loading, batches in the index buffer, drawing through the renderer, stepwise loading.
#include <cstring>
#include <gtest/gtest.h>
#include "core/io/memory.h"
#include "datafile/exceptions.h"
#include "gl/backends/opengl/gl_api.h"
#include "gl/error.h"
#include "gl/extensions/arb_direct_state_access.h"
#include "gl/framebuffer.h"
#include "gl/mesh.h"
#include "gl/pipeline/clear_value.h"
#include "gl/render/renderer.h"
#include "core/exceptions.h"
#include "gl/managed_resource.h"
#include "tests/gl/gl_device_fixture.h"
#include "tests/gl/load_text.h"
#include "tests/gl/own_process.h"
#include "tests/gl/pipeline/gl_call_log.h"
#include "tests/gl/pipeline/glsl_program.h"
#include "tests/gl/scoped_env.h"

using namespace Qor::GL;
using QorTest::GLCallLog;
using Calls = std::vector<std::string>;

namespace {

// A quad over the whole viewport as two triangles in two batches, which the mesh joins.
const char quad_text[] =
	"vertices VERTEX3\n"
	"{\n"
	"  vertex -1 -1 0; vertex 1 -1 0;\n"
	"  vertex -1 1 0; vertex 1 1 0;\n"
	"};\n"
	"batch TRIANGLES { indices 0 1 2; };\n"
	"batch TRIANGLES { indices 2 1 3; };\n"
	"winding COUNTERCLOCKWISE;\n";

// Positions pass through as clip coordinates, so vertices at -1 and 1 land on the viewport's
// edges.
const char vs_text[] = "#version 330 core\nlayout(location=0) in vec3 pos;\nvoid main() { gl_Position = vec4(pos, 1.0); }\n";
const char fs_text[] = "#version 330 core\nout vec4 color;\nvoid main() { color = vec4(1.0, 0.0, 0.0, 1.0); }\n";

// A frame into the window with a program that draws red, open while it lives.
struct RedFrame
{
	Renderer& renderer;
	Framebuffer window_fb = Framebuffer::system();
	QorTest::GlslProgram program{ vs_text, fs_text };

	explicit RedFrame(Renderer& r):
		renderer(r)
	{
		// The size matches the 64 by 64 area that the pixel test reads back.
		window_fb.resize_system(64, 64);
		renderer.begin();
		renderer.set_framebuffer(&window_fb);
		renderer.set_shader_program(&program);
	}

	// The frame is closed through the stored reference, so the renderer has to outlive this
	// object.
	~RedFrame() { renderer.end(); }
};

// Keeps a frame open for the whole test, so that test bodies can draw without any setup. The
// helpers record which draw calls reach GL and read buffer contents and mapping state back from
// the driver.
class MeshTest: public QorTest::GLDeviceTest
{
protected:
	Renderer renderer;
	// Declared after renderer because it begins a frame on it when constructed and ends that frame
	// before renderer is destroyed.
	RedFrame frame{ renderer };

	MeshTest()
	{
		GLCallLog::wrap_slots();
	}

	// The draw calls that reach GL.
	Calls draw(Mesh& mesh)
	{
		// The log covers everything the draw triggers, including uploads on first use, which is
		// why draws() filters it.
		GLCallLog::start();
		mesh.draw(renderer);
		return draws(GLCallLog::stop());
	}

	Calls draw_instanced(Mesh& mesh, unsigned count)
	{
		GLCallLog::start();
		mesh.draw_instanced(renderer, mesh.get_vertex_setup(), count);
		return draws(GLCallLog::stop());
	}

	static Calls draws(const Calls& calls)
	{
		Calls result;
		// The six-character prefix keeps glDrawElements and glDrawElementsInstanced alike, in call
		// order.
		for(const std::string& c: calls)
			if(c.compare(0, 6, "glDraw")==0)
				result.push_back(c);
		return result;
	}

	static void load(Mesh& mesh, const std::string& text)
	{
		// The name given to load_text is the one that LoaderRefusals expects at the start of every
		// error message.
		Mesh::Loader loader(mesh);
		QorTest::load_text(loader, text, "quad.mesh");
	}

	static std::vector<std::uint8_t> buffer_bytes(const Buffer& buffer)
	{
		// The contents come from the driver's copy rather than from the mesh, so a missing or
		// misplaced upload shows up.
		auto get = QorTest::gl_proc<PFNGLGETNAMEDBUFFERSUBDATAPROC>("glGetNamedBufferSubData");
		std::vector<std::uint8_t> bytes(buffer.get_size());
		get(buffer.get_id(), 0, bytes.size(), bytes.data());
		return bytes;
	}

	static bool is_mapped(const Buffer& buffer)
	{
		auto get = QorTest::gl_proc<PFNGLGETNAMEDBUFFERPARAMETERIVPROC>("glGetNamedBufferParameteriv");
		int mapped = 0;
		get(buffer.get_id(), GL_BUFFER_MAPPED, &mapped);
		return mapped;
	}
};

Batch make(PrimitiveType type, const std::vector<unsigned>& list)
{
	Batch b(type);
	b.append(list);
	return b;
}

} // namespace

TEST_F(MeshTest, LoadsAndDraws)
{
	Mesh mesh;
	load(mesh, quad_text);
	EXPECT_EQ(4u, mesh.get_vertex_count());
	// The two TRIANGLES batches of the text have become one, hence a single draw call below.
	ASSERT_EQ(1u, mesh.get_batches().size());
	EXPECT_EQ(COUNTERCLOCKWISE, mesh.get_winding());
	// Loading alone allocates no buffer storage; the first draw does.
	EXPECT_EQ(0u, mesh.get_data_size());
	EXPECT_EQ(1, mesh.get_load_priority());

	EXPECT_EQ(Calls{ "glDrawElements" }, draw(mesh));
	// Four vertices of three floats take 48 bytes, and six 16-bit indices take 12.
	EXPECT_EQ(48u+12u, mesh.get_data_size());
	EXPECT_EQ(0u, mesh.get_vertex_setup().get_dirty());

	// The joined batch holds the indices of both source batches in the order of the text.
	const std::uint16_t expected_indices[] = { 0, 1, 2, 2, 1, 3 };
	std::vector<std::uint8_t> bytes = buffer_bytes(*mesh.get_index_buffer());
	EXPECT_EQ(0, std::memcmp(expected_indices, bytes.data(), 12));
	bytes = buffer_bytes(*mesh.get_vertex_buffer());
	EXPECT_EQ(0, std::memcmp(mesh.get_vertices().get_data_pointer(), bytes.data(), 48));
}

TEST_F(MeshTest, LoaderRefusals)
{
	struct Case { const char* text; const char* error; };
	const Case cases[] =
	{
		// An index must name a vertex; without this the GPU would read past the vertex buffer.
		// The line is that of the first indices statement holding the highest index, though the
		// vertices may follow.
		{ "vertices VERTEX2 { vertex 0 0; vertex 1 0; };\nbatch LINES { indices 0 1; };\nbatch LINES { indices 0 2; };\nbatch POINTS { indices 2; };",
			"quad.mesh:3: index 2 is past the last of 2 vertices" },
		{ "batch POINTS { indices 0; };", "quad.mesh:1: index 0 is past the last of 0 vertices" },
		{ "vertices VERTEX2 { vertex 0 0; };\nbatch TRIANGLES\n{\n\tindices 0 0 0;\n\tindices 0 0 7;\n\tindices 7 0 0;\n};",
			"quad.mesh:5: index 7 is past the last of 1 vertices" },
		{ "batch POINTS { indices 4; };\nbatch POINTS { indices 1; };\nvertices VERTEX2 { vertex 0 0; };",
			"quad.mesh:1: index 4 is past the last of 1 vertices" },
		// The driver would refuse the size only when drawing, and without a word.
		{ "batch PATCHES {\npatch_size 4294967295; };", "quad.mesh:2: std::invalid_argument (patch_size 4294967295; a patch has 1 to 32 vertices)" },
		{ "batch PATCHES {\npatch_size 0; };", "quad.mesh:2: std::invalid_argument (patch_size 0; a patch has 1 to 32 vertices)" },
		// Named before the range, which another batch type could not meet either.
		{ "batch TRIANGLE_STRIP {\npatch_size 32; };", "quad.mesh:2: A patch size applies only to PATCHES batches, not to TRIANGLE_STRIP" },
		{ "batch LINES {\npatch_size 0; };", "quad.mesh:2: A patch size applies only to PATCHES batches, not to LINES" },
		{ "storage;", "No vertex attributes" },
		{ "vertices VERTEX2 { }; storage VERTEX3;", "Mesh::storage" },
		{ "winding SIDEWAYS;", "conversion of 'SIDEWAYS' to FaceWinding" },
		{ "batch 3 { };", "invalid_signature (batch i)" },
	};
	for(const Case& c: cases)
	{
		Mesh mesh;
		try
		{
			load(mesh, c.text);
			ADD_FAILURE() << c.text;
		}
		catch(const Qor::DataFile::data_error& e)
		{
			// Each case gives only a fragment of the message; the next check requires the message
			// to begin with the file name.
			EXPECT_NE(std::string::npos, std::string(e.what()).find(c.error)) << e.what();
			EXPECT_EQ(0u, std::string(e.what()).find("quad.mesh")) << e.what();
		}
	}

	// Restating the format is accepted by the loader only.
	Mesh mesh;
	load(mesh, "storage VERTEX2; vertices VERTEX2 { vertex 0 0; }; storage VERTEX2;");
	// Called directly, storage() refuses a second call even with the same format.
	EXPECT_THROW(mesh.storage(VERTEX2), invalid_operation);
	EXPECT_THROW(Mesh().modify_vertex(0), invalid_operation);
}

TEST_F(MeshTest, BatchesShareOneIndexBuffer)
{
	Mesh mesh(VERTEX2);
	mesh.add_batch(make(TRIANGLES, { 0, 1, 2 }));
	mesh.add_batch(make(TRIANGLES, { 2, 1, 3 }));
	mesh.add_batch(make(LINES, { 0, 1, 2 }));
	// A reference, so the checks further down see the batches added later.
	const std::vector<Batch>& batches = mesh.get_batches();
	ASSERT_EQ(2u, batches.size());
	// The joined triangles hold six 16-bit indices, so the lines start at byte 12.
	EXPECT_EQ(12u, batches[1].get_offset());
	EXPECT_EQ(batches[0].get_buffer(), batches[1].get_buffer());
	EXPECT_EQ(mesh.get_index_buffer(), batches[0].get_buffer());

	// One wide index converts every earlier batch.
	mesh.add_batch(make(POINTS, { 70000 }));
	// 70000 does not fit in 16 bits, the largest such value being 65535, so the shared buffer has
	// to change to 32-bit indices.
	ASSERT_EQ(3u, batches.size());
	for(const Batch& b: batches)
		EXPECT_EQ(UNSIGNED_INT, b.get_data_type());
	// With four bytes per index the offsets double: six indices end at byte 24, and three more at
	// byte 36.
	EXPECT_EQ(24u, batches[1].get_offset());
	EXPECT_EQ(36u, batches[2].get_offset());
	EXPECT_EQ(UNSIGNED_INT, mesh.get_vertex_setup().get_index_type());

	// A narrow batch after wide ones is converted alone.
	mesh.add_batch(make(LINE_STRIP, { 1, 2 }));
	ASSERT_EQ(4u, batches.size());
	EXPECT_EQ(UNSIGNED_INT, batches[3].get_data_type());
	// The single point index occupies bytes 36 to 39.
	EXPECT_EQ(40u, batches[3].get_offset());
	EXPECT_EQ(batches[0].get_buffer(), batches[3].get_buffer());
}

TEST_F(MeshTest, DrawingEdgeCases)
{
	// Vertices without batches draw nothing and get no storage.
	Mesh bare;
	load(bare, "vertices VERTEX2 { vertex 0 0; };");
	EXPECT_TRUE(draw(bare).empty());
	EXPECT_EQ(0u, bare.get_data_size());

	Mesh mesh;
	load(mesh, quad_text);
	VertexSetup other;
	other.set_format(VERTEX3);
	// The format equals the mesh's, but this setup was never given the mesh's buffers, and a
	// matching format is not enough.
	EXPECT_THROW(mesh.draw_instanced(renderer, other, 2), std::invalid_argument);
	// An instance count of 0 selects the plain, non-instanced draw call; it does not suppress
	// drawing.
	EXPECT_EQ(Calls{ "glDrawElements" }, draw_instanced(mesh, 0));
	EXPECT_EQ(Calls{ "glDrawElementsInstanced" }, draw_instanced(mesh, 3));
}

TEST_F(MeshTest, VertexBufferGrowsByReplacement)
{
	Mesh mesh;
	load(mesh, quad_text);
	mesh.draw(renderer);
	// This pointer is not used again once resize_buffers() has put another buffer in its place.
	const Buffer* first = mesh.get_vertex_buffer();
	ASSERT_EQ(48u, first->get_size());

	mesh.get_vertices().append();
	// The mesh now has five vertices, 60 bytes at 12 each, which the 48 bytes of storage cannot
	// hold.
	mesh.resize_buffers(1);
	const Buffer* second = mesh.get_vertex_buffer();
	// The replacement has no storage yet; the next draw allocates it.
	EXPECT_EQ(0u, second->get_size());
	mesh.draw(renderer);
	EXPECT_EQ(60u, second->get_size());

	mesh.clear();
	EXPECT_EQ(0u, mesh.get_vertex_count());
	mesh.resize_buffers(1);
	// An empty mesh fits into the existing storage, so the buffer is kept.
	EXPECT_EQ(second, mesh.get_vertex_buffer());
}

TEST_F(MeshTest, StepwiseLoading)
{
	Mesh mesh;
	ResourceManager manager;
	// Keeps the manager from loading the mesh on its own, so that the test can run each step
	// itself.
	manager.set_loading_policy(ResourceManager::LOAD_MANUALLY);
	mesh.set_manager(&manager);
	EXPECT_FALSE(mesh.is_loaded());

	// The added LINES batch cannot join the triangles, which gives the index buffer two batches to
	// hold.
	std::string text = std::string(quad_text)+"batch LINES { indices 0 3; };";
	Qor::IO::Memory mem(text.data(), text.size());
	std::unique_ptr<Resource::AsyncLoader> loader = mesh.load(mem, nullptr);
	ASSERT_TRUE(loader);
	// Both buffers exist before the first step, though the mesh may not be drawn yet.
	ASSERT_TRUE(mesh.get_vertex_buffer());
	ASSERT_TRUE(mesh.get_index_buffer());

	// Rendering waits for the loader.
	EXPECT_TRUE(draw(mesh).empty());

	// Steps 1 and 3 need synchronisation: the buffers are mapped once step 1 is done and unmapped
	// after step 3. Steps 0 and 2 do not need it. Only the last call to process() returns true.
	const bool expected_sync[] = { false, true, false, true };
	for(unsigned phase=0; phase<4; ++phase)
	{
		EXPECT_EQ(expected_sync[phase], loader->needs_sync()) << phase;
		EXPECT_EQ(phase==3, loader->process()) << phase;
		if(phase==1)
		{
			// One mapping per buffer covers every member of its chain.
			EXPECT_TRUE(is_mapped(*mesh.get_vertex_buffer()));
			EXPECT_TRUE(is_mapped(*mesh.get_index_buffer()));
			ASSERT_EQ(2u, mesh.get_batches().size());
		}
	}
	EXPECT_FALSE(is_mapped(*mesh.get_vertex_buffer()));
	EXPECT_FALSE(is_mapped(*mesh.get_index_buffer()));
	// Finishing the last step is not enough; rendering is allowed again only when the loader is
	// destroyed.
	EXPECT_FALSE(mesh.is_rendering_allowed());
	loader.reset();
	EXPECT_TRUE(mesh.is_rendering_allowed());

	// Eight 16-bit indices make 16 bytes, with the two of the LINES batch directly behind the
	// triangles.
	const std::uint16_t expected_indices[] = { 0, 1, 2, 2, 1, 3, 0, 3 };
	std::vector<std::uint8_t> bytes = buffer_bytes(*mesh.get_index_buffer());
	ASSERT_EQ(16u, bytes.size());
	EXPECT_EQ(0, std::memcmp(expected_indices, bytes.data(), 16));
	bytes = buffer_bytes(*mesh.get_vertex_buffer());
	EXPECT_EQ(0, std::memcmp(mesh.get_vertices().get_data_pointer(), bytes.data(), 48));

	// One call per batch, since triangles and lines need separate draws.
	EXPECT_EQ((Calls{ "glDrawElements", "glDrawElements" }), draw(mesh));

	mesh.unload();
	EXPECT_EQ(0u, mesh.get_data_size());
	EXPECT_TRUE(mesh.get_batches().empty());
	mesh.set_manager(nullptr);
	// Clearing the manager also removes the mesh from the manager's records, and a mesh without a
	// manager counts as loaded even after unload().
	EXPECT_THROW(manager.get_managed_resource(mesh), Qor::key_error);
	EXPECT_TRUE(mesh.is_loaded());
}

namespace {

// A loaded mesh fills the viewport except where its triangles leave a gap.
void draw_and_check_pixels(Renderer& renderer)
{
	Mesh mesh;
	Mesh::Loader loader(mesh);
	QorTest::load_text(loader, "vertices VERTEX3 { vertex -1 -1 0; vertex 1 -1 0; vertex -1 1 0; vertex 1 1 0; vertex 0 0 0; };"
		"batch TRIANGLE_STRIP { indices 0 1 2; };"
		"batch TRIANGLE_STRIP { indices 1 4 3; };"
		"winding COUNTERCLOCKWISE;");

	{
		// The inner scope ends the frame before the pixels are read.
		RedFrame frame(renderer);
		ClearValue blue(Qor::GL::Color(0, 0, 1, 1));
		// One clear value for each attachment in the window's format, all of them the same blue.
		std::vector<ClearValue> values(frame.window_fb.get_format().size(), blue);
		renderer.clear(values.data());
		mesh.draw(renderer);
		// Both strips end up in one batch, so a single draw has to keep them apart.
		ASSERT_EQ(1u, mesh.get_batches().size());
	}

	std::vector<std::uint8_t> pixels(64*64*4);
	glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
	EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
	// Rows start at the bottom, as glReadPixels returns them, so a larger y is higher in the
	// window; alpha is dropped.
	auto pixel = [&](unsigned x, unsigned y) { const std::uint8_t* p = &pixels[(y*64+x)*4]; return std::vector<unsigned>{ p[0], p[1], p[2] }; };
	const std::vector<unsigned> red{ 255, 0, 0 };
	const std::vector<unsigned> blue{ 0, 0, 255 };
	// The lower-left triangle and the lower-right one down to the centre.
	EXPECT_EQ(red, pixel(4, 4));
	EXPECT_EQ(red, pixel(60, 4));
	EXPECT_EQ(red, pixel(32, 16));
	// This pixel's centre is at about (0.77, 0.52) in clip space. There x is greater than |y|,
	// which puts it inside the triangle 1 4 3.
	EXPECT_EQ(red, pixel(56, 48));
	// Between the strips: nothing drawn there, with or without the restart index.
	EXPECT_EQ(blue, pixel(40, 58));

	// Unloading detaches the buffers from the vertex array object.
	mesh.unload();
	EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

} // namespace

TEST_F(MeshTest, DrawsPixels)
{
	// A separate renderer, because the fixture's own already has a frame open and the function
	// begins another.
	Renderer own;
	draw_and_check_pixels(own);
}

// A plain TEST rather than the fixture, which would create its device before the environment
// variable is set.
TEST(MeshNoDirectStateAccess, DrawsPixels)
{
	QOR_SKIP_UNLESS_OWN_PROCESS();
	// Has to precede the Device, because extension support is decided once per process.
	QorTest::ScopedEnv env("QORGL_DISABLE_EXTENSIONS", "GL_ARB_direct_state_access GL_ARB_vertex_attrib_binding");
	Qor::Graphics::Display display;
	Qor::Graphics::Window window(display, 64, 64);
	window.show();
	Device device(window);
	// Makes sure that the fallback path is really the one under test.
	ASSERT_FALSE(GL_ARB_direct_state_access);
	Renderer renderer;
	draw_and_check_pixels(renderer);
}
