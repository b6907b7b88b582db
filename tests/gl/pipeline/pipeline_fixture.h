#ifndef QOR_TESTS_GL_PIPELINE_PIPELINE_FIXTURE_H
#define QOR_TESTS_GL_PIPELINE_PIPELINE_FIXTURE_H

#include <array>
#include <memory>
#include <string>
#include <vector>
#include "gl/backends/opengl/opengl_commands.h"
#include "gl/framebuffer.h"
#include "gl/mesh.h"
#include "gl/pipeline/clear_value.h"
#include "gl/pipeline/pipeline_state.h"
#include "gl/texture_2d.h"
#include "tests/gl/gl_device_fixture.h"
#include "tests/gl/pipeline/compiler_program.h"

namespace QorTest {

using Pixel = std::array<int, 4>;

/** Loads a quad from (x0, y0) to (x1, y1) in clip space at depth z, counterclockwise, with 16-bit indices. */
void load_quad(Qor::GL::Mesh&, float x0, float y0, float x1, float y1, float z = 0.0f, bool clockwise = false);
std::unique_ptr<Qor::GL::Mesh> make_quad(float x0, float y0, float x1, float y1, float z = 0.0f, bool clockwise = false);

/**
A 64x64 window with its device, a pipeline state and commands, an
off-screen target, and a program from our compiler that draws the constant
colour of its default-block uniform "color".
*/
class PipelineTest: public GLDeviceTest
{
protected:
	Qor::GL::PipelineState state;
	Qor::GL::OpenGLCommands cmds;
	std::vector<std::unique_ptr<Qor::GL::Texture2D>> textures;
	std::unique_ptr<Qor::GL::Framebuffer> target;
	CompiledProgram color_program;

	PipelineTest();

	~PipelineTest() override;

	/// An off-screen target of the format, with a texture per attachment, set on the state.
	Qor::GL::Framebuffer& make_target(const Qor::GL::FrameFormat& format, unsigned width = 16, unsigned height = 16);
	/// With the state's own program.
	void draw(const Qor::GL::Mesh& mesh);
	/// With the program and its default block, set again so that new values are uploaded.
	void draw(const Qor::GL::Mesh& mesh, const CompiledProgram& program);
	/// A pixel of the read buffer (colour attachment index) of the state's framebuffer, as bytes.
	Pixel read_pixel(int x, int y, unsigned attachment = 0);
	float read_depth(int x, int y);
	int read_stencil(int x, int y);
};

/// Gives the mesh its buffers and uploads its data, as a draw through the renderer would.
void upload(Qor::GL::Mesh& mesh);

/// Module text for a program that draws the constant colour of the uniform "color".
extern const char color_module[];

} // namespace QorTest

#endif
