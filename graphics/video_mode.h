#ifndef QOR_GRAPHICS_VIDEO_MODE_H
#define QOR_GRAPHICS_VIDEO_MODE_H

#include <stdexcept>

namespace Qor {
namespace Graphics {

struct Monitor;

enum VideoRotation
{
	ROTATE_ANY,
	ROTATE_NORMAL,
	ROTATE_RIGHT,
	ROTATE_LEFT,
	ROTATE_INVERTED
};

/** A video mode of a monitor, or a request for one.  In a request a null
monitor means any monitor and a rate of 0 the rate the monitor runs now. */
struct VideoMode
{
	unsigned index = 0;
	const Monitor *monitor = nullptr;
	unsigned width = 0;
	unsigned height = 0;
	float rate = 0;
	VideoRotation rotation = ROTATE_ANY;

	VideoMode() = default;
	VideoMode(unsigned w, unsigned h): width(w), height(h) { }
};

class unsupported_video_mode: public std::runtime_error
{
public:
	explicit unsupported_video_mode(const VideoMode &);
};

} // namespace Graphics
} // namespace Qor

#endif
