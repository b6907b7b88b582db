#ifndef QOR_GRAPHICS_MONITOR_H
#define QOR_GRAPHICS_MONITOR_H

#include <string>
#include <vector>
#include "graphics/video_mode.h"

namespace Qor {
namespace Graphics {

/** An output of the display with its video modes. */
struct Monitor
{
	struct Settings
	{
		const VideoMode *mode = nullptr;
		VideoRotation rotation = ROTATE_NORMAL;
		int x = 0;
		int y = 0;
	};

	unsigned index = 0;
	std::string name;
	std::vector<const VideoMode *> video_modes;
	Settings desktop_settings;
	Settings current_settings;
	const Monitor *next_left = nullptr;
	const Monitor *next_right = nullptr;
};

} // namespace Graphics
} // namespace Qor

#endif
