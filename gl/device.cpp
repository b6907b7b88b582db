/*
 * Builds a device around a window's GL context and records what the driver offers. Construction
 * makes the object current first, then reads the API version, the limits and the shading-language
 * features, the last of which draw on the limits. Version texts from the driver pass through one
 * parser, whose result an environment variable can lower. The current pointer is shared by all
 * devices and does not own its target; the newest device takes it over, and destruction or a
 * failed construction clears it if it still points there.
 */
#include "gl/device.h"
#include <algorithm>
#include "core/environment.h"
#include "gl/backends/opengl/gl_api.h"
#include "gl/error.h"
#include "gl/extensions/arb_enhanced_layouts.h"
#include "gl/extensions/arb_es2_compatibility.h"
#include "gl/extensions/arb_explicit_attrib_location.h"
#include "gl/extensions/arb_explicit_uniform_location.h"
#include "gl/extensions/arb_gpu_shader5.h"
#include "gl/extensions/arb_separate_shader_objects.h"
#include "gl/extensions/arb_shader_image_load_store.h"
#include "gl/extensions/arb_shader_storage_buffer_object.h"
#include "gl/extensions/arb_tessellation_shader.h"
#include "gl/extensions/arb_uniform_buffer_object.h"
#include "gl/extensions/arb_vertex_shader.h"
#include "gl/extensions/ext_framebuffer_multisample.h"
#include "gl/extensions/ext_framebuffer_object.h"
#include "gl/extensions/ext_gpu_shader4.h"
#include "gl/extensions/ext_texture_array.h"
#include "gl/extensions/ext_texture_filter_anisotropic.h"

namespace Qor {
namespace GL {

namespace {

/* A version text of the driver without its prefix and without what follows
the first blank, lowered to the environment's forced version. */
Version read_version(const GLubyte *gl_text, const std::string &prefix, const char *force_variable)
{
	std::string text = reinterpret_cast<const char *>(gl_text);
	// For example "OpenGL ES 3.2 Mesa" loses the prefix and then the tail, leaving "3.2".
	if(!text.compare(0, prefix.size(), prefix))
		text.erase(0, prefix.size());
	// Without a blank, find returns npos, which erase would reject with std::out_of_range; the cap
	// at size() makes it erase nothing.
	text.erase(std::min(text.find(' '), text.size()));
	Version version(text);

	std::string forced_text = getenv(force_variable);
	if(!forced_text.empty())
	{
		Version forced(forced_text);
		// Forcing works downwards only: 3.3 on a 4.6 driver gives 3.3, but 4.6 on a 3.3 driver
		// stays 3.3.
		if(forced<version)
			version = forced;
	}
	return version;
}

Version detect_glsl_version()
{
	const GLubyte *text = glGetString(GL_SHADING_LANGUAGE_VERSION);
	if(!text)
		throw std::runtime_error("GLSL version not available");
	return read_version(text, "OpenGL ES GLSL ES ", "QORGL_FORCE_GLSL_VERSION");
}

void get_limit(GLenum name, std::uint32_t &limit)
{
	// glGetIntegerv writes a signed GLint, so the value passes through one before it becomes the
	// unsigned limit.
	GLint value = 0;
	glGetIntegerv(name, &value);
	limit = value;
}

} // namespace

Device *Device::current = nullptr;

Device::Device(Graphics::Window &window):
	Device(window, create_default_options())
{ }

Device::Device(Graphics::Window &window, const Graphics::GLOptions &options):
	OpenGLDevice(window, options)
{
	// The extension checks made during detection ask the current device.
	current = this;
	try
	{
		fill_info();
	}
	catch(...)
	{
		// ~Device does not run for a constructor that throws, so the pointer must be cleared here
		// or it would outlive the object.
		if(current==this)
			current = nullptr;
		throw;
	}
}

Device::~Device()
{
	// A device constructed later may have taken over, and destroying this one must not unset that.
	// An earlier device does not become current again.
	if(current==this)
		current = nullptr;
}

Device &Device::get_current()
{
	if(!current)
		throw invalid_operation("no current device");
	return *current;
}

void Device::fill_info()
{
	info.api = get_backend_api();
	detect_api_version();
	// Must precede fill_glsl_features, which copies binding ranges out of info.limits, and the
	// resizes below.
	detect_limits();
	fill_glsl_features();

	bound_tex_targets.resize(info.limits.max_texture_bindings);
	bound_storage_textures.resize(info.limits.max_storage_texture_bindings);
	bound_uniform_blocks.resize(info.limits.max_uniform_bindings);
	bound_storage_buffers.resize(info.limits.max_storage_buffer_bindings);
}

void Device::detect_api_version()
{
	// Without a version text api_version stays 0.0.
	if(const GLubyte *text = glGetString(GL_VERSION))
		info.api_version = read_version(text, "OpenGL ES ", "QORGL_FORCE_VERSION");
}

void Device::detect_limits()
{
	DeviceLimits &limits = info.limits;
	get_limit(GL_MAX_CLIP_PLANES, limits.max_clip_planes);
	get_limit(GL_MAX_TEXTURE_SIZE, limits.max_texture_size);
	// From here on each query depends on its extension; where that is missing the default in
	// DeviceLimits stays, for instance 0 array layers.
	if(GL_EXT_texture_array)
		get_limit(GL_MAX_ARRAY_TEXTURE_LAYERS, limits.max_texture_layers);
	if(GL_ARB_vertex_shader)
	{
		get_limit(GL_MAX_VERTEX_ATTRIBS, limits.max_vertex_attributes);
		get_limit(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, limits.max_texture_bindings);
	}
	if(GL_ARB_shader_image_load_store)
		get_limit(GL_MAX_IMAGE_UNITS, limits.max_storage_texture_bindings);
	if(GL_ARB_shader_storage_buffer_object)
		get_limit(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS, limits.max_storage_buffer_bindings);
	if(GL_EXT_framebuffer_object)
		get_limit(GL_MAX_COLOR_ATTACHMENTS, limits.max_color_attachments);
	if(GL_EXT_framebuffer_multisample)
		get_limit(GL_MAX_SAMPLES, limits.max_samples);
	if(GL_ARB_tessellation_shader)
		get_limit(GL_MAX_PATCH_VERTICES, limits.max_patch_vertices);
	if(GL_ARB_uniform_buffer_object)
	{
		get_limit(GL_MAX_UNIFORM_BUFFER_BINDINGS, limits.max_uniform_bindings);
		get_limit(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, limits.uniform_buffer_alignment);
	}
	// This limit is a float, so it is read straight into its field instead of through get_limit.
	if(GL_EXT_texture_filter_anisotropic)
		glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &limits.max_anisotropy);
}

void Device::fill_glsl_features()
{
	SL::Features &features = info.glsl_features;
	features.target_api = get_backend_api();
	// Detected once per process, so a second device gets the version found for the first.
	features.glsl_version = get_glsl_version();
	features.arb_enhanced_layouts = bool(GL_ARB_enhanced_layouts);
	features.arb_explicit_attrib_location = bool(GL_ARB_explicit_attrib_location);
	features.arb_explicit_uniform_location = bool(GL_ARB_explicit_uniform_location);
	features.arb_gpu_shader5 = bool(GL_ARB_gpu_shader5);
	features.arb_separate_shader_objects = bool(GL_ARB_separate_shader_objects);
	features.arb_uniform_buffer_object = bool(GL_ARB_uniform_buffer_object);
	features.arb_shader_storage_buffer_object = bool(GL_ARB_shader_storage_buffer_object);
	features.ext_gpu_shader4 = bool(GL_EXT_gpu_shader4);
	features.ext_texture_array = bool(GL_EXT_texture_array);
	if(features.target_api==OPENGL)
	{
		features.arb_es2_compatibility = bool(GL_ARB_ES2_compatibility);
		// No entry points of its own, so no extension unit: the name or the core version tells.
		features.arb_es3_compatibility = !is_disabled("GL_ARB_ES3_compatibility") &&
			(is_listed("GL_ARB_ES3_compatibility") || check_version(Version(4, 3)));
	}
	// These ranges match the sizes fill_info gives the binding tables.
	features.uniform_binding_range = info.limits.max_uniform_bindings;
	features.texture_binding_range = info.limits.max_texture_bindings;
	features.storage_texture_binding_range = info.limits.max_storage_texture_bindings;
	// The storage-buffer range keeps its default whatever the driver allows.
}

const Version &get_glsl_version()
{
	// A throwing first detection leaves the static uninitialised, so the next call tries again.
	static const Version version = detect_glsl_version();
	return version;
}

} // namespace GL
} // namespace Qor
