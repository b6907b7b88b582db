/*
 * Builds small meshes, shader programs and textures for rendering tests, and reads the results
 * back from the driver as plain numbers. Programs are assembled as text: the colour program goes
 * through the general one, which puts the shared matrix blocks before the vertex code. The read
 * functions call GL directly, so they need a current context, and they leave binding 0 on the
 * target they used.
 */
#include "tests/gl/render/render_fixture.h"
#include "gl/backends/opengl/gl_api.h"
#include "gl/extensions/ext_framebuffer_object.h"
#include "gl/render/mesh_builder.h"
#include "gl/texture_2d.h"

using namespace Qor::GL;

namespace QorTest {

// In std140 each mat3 column is padded to 16 bytes, so the normal matrix starts at byte 64 and
// takes 48 bytes.
const std::string object_block = "layout(std140) uniform ObjectTransform\n"
	"{\n  mat4 world_obj_matrix;\n  mat3 world_obj_normal_matrix;\n};\n";
const std::string camera_block = "layout(std140) uniform CameraTransform\n"
	"{\n  mat4 eye_world_matrix;\n  mat4 world_eye_matrix;\n  mat4 clip_eye_matrix;\n  mat4 eye_clip_matrix;\n};\n";

std::unique_ptr<Mesh> make_rect(float x0, float y0, float x1, float y1, float z)
{
	auto mesh = std::make_unique<Mesh>(VERTEX3);
	{
		MeshBuilder builder(*mesh);
		// The strip's first triangle is counterclockwise only if x0<x1 and y0<y1; swapping the
		// ends of one axis turns it clockwise.
		builder.begin(TRIANGLE_STRIP);
		builder.vertex(x0, y0, z);
		builder.vertex(x1, y0, z);
		builder.vertex(x0, y1, z);
		builder.vertex(x1, y1, z);
		builder.end();
	}
	mesh->set_winding(COUNTERCLOCKWISE);
	return mesh;
}

std::unique_ptr<GlslProgram> make_program(const std::string& vertex_body, const std::string& fragment_body,
	const std::vector<std::pair<std::string, int>>& texture_bindings, const std::string& fragment_decls)
{
	// The version directive has to come before the declarations, so the blocks follow it.
	const std::string header = "#version 330 core\n"+object_block+camera_block;
	Program::GlslStages stages;
	stages.uniform_block_bindings["ObjectTransform"] = 1;
	stages.uniform_block_bindings["CameraTransform"] = 2;
	for(const auto& b: texture_bindings)
		stages.texture_bindings[b.first] = b.second;
	std::string samplers;
	for(const auto& b: texture_bindings)
		samplers += "uniform sampler2D "+b.first+";\n";
	// Each body is placed inside main(). The vertex body has to write pos and gl_Position.
	// Fragment declarations follow the samplers, so functions among them can use those.
	return std::make_unique<GlslProgram>(
		header+"layout(location=0) in vec3 vertex;\nout vec3 pos;\n"+"void main()\n{\n"+vertex_body+"}\n",
		"#version 330 core\n"+samplers+fragment_decls+"in vec3 pos;\nlayout(location=0) out vec4 frag_color;\nvoid main()\n{\n"+fragment_body+"}\n",
		stages);
}

std::unique_ptr<GlslProgram> make_color_program(float r, float g, float b, float a)
{
	// The matrices are not applied, so mesh coordinates are clip coordinates. to_string writes 1
	// as 1.000000, a valid GLSL float.
	return make_program("  pos = vertex;\n  gl_Position = vec4(vertex, 1.0);\n",
		"  frag_color = vec4("+std::to_string(r)+", "+std::to_string(g)+", "+std::to_string(b)+", "+std::to_string(a)+");\n");
}

std::unique_ptr<Texture2D> make_texture(unsigned char r, unsigned char g, unsigned char b)
{
	auto tex = std::make_unique<Texture2D>();
	tex->storage(RGBA8, 1, 1, 1);
	const unsigned char pixel[4] = { r, g, b, 255 };
	tex->image(0, pixel, 4);
	return tex;
}

Rgba read_pixel(const Framebuffer& fb, int x, int y, unsigned attachment)
{
	unsigned char p[4] = { };
	glBindFramebuffer(GL_READ_FRAMEBUFFER, fb.get_id());
	// The driver's own entry point: Qor::GL has a slot of that name, loaded only with its extension.
	::glReadBuffer(fb.get_id() ? GL_COLOR_ATTACHMENT0+attachment : GL_BACK);
	// The read buffer belongs to the bound framebuffer, so it is put back before unbinding.
	glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
	::glReadBuffer(fb.get_id() ? GL_COLOR_ATTACHMENT0 : GL_BACK);
	glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
	return { p[0], p[1], p[2], p[3] };
}

float read_depth(const Framebuffer& fb, int x, int y)
{
	// Outside the depth range 0 to 1, so a read that wrote nothing can be recognised.
	float d = -1;
	glBindFramebuffer(GL_READ_FRAMEBUFFER, fb.get_id());
	glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d);
	glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
	return d;
}

std::vector<Rgba> read_texture(const Texture2D& tex)
{
	std::vector<unsigned char> bytes(tex.get_width()*tex.get_height()*4);
	glBindTexture(GL_TEXTURE_2D, tex.get_id());
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
	glBindTexture(GL_TEXTURE_2D, 0);
	std::vector<Rgba> pixels;
	// Pixel (x, y) ends up at index y*width+x.
	for(std::size_t i=0; i<bytes.size(); i+=4)
		pixels.push_back({ bytes[i], bytes[i+1], bytes[i+2], bytes[i+3] });
	return pixels;
}

} // namespace QorTest
