/*
 * Draws a quad over a small off-screen target with a program built from given text, and hands the
 * pixels back. The constructor opens the window and device and sets up the target, samplers and
 * quad. The add methods upload textures and buffers and record them under names, and draw then
 * builds the program, binds all that was recorded and reads the target. What is added stays for
 * later draws, so add it before the draw that needs it. A failure while building or drawing comes
 * back as text, while an exception from the set callback passes through to the caller.
 */
#include "tests/gl/sl/engine_draw.h"
#include <memory>
#include <stdexcept>
#include "gl/backends/opengl/gl_api.h"
#include "gl/device.h"
#include "gl/extensions/ext_framebuffer_object.h"
#include "gl/material/program_data.h"
#include "gl/mesh.h"
#include "gl/pipeline/glsl_module.h"
#include "gl/pipeline/program.h"
#include "gl/pipeline/sampler.h"
#include "gl/pipeline/spirv_module.h"
#include "gl/render/mesh_builder.h"
#include "gl/framebuffer.h"
#include "gl/render/renderer.h"
#include "gl/resources/resources.h"
#include "gl/texture_2d.h"
#include "gl/buffer.h"
#include "gl/texture_2d_array.h"
#include "gl/texture_3d.h"
#include "gl/texture_cube.h"
#include "graphics/display.h"
#include "graphics/window.h"

using namespace Qor;
using namespace Qor::GL;

namespace QorTest {

// The order of the members matters. They are constructed from the top down: the window takes the
// display, the device takes the window, and the GL objects come after the device. Destruction runs
// backwards, so those objects go while the device still exists.
struct EngineDraw::Private
{
	Graphics::Display display;
	Graphics::Window window{ display, width, height };
	Device device;
	Resources resources{ true };
	Renderer renderer;
	Texture2D colour;
	Framebuffer target{ COLOR_ATTACHMENT };
	Sampler sampler;
	Sampler compare_sampler;
	Mesh quad{ VERTEX3 };
	// Owns the textures; the lists below hold plain pointers to them. Growth of this vector moves
	// the unique_ptrs and not the textures, so those pointers stay valid.
	std::vector<std::unique_ptr<Texture>> textures;
	std::vector<std::pair<std::string, const Texture*>> bound;
	std::vector<std::pair<std::string, const Texture*>> compared;
	std::vector<std::pair<std::string, const Texture*>> images;
	std::vector<std::unique_ptr<Buffer>> buffers;
	std::vector<std::pair<std::string, const Buffer*>> storage_blocks;

	Private(const Graphics::GLOptions&);

	/** Keeps a texture alive for the draws, under name in the list. */
	void keep(std::vector<std::pair<std::string, const Texture*>>& list, const std::string& name, std::unique_ptr<Texture> texture)
	{
		// The plain pointer has to be taken before the move, which leaves texture null.
		list.emplace_back(name, texture.get());
		textures.push_back(std::move(texture));
	}
};

namespace {

Graphics::GLOptions make_options(unsigned major, unsigned minor, bool core_profile)
{
	Graphics::GLOptions options;
	options.gl_version.major = major;
	options.gl_version.minor = minor;
	options.core_profile = core_profile;
	return options;
}

} // namespace

EngineDraw::Private::Private(const Graphics::GLOptions& options):
	device(window, options)
{
	colour.storage(RGBA8, width, height, 1);
	target.attach(COLOR_ATTACHMENT, colour);
	sampler.set_filter(NEAREST);
	sampler.set_wrap(CLAMP_TO_EDGE);
	compare_sampler.set_filter(NEAREST);
	compare_sampler.set_wrap(CLAMP_TO_EDGE);
	// A lookup passes where the reference is at most the stored depth: against a stored 0.5, a
	// reference of 0.5 gives 1 and one of 0.75 gives 0.
	compare_sampler.set_compare(LEQUAL);
	MeshBuilder builder(quad);
	// The strip's two triangles share the edge between the second and third vertices and together
	// span -1 to 1 in x and y. That is the whole target when the vertex shader passes the position
	// on unchanged.
	builder.begin(TRIANGLE_STRIP);
	builder.vertex(-1.0f, -1.0f, 0.0f);
	builder.vertex(1.0f, -1.0f, 0.0f);
	builder.vertex(-1.0f, 1.0f, 0.0f);
	builder.vertex(1.0f, 1.0f, 0.0f);
	builder.end();
}

EngineDraw::EngineDraw(unsigned major, unsigned minor, bool core_profile):
	priv(new Private(make_options(major, minor, core_profile)))
{
	// Agrees with the vertex order: going from (-1, -1) to (1, -1) to (-1, 1) turns left.
	priv->quad.set_winding(COUNTERCLOCKWISE);
}

EngineDraw::~EngineDraw()
{
	delete priv;
}

std::string EngineDraw::get_version_text() const
{
	// glGetString returns null on an error, and a std::string must not be built from null, so
	// either part may come out empty.
	const GLubyte* version = glGetString(GL_VERSION);
	const GLubyte* glsl = glGetString(GL_SHADING_LANGUAGE_VERSION);
	return std::string(version ? reinterpret_cast<const char*>(version) : "")+" / "+(glsl ? reinterpret_cast<const char*>(glsl) : "");
}

void EngineDraw::add_texture_2d(const std::vector<std::string>& names, unsigned w, unsigned h, const unsigned char* texels)
{
	auto texture = std::make_unique<Texture2D>();
	texture->storage(RGBA8, w, h, 1);
	// The size is in bytes, four to an RGBA8 texel: a 2x2 texture takes 16.
	texture->image(0, texels, w*h*4);
	// One texture may go under several names, so this doesn't use keep, which records one name and
	// takes ownership.
	for(const std::string& n: names)
		priv->bound.emplace_back(n, texture.get());
	priv->textures.push_back(std::move(texture));
}

void EngineDraw::add_texture_2d_array(const std::string& name, unsigned w, unsigned h, unsigned layers, const unsigned char* texels)
{
	auto texture = std::make_unique<Texture2DArray>();
	texture->storage(RGBA8, w, h, layers, 1);
	texture->image(0, texels, w*h*layers*4);
	priv->keep(priv->bound, name, std::move(texture));
}

void EngineDraw::add_texture_cube(const std::string& name, const unsigned char (*faces)[4])
{
	auto texture = std::make_unique<TextureCube>();
	texture->storage(RGBA8, 1, 1);
	// The index is cast straight to the face enum, so the rows of faces must follow the enum's
	// order.
	for(unsigned f=0; f<6; ++f)
		texture->image(static_cast<TextureCubeFace>(f), 0, faces[f], 4);
	priv->keep(priv->bound, name, std::move(texture));
}

void EngineDraw::add_texture_3d(const std::string& name, unsigned w, unsigned h, unsigned d, const unsigned char* texels)
{
	auto texture = std::make_unique<Texture3D>();
	texture->storage(RGBA8, w, h, d, 1);
	texture->image(0, texels, w*h*d*4);
	priv->keep(priv->bound, name, std::move(texture));
}

void EngineDraw::add_depth_texture(const std::string& name, unsigned w, unsigned h, const float* depths)
{
	auto texture = std::make_unique<Texture2D>();
	texture->storage(DEPTH_COMPONENT32F, w, h, 1);
	// Here 4 is the size of one float depth, not a count of channels.
	texture->image(0, depths, w*h*4);
	priv->keep(priv->compared, name, std::move(texture));
}

void EngineDraw::add_image(const std::string& name, PixelFormat format, unsigned w, unsigned h, const void* texels)
{
	auto texture = std::make_unique<Texture2D>();
	texture->storage(format, w, h, 1);
	// Both formats have four bytes a texel.
	texture->image(0, texels, w*h*4);
	priv->keep(priv->images, name, std::move(texture));
}

void EngineDraw::add_storage_buffer(const std::string& block_name, const std::vector<unsigned char>& bytes)
{
	auto buffer = std::make_unique<Buffer>();
	buffer->storage(bytes.size(), STATIC);
	// Takes no size, so the length is the one given to storage just before.
	buffer->data(bytes.data());
	priv->storage_blocks.emplace_back(block_name, buffer.get());
	priv->buffers.push_back(std::move(buffer));
}

std::string EngineDraw::draw(const std::string& text, bool spirv, const std::function<void(ProgramData&)>& set,
	std::vector<unsigned char>& pixels)
{
	std::unique_ptr<Module> module;
	std::unique_ptr<Program> program;
	// Module and program are declared outside the block so that they outlive the draw. A failure
	// here returns before the target or pixels is touched.
	try
	{
		if(spirv)
			module = std::make_unique<SpirVModule>();
		else
			module = std::make_unique<GlslModule>();
		module->set_source(text);
		program = std::make_unique<Program>(*module, std::map<std::string, int>());
	}
	catch(const std::exception& e)
	{
		return std::string("the engine's program: ")+e.what();
	}
	// The renderer is given the address of this object, so it must live until the draw has ended.
	ProgramData data;
	set(data);

	Renderer& renderer = priv->renderer;
	const Framebuffer& fb = priv->target;
	// Cleared by an upload: the renderer's clear needs GL 3.0.
	const std::vector<unsigned char> zeros(width*height*4, 0);
	// Uploads 8*2*4 = 64 zero bytes, so pixels the quad's shader discards read as zero and not as
	// an earlier draw's output.
	priv->colour.image(0, zeros.data(), zeros.size());
	try
	{
		renderer.begin();
		renderer.set_framebuffer(&fb);
		renderer.set_shader_program(program.get(), &data);
		for(const auto& b: priv->bound)
			renderer.set_texture(Tag(b.first), b.second, &priv->sampler);
		for(const auto& b: priv->compared)
			renderer.set_texture(Tag(b.first), b.second, &priv->compare_sampler);
		for(const auto& b: priv->images)
			renderer.set_storage_texture(Tag(b.first), b.second);
		for(const auto& b: priv->storage_blocks)
			renderer.set_storage_block(Tag(b.first), b.second);
		priv->quad.draw(renderer);
		renderer.end();
	}
	catch(const std::exception& e)
	{
		// Matches the begin above on the failing path too, as later draws use the same renderer.
		renderer.end();
		return std::string("the draw: ")+e.what();
	}
	pixels.assign(width*height*4, 0);
	// glReadPixels reads from the framebuffer bound here, so the target must be bound first. Pack
	// alignment 1 leaves no padding between rows.
	glBindFramebuffer(GL_READ_FRAMEBUFFER, fb.get_id());
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
	glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
	// The flag may come from an earlier GL call whose error nobody has read, such as an upload in
	// an add method. By now pixels has been filled even if an error is returned.
	if(GLenum error = glGetError())
		return "GL error "+std::to_string(error);
	return std::string();
}

} // namespace QorTest
