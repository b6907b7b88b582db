/*
 * Translates GLOptions into the attribute lists that GLX calls take, and parses the extension and
 * version strings that come back as text. Nothing here talks to the X server. The lists are plain
 * int vectors closed by None, without which GLX would read past their end.
 */
#include "graphics/detail/glx_request.h"
#include <GL/glx.h>
#include "core/lexical_cast.h"
#include "core/string_utils.h"
#include "graphics/gl_context.h"

namespace Qor {
namespace Graphics {
namespace Internal {

std::vector<int> fb_config_attributes(const GLOptions &options)
{
	std::vector<int> attributes = { GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DEPTH_SIZE, 1 };
	if(options.alpha)
		attributes.insert(attributes.end(), { GLX_ALPHA_SIZE, 1 });
	if(options.stencil)
		attributes.insert(attributes.end(), { GLX_STENCIL_SIZE, 1 });
	// Always given as a pair, so a false value asks for a single-buffered config instead of
	// leaving the choice open.
	attributes.insert(attributes.end(), { GLX_DOUBLEBUFFER, options.doublebuffer });
	if(options.multisample)
		attributes.insert(attributes.end(), { GLX_SAMPLE_BUFFERS, 1, GLX_SAMPLES, int(options.multisample) });
	attributes.push_back(None);
	return attributes;
}

// In this older list format GLX_RGBA and GLX_DOUBLEBUFFER are bare flags whose presence means
// true. A value after them would be taken for the next attribute.
std::vector<int> visual_attributes(const GLOptions &options)
{
	std::vector<int> attributes = { GLX_RGBA, GLX_DEPTH_SIZE, 1 };
	if(options.alpha)
		attributes.insert(attributes.end(), { GLX_ALPHA_SIZE, 1 });
	if(options.stencil)
		attributes.insert(attributes.end(), { GLX_STENCIL_SIZE, 1 });
	if(options.doublebuffer)
		attributes.push_back(GLX_DOUBLEBUFFER);
	if(options.multisample)
		attributes.insert(attributes.end(), { GLX_SAMPLE_BUFFERS, 1, GLX_SAMPLES, int(options.multisample) });
	attributes.push_back(None);
	return attributes;
}

std::vector<int> context_attributes(const GLOptions &options, int major, int minor)
{
	std::vector<int> attributes = { GLX_RENDER_TYPE, GLX_RGBA_TYPE };
	if(options.forward_compatible)
		attributes.insert(attributes.end(), { GLX_CONTEXT_FLAGS_ARB, GLX_CONTEXT_FORWARD_COMPATIBLE_BIT_ARB });
	if(options.core_profile)
		attributes.insert(attributes.end(), { GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_CORE_PROFILE_BIT_ARB });
	// The options only decide whether a version is requested; the numbers come from the arguments.
	// With major 0 both are left out.
	if(options.gl_version.major)
		attributes.insert(attributes.end(), { GLX_CONTEXT_MAJOR_VERSION_ARB, major, GLX_CONTEXT_MINOR_VERSION_ARB, minor });
	attributes.push_back(None);
	return attributes;
}

// A null text gives an empty set.
std::set<std::string> split_extensions(const char *text)
{
	std::set<std::string> names;
	if(text)
		for(const std::string &name: split(text, " \t\r\n", -1))
			names.insert(name);
	return names;
}

GLOptions::Version parse_gl_version(const std::string &text, const GLOptions &options)
{
	// Anything after the first space is dropped, so "3.1 text" gives 3 and 1. Without a space find
	// returns npos and the whole text is used.
	std::vector<std::string> parts = split(text.substr(0, text.find(' ')), '.', -1);
	if(parts.size()<2)
		throw unsupported_gl_mode(options);
	GLOptions::Version version;
	version.major = lexical_cast<unsigned>(parts[0]);
	version.minor = lexical_cast<unsigned>(parts[1]);
	return version;
}

} // namespace Internal
} // namespace Graphics
} // namespace Qor
