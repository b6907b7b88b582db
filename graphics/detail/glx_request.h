#ifndef QOR_GRAPHICS_DETAIL_GLX_REQUEST_H
#define QOR_GRAPHICS_DETAIL_GLX_REQUEST_H

#include <set>
#include <string>
#include <vector>
#include "graphics/gl_options.h"

namespace Qor {
namespace Graphics {
namespace Internal {

/* Attribute lists for the GLX calls that create a context, each ending with
None. */
std::vector<int> fb_config_attributes(const GLOptions &);
std::vector<int> visual_attributes(const GLOptions &);
std::vector<int> context_attributes(const GLOptions &, int major, int minor);

/** The names of a GLX extension string. */
std::set<std::string> split_extensions(const char *);

/** Major and minor version from a GL_VERSION text such as "4.5 (Core
Profile) Mesa 22.3.6".  Throws unsupported_gl_mode of the options when the
text has no minor version. */
GLOptions::Version parse_gl_version(const std::string &, const GLOptions &);

} // namespace Internal
} // namespace Graphics
} // namespace Qor

#endif
