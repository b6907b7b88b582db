/*
 * Builds monitors and video modes that point at each other from plain output reports, chooses the
 * primary monitor and matches mode requests. build_monitor_layout first records relations as
 * indices, because growing or sorting a vector would invalidate pointers into it. Once the modes
 * are complete and the monitors sorted, it turns the indices into pointers, links neighbours and
 * picks the primary. find_video_mode later searches the resulting modes and, for a request without
 * a rate, relies on the monitors' current settings.
 */
#include "graphics/monitor_layout.h"
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Qor {
namespace Graphics {

float refresh_rate(unsigned long dot_clock, unsigned h_total, unsigned v_total)
{
	std::uint32_t total = std::uint32_t(h_total)*std::uint32_t(v_total);
	// Virtual servers report modes without timings; 0/0 must not become NaN.
	if(!dot_clock || !total)
		return 0;
	// For example, 148500000/(2200*1125) gives 60 Hz.
	return float(dot_clock)/float(total);
}

std::string edid_monitor_name(const unsigned char *edid, std::size_t size)
{
	const std::size_t descriptor_size = 18;
	std::string name;
	for(std::size_t offset: { 54u, 72u, 90u, 108u })
	{
		// Offsets ascend, so the first descriptor that does not fit ends the search. With 100
		// bytes, those at 54 and 72 are examined and the one at 90 is not.
		if(offset+descriptor_size>size)
			break;
		const unsigned char *d = edid+offset;
		if(d[0] || d[1] || d[3]!=0xFC)
			continue;
		const unsigned char *text = d+5;
		// The text takes up to 13 bytes and stops at a line feed; without one, all 13 are used.
		const unsigned char *end = std::find(text, d+descriptor_size, 0x0A);
		name.assign(text, end);
	}
	return name;
}

void sort_monitors(std::vector<Monitor> &monitors)
{
	// Stable, so monitors at the same x, such as mirrored ones, keep their previous order. Sorting
	// moves the elements, so pointers to monitors must be taken afterwards.
	std::stable_sort(monitors.begin(), monitors.end(), [](const Monitor &a, const Monitor &b){
		bool a_active = a.desktop_settings.mode;
		bool b_active = b.desktop_settings.mode;
		if(a_active!=b_active)
			return a_active;
		return a.desktop_settings.x<b.desktop_settings.x;
	});
}

void link_neighbours(std::vector<Monitor> &monitors)
{
	// Expects the order made by sort_monitors. With A and B active and C inactive, A and B link to
	// each other and C keeps null on both sides.
	Monitor *previous = nullptr;
	for(Monitor &m: monitors)
	{
		m.next_left = nullptr;
		m.next_right = nullptr;
		if(!m.desktop_settings.mode)
			continue;
		m.next_left = previous;
		if(previous)
			previous->next_right = &m;
		previous = &m;
	}
}

const Monitor *choose_primary_monitor(const std::vector<Monitor> &monitors, int primary_output)
{
	const Monitor *randr_primary = nullptr;
	// Compares the stored index, not the position, since sorting has rearranged the vector.
	if(primary_output>=0)
		for(const Monitor &m: monitors)
			if(m.index==unsigned(primary_output))
				randr_primary = &m;
	if(randr_primary && randr_primary->desktop_settings.mode)
		return randr_primary;

	const Monitor *largest = nullptr;
	std::uint32_t largest_area = 0;
	for(const Monitor &m: monitors)
		if(const VideoMode *mode = m.desktop_settings.mode)
		{
			std::uint32_t area = std::uint32_t(mode->width)*std::uint32_t(mode->height);
			// On equal areas the earlier monitor stays, which is the leftmost in a sorted list.
			if(!largest || area>largest_area)
			{
				largest = &m;
				largest_area = area;
			}
		}
	// With no active monitor this falls back to the inactive RandR primary, or to null if there is
	// none.
	return largest ? largest : randr_primary;
}

namespace {

/* Appends the modes of one output, merging near-equal ones.  Returns the
index of the output's current mode, or -1. */
long add_output_modes(const OutputReport &output, unsigned output_index, MonitorLayout &layout,
	std::vector<unsigned> &mode_outputs)
{
	long current = -1;
	// The search for duplicates starts at this output's own modes, because each mode belongs to
	// one monitor.
	std::size_t first = layout.modes.size();
	for(const ModeReport &report: output.modes)
	{
		long kept = -1;
		for(std::size_t i=first; (kept<0 && i<layout.modes.size()); ++i)
		{
			// Rates of 60.000 and 60.004 merge, while 59.94 and 60.00 stay apart. The first
			// report's rate and id are the ones kept.
			const VideoMode &m = layout.modes[i];
			if(m.width==report.width && m.height==report.height && std::fabs(m.rate-report.rate)<0.01f)
				kept = i;
		}

		if(kept<0)
		{
			VideoMode mode(report.width, report.height);
			// The index is the position in modes, mode_ids and mode_outputs alike, so the three
			// must grow together.
			kept = layout.modes.size();
			mode.index = kept;
			mode.rate = report.rate;
			layout.modes.push_back(mode);
			layout.mode_ids.push_back(report.id);
			mode_outputs.push_back(output_index);
		}

		// A current mode merged into an equal one still makes the output active.
		if(output.has_crtc && output.crtc_mode==report.id)
			current = kept;
	}
	return current;
}

}

void build_monitor_layout(const std::vector<OutputReport> &outputs, int primary_output, MonitorLayout &layout)
{
	layout = MonitorLayout();
	std::vector<unsigned> mode_outputs;
	std::vector<long> desktop_modes;
	for(unsigned i=0; i<outputs.size(); ++i)
	{
		const OutputReport &output = outputs[i];
		Monitor monitor;
		monitor.index = i;
		monitor.name = output.name;
		if(output.has_crtc)
		{
			monitor.desktop_settings.rotation = output.rotation;
			monitor.desktop_settings.x = output.x;
			monitor.desktop_settings.y = output.y;
		}
		layout.monitors.push_back(monitor);
		desktop_modes.push_back(add_output_modes(output, i, layout, mode_outputs));
	}

	for(Monitor &m: layout.monitors)
	{
		// Addresses of modes are taken only now, as each push_back could have moved them. An
		// output whose current mode was not found has -1 here and becomes inactive.
		long d = desktop_modes[m.index];
		m.desktop_settings.mode = (d>=0 ? &layout.modes[d] : nullptr);
		m.current_settings = m.desktop_settings;
	}

	sort_monitors(layout.monitors);

	// Maps an output's ordinal to its sorted place. If output 0 is at x 1920 and output 1 at x 0,
	// both active, by_index[0] points to monitors[1].
	std::vector<Monitor *> by_index(layout.monitors.size());
	for(Monitor &m: layout.monitors)
		by_index[m.index] = &m;
	for(VideoMode &mode: layout.modes)
	{
		Monitor *monitor = by_index[mode_outputs[mode.index]];
		mode.monitor = monitor;
		monitor->video_modes.push_back(&mode);
	}

	link_neighbours(layout.monitors);
	layout.primary = choose_primary_monitor(layout.monitors, primary_output);
}

const VideoMode *find_video_mode(const std::vector<VideoMode> &modes, const VideoMode &request, float rate_tolerance)
{
	auto current_rate = [](const Monitor *monitor){
		const VideoMode *current = (monitor ? monitor->current_settings.mode : nullptr);
		return current ? current->rate : 0.0f;
	};

	const VideoMode *best = nullptr;
	float best_diff = 0;
	for(const VideoMode &m: modes)
	{
		if(m.width!=request.width || m.height!=request.height)
			continue;
		// A request without a monitor accepts modes of every monitor.
		if(request.monitor && m.monitor!=request.monitor)
			continue;
		if(request.rate && (m.rate<request.rate-rate_tolerance || m.rate>request.rate+rate_tolerance))
			continue;

		// A rate of 0 means no preference, so the monitor's current rate becomes the target: at 60
		// Hz, 59.94 beats 50. For an inactive monitor the target is 0 and the lowest rate wins.
		float target = request.rate;
		if(!target)
			target = current_rate(request.monitor ? request.monitor : m.monitor);
		float diff = std::fabs(m.rate-target);
		if(!best || diff<best_diff)
		{
			best = &m;
			best_diff = diff;
		}
	}
	return best;
}

} // namespace Graphics
} // namespace Qor
