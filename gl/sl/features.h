#ifndef QOR_GL_SL_FEATURES_H
#define QOR_GL_SL_FEATURES_H

#include <cstdint>
#include "gl/graphics_api.h"
#include "gl/version.h"

namespace Qor {
namespace GL {
namespace SL {

/** What the shader compiler's output may use: the target API, the GLSL
version, eleven extension features and the sizes of the id and binding ranges. */
struct Features
{
	GraphicsApi target_api = OPENGL;
	/** The minor number holds two decimal digits: GLSL 1.10 is 1.10. */
	Version glsl_version;
	bool arb_enhanced_layouts = false;
	bool arb_explicit_attrib_location = false;
	bool arb_explicit_uniform_location = false;
	bool arb_gpu_shader5 = false;
	bool arb_separate_shader_objects = false;
	bool arb_uniform_buffer_object = false;
	bool arb_shader_storage_buffer_object = false;
	bool ext_gpu_shader4 = false;
	bool ext_texture_array = false;
	/** A desktop driver that also takes GLSL ES 1.00 and 3.00 sources. */
	bool arb_es2_compatibility = false;
	bool arb_es3_compatibility = false;
	std::uint32_t constant_id_range = 0x80000000U;
	std::uint32_t uniform_binding_range = 24;
	std::uint32_t texture_binding_range = 16;
	std::uint32_t storage_texture_binding_range = 8;
	std::uint32_t storage_buffer_binding_range = 8;

	/** The features of an API at a given API version; std::invalid_argument
	for an unknown API. */
	static Features from_api_version(GraphicsApi, const Version&);
	/** OpenGL 4.6, OpenGL ES 3.2 or Vulkan 1.2. */
	static Features latest(GraphicsApi);

	/** Whether the target API's GLSL has the version and, when glsl_version
	is set, the version is not above it. */
	bool has_glsl_version(const Version&) const;
	/** A version that only GLSL ES has. */
	static bool is_es_version(const Version&);
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
