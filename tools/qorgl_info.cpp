/* Prints what the GL device finds on the display: the OpenGL and GLSL
versions, the limits, the level of every extension unit and the driver's
extension list.  The first thing to look at when a driver misbehaves. */
#include <cstdio>
#include <exception>
#include "core/format.h"
#include "gl/device.h"
#include "gl/extensions/all_extensions.h"
#include "graphics/display.h"
#include "graphics/window.h"

using namespace Qor;

namespace {

std::string version_text(const GL::Version &v)
{
	return format("%d.%d", v.major, v.minor);
}

void print_info(GL::Device &device)
{
	const GL::DeviceInfo &info = device.get_info();
	std::printf("OpenGL version: %s\n", version_text(info.api_version).c_str());
	std::printf("GLSL version: %s\n", version_text(info.glsl_features.glsl_version).c_str());

	const GL::DeviceLimits &l = info.limits;
	std::printf("\nLimits:\n");
	const std::pair<const char *, unsigned> limits[] = {
		{ "max_clip_planes", l.max_clip_planes },
		{ "max_vertex_attributes", l.max_vertex_attributes },
		{ "max_texture_bindings", l.max_texture_bindings },
		{ "max_storage_texture_bindings", l.max_storage_texture_bindings },
		{ "max_storage_buffer_bindings", l.max_storage_buffer_bindings },
		{ "max_color_attachments", l.max_color_attachments },
		{ "max_samples", l.max_samples },
		{ "max_uniform_bindings", l.max_uniform_bindings },
		{ "uniform_buffer_alignment", l.uniform_buffer_alignment },
	};
	for(const auto &limit: limits)
		std::printf("  %-30s %u\n", limit.first, limit.second);
	std::printf("  %-30s %g\n", "max_anisotropy", l.max_anisotropy);

	// Levels: 0 unavailable, 1 through the extension's own names, 2 core names.
	std::printf("\nExtension units (level):\n");
	for(GL::Extension *ext: GL::all_extensions)
		std::printf("  %-40s %d\n", ext->get_name(), ext->get_support_level());

	const std::set<std::string> &listed = GL::get_listed_extensions();
	std::printf("\nDriver extensions (%zu):\n", listed.size());
	for(const std::string &name: listed)
		std::printf("  %s\n", name.c_str());
}

} // namespace

int main()
{
	try
	{
		Graphics::Display display;
		Graphics::Window window(display, 64, 64);
		GL::Device device(window);
		print_info(device);
	}
	catch(const std::exception &e)
	{
		std::fprintf(stderr, "qorgl-info: %s\n", e.what());
		return 1;
	}
	return 0;
}
