#ifndef QOR_GRAPHICS_GL_OPTIONS_H
#define QOR_GRAPHICS_GL_OPTIONS_H

namespace Qor {
namespace Graphics {

/** What an OpenGL context needs of its frame buffer and which version and
profile it asks for. */
struct GLOptions
{
	struct Version
	{
		/** -1 asks for the newest version, 0 for the driver's default context. */
		int major = 0;
		int minor = 0;
	};

	static constexpr int LATEST = -1;
	static constexpr int DEFAULT = 0;

	bool alpha = false;
	bool stencil = false;
	bool doublebuffer = false;
	unsigned multisample = 0;
	bool forward_compatible = false;
	bool core_profile = false;
	Version gl_version;
};

} // namespace Graphics
} // namespace Qor

#endif
