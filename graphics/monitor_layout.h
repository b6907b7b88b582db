#ifndef QOR_GRAPHICS_MONITOR_LAYOUT_H
#define QOR_GRAPHICS_MONITOR_LAYOUT_H

#include <cstddef>
#include <string>
#include <vector>
#include "graphics/monitor.h"
#include "graphics/video_mode.h"

namespace Qor {
namespace Graphics {

/* The parts of building a display's monitor list that need no server.  The
display gathers what RandR reports into OutputReport records and hands them to
build_monitor_layout. */

/** One mode an output lists: its RandR id, size and refresh rate. */
struct ModeReport
{
	unsigned long id = 0;
	unsigned width = 0;
	unsigned height = 0;
	float rate = 0;
};

/** One RandR output as found at start-up. */
struct OutputReport
{
	std::string name;
	bool has_crtc = false;
	unsigned long crtc_mode = 0;
	VideoRotation rotation = ROTATE_NORMAL;
	int x = 0;
	int y = 0;
	std::vector<ModeReport> modes;
};

/** Monitors and modes built from the outputs; mode_ids holds the RandR id of
each mode in the order of modes. */
struct MonitorLayout
{
	std::vector<Monitor> monitors;
	std::vector<VideoMode> modes;
	std::vector<unsigned long> mode_ids;
	const Monitor *primary = nullptr;
};

/** Refresh rate in Hz from a dot clock and the horizontal and vertical
totals.  A mode without timings (clock or a total of 0) has rate 0. */
float refresh_rate(unsigned long dot_clock, unsigned h_total, unsigned v_total);

/** The monitor name of a 128-byte EDID base block, empty when it has none.
Descriptors not wholly inside the size bytes given are not looked at. */
std::string edid_monitor_name(const unsigned char *edid, std::size_t size);

/** Fills layout from the outputs in RandR order.  primary_output is the
ordinal of the RandR primary output, or negative when there is none.  The
monitors and modes must not be moved to other storage afterwards except by
moving the vectors themselves, as they point at each other. */
void build_monitor_layout(const std::vector<OutputReport> &outputs, int primary_output, MonitorLayout &layout);

/** Active monitors from left to right, then the inactive ones. */
void sort_monitors(std::vector<Monitor> &monitors);

/** Links each active monitor to its active neighbours. */
void link_neighbours(std::vector<Monitor> &monitors);

/** The primary monitor: the RandR primary when it is active, else the active
monitor of the largest desktop mode. */
const Monitor *choose_primary_monitor(const std::vector<Monitor> &monitors, int primary_output);

/** The mode of the list that best matches a request, or null. */
const VideoMode *find_video_mode(const std::vector<VideoMode> &modes, const VideoMode &request, float rate_tolerance);

} // namespace Graphics
} // namespace Qor

#endif
