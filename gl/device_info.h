#ifndef QOR_GL_DEVICE_INFO_H
#define QOR_GL_DEVICE_INFO_H

#include <cstdint>
#include "gl/graphics_api.h"
#include "gl/sl/features.h"
#include "gl/version.h"

namespace Qor {
namespace GL {

/** Numeric limits of a device; the defaults stand where the driver lacks the
extension that allows asking. */
struct DeviceLimits
{
	std::uint32_t max_clip_planes = 6;
	std::uint32_t max_vertex_attributes = 16;
	std::uint32_t max_texture_bindings = 16;
	/// Largest width or height of a 1D, 2D or cube texture.
	std::uint32_t max_texture_size = 64;
	/// Most layers of an array texture; 0 without array textures.
	std::uint32_t max_texture_layers = 0;
	std::uint32_t max_storage_texture_bindings = 8;
	std::uint32_t max_storage_buffer_bindings = 8;
	std::uint32_t max_color_attachments = 8;
	std::uint32_t max_samples = 4;
	/// Most vertices of a tessellation patch; 32 is the least a driver with tessellation offers.
	std::uint32_t max_patch_vertices = 32;
	std::uint32_t max_uniform_bindings = 24;
	std::uint32_t uniform_buffer_alignment = 256;
	float max_anisotropy = 1.0f;
};

/** What a device detected of its driver. */
struct DeviceInfo
{
	GraphicsApi api = OPENGL;
	/** 0.0 until detected. */
	Version api_version;
	DeviceLimits limits;
	SL::Features glsl_features;
};

} // namespace GL
} // namespace Qor

#endif
