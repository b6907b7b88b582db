#ifndef QOR_TESTS_GL_RENDER_RENDER_FIXTURE_H
#define QOR_TESTS_GL_RENDER_RENDER_FIXTURE_H

#include <array>
#include <memory>
#include <string>
#include <vector>
#include "gl/framebuffer.h"
#include "gl/mesh.h"
#include "gl/render/renderer.h"
#include "gl/resources/resources.h"
#include "tests/gl/gl_device_test.h"
#include "tests/gl/pipeline/glsl_program.h"

namespace QorTest {

using Rgba = std::array<int, 4>;

/** A rectangle from (x0, y0) to (x1, y1) at depth z, counterclockwise, built
as one triangle strip through a MeshBuilder. */
std::unique_ptr<Qor::GL::Mesh> make_rect(float x0, float y0, float x1, float y1, float z = 0.0f);

/// A program that draws its vertices unchanged in one colour.
std::unique_ptr<GlslProgram> make_color_program(float r, float g, float b, float a = 1.0f);

/// The engine's blocks of model and camera matrices, as the built-in modules declare them.
extern const std::string object_block;
extern const std::string camera_block;

/** Driver GLSL for the vertex stage after the engine's blocks of model and
camera matrices; the fragment stage writes colour, with its
own declarations and a 2D sampler per texture binding. */
std::unique_ptr<GlslProgram> make_program(const std::string& vertex_body, const std::string& fragment_body,
	const std::vector<std::pair<std::string, int>>& texture_bindings = { }, const std::string& fragment_decls = "");

/// A 1x1 RGBA8 texture of one opaque colour.
std::unique_ptr<Qor::GL::Texture2D> make_texture(unsigned char r, unsigned char g, unsigned char b);

/// A pixel of a colour attachment of the framebuffer.
Rgba read_pixel(const Qor::GL::Framebuffer&, int x, int y, unsigned attachment = 0);
float read_depth(const Qor::GL::Framebuffer&, int x, int y);
/// Every pixel of level 0 of a 2D RGBA8 texture, bottom row first.
std::vector<Rgba> read_texture(const Qor::GL::Texture2D&);

/// A GL device with the global resource collection, for the placeholder texture and the default sampler.
class RenderTest: public CheckedGLDeviceTest
{
protected:
	Qor::GL::Resources resources{ true };
	Qor::GL::Renderer renderer;
};

} // namespace QorTest

#endif
