#ifndef QOR_TESTS_GL_SL_ENGINE_DRAW_H
#define QOR_TESTS_GL_SL_ENGINE_DRAW_H

#include <functional>
#include <string>
#include <vector>
#include "gl/pixel_format.h"

namespace Qor {
namespace GL {
class ProgramData;
}
}

namespace QorTest {

/**
The engine's device on a window of the test's X server, at the version and
profile asked for (below what the driver offers through its overrides),
drawing programs as a demo draws them: built from a module by the
engine's program code, fed by ProgramData and given textures by name
through the renderer, into an 8x2 target.
*/
class EngineDraw
{
public:
	static const unsigned width = 8;
	static const unsigned height = 2;

private:
	struct Private;
	Private* priv;

public:
	EngineDraw(unsigned major, unsigned minor, bool core_profile);
	~EngineDraw();
	EngineDraw(const EngineDraw&) = delete;
	EngineDraw& operator=(const EngineDraw&) = delete;

	/** GL_VERSION and GL_SHADING_LANGUAGE_VERSION. */
	std::string get_version_text() const;

	/** RGBA8 textures without mipmaps, bound by each of their names at every
	draw; the texels are tightly packed, the first row the bottom one. */
	void add_texture_2d(const std::vector<std::string>& names, unsigned width, unsigned height, const unsigned char* texels);
	void add_texture_2d_array(const std::string& name, unsigned width, unsigned height, unsigned layers, const unsigned char* texels);
	/** A cube of one texel a face, +x, -x, +y, -y, +z, -z. */
	void add_texture_cube(const std::string& name, const unsigned char (*faces)[4]);
	void add_texture_3d(const std::string& name, unsigned width, unsigned height, unsigned depth, const unsigned char* texels);
	/** DEPTH_COMPONENT32F, sampled with the compare function LEQUAL. */
	void add_depth_texture(const std::string& name, unsigned width, unsigned height, const float* depths);
	/** An R32F or RGBA8 texture bound as an image, level 0, by its name;
	texels as for the textures, of the format's size. */
	void add_image(const std::string& name, Qor::GL::PixelFormat, unsigned width, unsigned height, const void* texels);
	/** A storage buffer of the bytes, bound by the block's name. */
	void add_storage_buffer(const std::string& block_name, const std::vector<unsigned char>& bytes);

	/** Builds the module's program (from SPIR-V when asked), sets its values,
	draws a quad over the target and reads the pixels back, RGBA rows from
	the bottom.  Returns empty, or what failed. */
	std::string draw(const std::string& module, bool spirv, const std::function<void(Qor::GL::ProgramData&)>& set,
		std::vector<unsigned char>& pixels);
};

} // namespace QorTest

#endif
