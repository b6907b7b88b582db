#ifndef QOR_GL_SL_SPIRV_SPIRV_CONTENT_H
#define QOR_GL_SL_SPIRV_SPIRV_CONTENT_H

#include <cstdint>
#include <vector>

namespace Qor {
namespace GL {
namespace SL {

/** The word streams of a module being generated, one per section, joined
only when the module is finished. */
struct SpirVContent
{
	using Stream = std::vector<std::uint32_t>;

	/** The finished module; empty until the writer finalizes it. */
	Stream code;
	Stream capabilities;
	Stream extensions;
	Stream entry_points;
	Stream exec_modes;
	Stream names;
	Stream decorations;
	/** Types, constants and global variables in the order written. */
	Stream globals;
	/** Finished functions. */
	Stream functions;
	/** Function variables of the function being generated. */
	Stream locals;
	/** What follows the first label of the function being generated. */
	Stream function_body;
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
