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

namespace QorTest {

using Pixel = std::array<int, 4>;

/// A GL program made from GLSL text with the driver's own calls.
class RawProgram
{
private:
	unsigned id = 0;

public:
	/// A compute program when fragment is empty and vertex holds compute code.
	RawProgram(const std::string& vertex, const std::string& fragment);
	~RawProgram();

	unsigned get_id() const { return id; }
	void use() const;
	void set_uniform(const char* name, float x, float y, float z, float w) const;
	void set_uniform(const char* name, int i) const;
};

/** A quad from (x0, y0) to (x1, y1) in clip space at depth z, counterclockwise, with 16-bit indices.
Keep it while the state may point at its vertex setup: the next mesh may get the same address. */
std::unique_ptr<Qor::GL::Mesh> make_quad(float x0, float y0, float x1, float y1, float z = 0.0f, bool clockwise = false);

/**
A 64x64 window with its device, a pipeline state and commands, and an
off-screen target.  Programs are still made here from GLSL text: draw applies
the state, makes the program current and then draws through the commands,
which applies again and so only sends what changed.
*/
class PipelineTest: public GLDeviceTest
{
protected:
	Qor::GL::PipelineState state;
	Qor::GL::OpenGLCommands cmds;
	std::vector<std::unique_ptr<Qor::GL::Texture2D>> textures;
	std::unique_ptr<Qor::GL::Framebuffer> target;

	~PipelineTest() override;

	/// An off-screen target of the format, with a texture per attachment, set on the state.
	Qor::GL::Framebuffer& make_target(const Qor::GL::FrameFormat& format, unsigned width = 16, unsigned height = 16);
	/// With the state's own program.
	void draw(const Qor::GL::Mesh& mesh);
	void draw(const Qor::GL::Mesh& mesh, const RawProgram& program);
	/// A pixel of the read buffer (colour attachment index) of the state's framebuffer, as bytes.
	Pixel read_pixel(int x, int y, unsigned attachment = 0);
	float read_depth(int x, int y);
	int read_stencil(int x, int y);
};

/// Gives the mesh its buffers and uploads its data, as a draw through the renderer would.
void upload(Qor::GL::Mesh& mesh);

/// Draws a constant colour from the uniform "color".
const RawProgram& color_program();

} // namespace QorTest

#endif
