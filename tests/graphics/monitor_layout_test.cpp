/*
 * Checks the monitor code on plain data, so no X server is needed: refresh rates from timings,
 * names from EDID blocks, and the layout built from output reports. The helpers build those
 * reports, build_monitor_layout turns them into monitors and modes, and find_video_mode then
 * searches the modes. Results refer to each other by pointers into the layout's own vectors, so
 * the tests compare addresses, and a layout has to stay in place while those pointers are used.
 */
#include <cmath>
#include <vector>
#include <gtest/gtest.h>
#include "graphics/monitor_layout.h"

using namespace Qor::Graphics;

namespace {

ModeReport mode(unsigned long id, unsigned w, unsigned h, float rate)
{
	ModeReport m;
	m.id = id;
	m.width = w;
	m.height = h;
	m.rate = rate;
	return m;
}

// An output that is showing a picture. The current argument is a mode id, not a position in modes,
// and x is the output's left edge on the desktop, which decides its order among the monitors.
OutputReport active(const std::string &name, int x, unsigned long current, std::vector<ModeReport> modes)
{
	OutputReport o;
	o.name = name;
	o.has_crtc = true;
	o.crtc_mode = current;
	o.x = x;
	o.modes = std::move(modes);
	return o;
}

// An output that is connected to nothing on screen: has_crtc, crtc_mode and x keep the defaults of
// OutputReport, while modes may still be listed.
OutputReport inactive(const std::string &name, std::vector<ModeReport> modes = { })
{
	OutputReport o;
	o.name = name;
	o.modes = std::move(modes);
	return o;
}

std::vector<std::string> names(const std::vector<Monitor> &monitors)
{
	std::vector<std::string> result;
	for(const Monitor &m: monitors)
		result.push_back(m.name);
	return result;
}

// Looks a monitor up by name because the layout sorts its monitors, so their positions differ from
// those of the reports. The reference points into layout.monitors and lasts only as long as that
// vector is unchanged.
const Monitor &by_name(const MonitorLayout &layout, const std::string &name)
{
	for(const Monitor &m: layout.monitors)
		if(m.name==name)
			return m;
	throw std::runtime_error("no monitor "+name);
}

} // namespace

TEST(RefreshRate, FromTimings)
{
	struct Case { unsigned long clock; unsigned h_total, v_total; float rate; };
	// The rate is the clock divided by the total pixels of a frame: 148500000/(2200*1125) = 60,
	// and 25175000/(800*525) = 59.94. A zero in any of the three inputs has to give 0.
	const Case cases[] = {
		{ 148500000, 2200, 1125, 60.0f },
		{ 25175000, 800, 525, 59.94f },
		// Virtual servers list modes without timings.
		{ 0, 0, 0, 0.0f },
		{ 148500000, 0, 1125, 0.0f },
		{ 148500000, 2200, 0, 0.0f },
		{ 0, 2200, 1125, 0.0f },
	};
	for(const Case &c: cases)
	{
		float rate = refresh_rate(c.clock, c.h_total, c.v_total);
		// Dividing zero by zero would give NaN, which fails every comparison made later when modes
		// are matched, so it is ruled out by name.
		EXPECT_FALSE(std::isnan(rate)) << c.clock << " " << c.h_total << " " << c.v_total;
		EXPECT_NEAR(rate, c.rate, 0.005f) << c.clock << " " << c.h_total << " " << c.v_total;
	}
}

namespace {

// A base block with its four descriptors filled as "other" (tag 0xFF) text.
std::vector<unsigned char> edid_block()
{
	std::vector<unsigned char> edid(128, 0);
	// The descriptors are 18 bytes each, so the last one ends at byte 126. The tag is the fourth
	// byte of each.
	for(unsigned offset: { 54, 72, 90, 108 })
		edid[offset+3] = 0xFF;
	return edid;
}

void set_name_descriptor(std::vector<unsigned char> &edid, unsigned offset, const std::string &text)
{
	// The text field has a fixed length, bytes 5 to 17 of the descriptor, so callers pad shorter
	// names to 13 characters. A failed assertion here leaves only this helper, not the test that
	// called it.
	ASSERT_EQ(text.size(), 13u);
	edid[offset] = 0;
	edid[offset+1] = 0;
	edid[offset+3] = 0xFC;
	std::copy(text.begin(), text.end(), edid.begin()+offset+5);
}

} // namespace

TEST(EdidMonitorName, Descriptors)
{
	struct Case { unsigned offset; std::string text; std::string name; };
	// A newline ends the name and the padding after it is dropped. A name that fills all 13 bytes
	// has no newline, so its trailing spaces stay, and a newline in first place gives an empty
	// name.
	const Case cases[] = {
		{ 54, "DELL U2415\n  ", "DELL U2415" },
		{ 108, "LONGNAME13   ", "LONGNAME13   " },
		{ 72, "\nxxxxxxxxxxxx", "" },
	};
	for(const Case &c: cases)
	{
		std::vector<unsigned char> edid = edid_block();
		set_name_descriptor(edid, c.offset, c.text);
		EXPECT_EQ(edid_monitor_name(edid.data(), edid.size()), c.name) << c.offset;
	}

	std::vector<unsigned char> edid = edid_block();
	EXPECT_EQ(edid_monitor_name(edid.data(), edid.size()), "");

	// A later name descriptor wins; one with a non-zero pixel clock is timing data.
	set_name_descriptor(edid, 72, "FIRST\n       ");
	set_name_descriptor(edid, 90, "SECOND\n      ");
	set_name_descriptor(edid, 108, "TIMING\n      ");
	// Bytes 108 and 109 hold the pixel clock of the last descriptor. Setting one of them turns it
	// into timing data although its tag still says name, so the result falls back to the
	// descriptor at 90.
	edid[109] = 1;
	EXPECT_EQ(edid_monitor_name(edid.data(), edid.size()), "SECOND");
}

TEST(EdidMonitorName, ShortPropertyReadsOnlyWholeDescriptors)
{
	std::vector<unsigned char> full = edid_block();
	set_name_descriptor(full, 54, "EARLY\n       ");
	set_name_descriptor(full, 90, "LATE\n        ");

	struct Case { std::size_t size; std::string name; };
	// A descriptor counts only when all its 18 bytes are there: the one at 54 needs 54+18 = 72
	// bytes, so 71 finds nothing, and the one at 90 needs 108, so 107 still gives the earlier
	// name.
	const Case cases[] = {
		{ 0, "" },
		{ 71, "" },
		{ 72, "EARLY" },
		{ 107, "EARLY" },
		{ 108, "LATE" },
	};
	for(const Case &c: cases)
	{
		// Exactly the bytes returned, so a read past them shows under the sanitizers.
		std::vector<unsigned char> edid(full.begin(), full.begin()+c.size);
		EXPECT_EQ(edid_monitor_name(edid.data(), edid.size()), c.name) << c.size;
	}
}

TEST(MonitorLayout, OrderLinksAndModes)
{
	std::vector<OutputReport> outputs = {
		active("DP-1", 1920, 11, { mode(11, 1920, 1080, 60.0f), mode(12, 1280, 720, 60.0f) }),
		inactive("HDMI-1", { mode(21, 1024, 768, 60.0f) }),
		active("DP-2", 0, 31, { mode(31, 1920, 1080, 60.0f) }),
	};
	MonitorLayout layout;
	// The -1 says that RandR names no primary output.
	build_monitor_layout(outputs, -1, layout);

	// Active outputs come first, sorted by x, and inactive ones follow. The index of a monitor
	// still tells its place in the reports, so DP-2 is first here with index 2.
	EXPECT_EQ(names(layout.monitors), (std::vector<std::string>{ "DP-2", "DP-1", "HDMI-1" }));
	const Monitor &left = layout.monitors[0];
	const Monitor &right = layout.monitors[1];
	const Monitor &off = layout.monitors[2];
	EXPECT_EQ(left.index, 2u);
	EXPECT_EQ(right.index, 0u);
	EXPECT_EQ(off.index, 1u);

	// The inactive output between them in RandR order is left out of the links.
	EXPECT_EQ(left.next_left, nullptr);
	EXPECT_EQ(left.next_right, &right);
	EXPECT_EQ(right.next_left, &left);
	EXPECT_EQ(right.next_right, nullptr);
	EXPECT_EQ(off.next_left, nullptr);
	EXPECT_EQ(off.next_right, nullptr);
	EXPECT_EQ(off.desktop_settings.mode, nullptr);

	// Modes stay in RandR order; the same size on two outputs is listed once per monitor.
	ASSERT_EQ(layout.modes.size(), 4u);
	// The ids run parallel to the modes: the entry at position 3 is id 31, the mode of DP-2.
	EXPECT_EQ(layout.mode_ids, (std::vector<unsigned long>{ 11, 12, 21, 31 }));
	for(unsigned i=0; i<layout.modes.size(); ++i)
		EXPECT_EQ(layout.modes[i].index, i);
	EXPECT_EQ(layout.modes[0].monitor, &right);
	EXPECT_EQ(layout.modes[2].monitor, &off);
	EXPECT_EQ(layout.modes[3].monitor, &left);
	EXPECT_EQ(right.video_modes, (std::vector<const VideoMode *>{ &layout.modes[0], &layout.modes[1] }));
	EXPECT_EQ(right.desktop_settings.mode, &layout.modes[0]);
	EXPECT_EQ(right.desktop_settings.x, 1920);
	EXPECT_EQ(right.current_settings.mode, right.desktop_settings.mode);
	EXPECT_EQ(left.desktop_settings.mode, &layout.modes[3]);
}

TEST(MonitorLayout, NearEqualModesMerge)
{
	// n_modes counts the 1920x1080 modes that remain. The 1920x1200 mode has the same rate but
	// another height, so it always stays separate, which is the +1 in the checks. A rate 0.005
	// away merges with 60, one 0.06 away does not.
	struct Case { float second_rate; unsigned n_modes; };
	const Case cases[] = {
		{ 60.005f, 1 },
		{ 59.94f, 2 },
		{ 60.0f, 1 },
	};
	for(const Case &c: cases)
	{
		std::vector<OutputReport> outputs = {
			active("DP-1", 0, 1, { mode(1, 1920, 1080, 60.0f), mode(2, 1920, 1080, c.second_rate), mode(3, 1920, 1200, 60.0f) }),
		};
		MonitorLayout layout;
		build_monitor_layout(outputs, -1, layout);
		EXPECT_EQ(layout.modes.size(), c.n_modes+1) << c.second_rate;
		EXPECT_EQ(layout.monitors[0].video_modes.size(), c.n_modes+1) << c.second_rate;
	}
}

TEST(MonitorLayout, CurrentModeMergedIntoEqualOneStaysActive)
{
	// The active id is 2, and that mode disappears into mode 1 because the rates differ by 0.004.
	// The desktop setting must then point at the surviving mode instead of being left null.
	std::vector<OutputReport> outputs = {
		active("DP-1", 0, 2, { mode(1, 1920, 1080, 60.0f), mode(2, 1920, 1080, 60.004f) }),
	};
	MonitorLayout layout;
	build_monitor_layout(outputs, -1, layout);
	ASSERT_EQ(layout.modes.size(), 1u);
	EXPECT_EQ(layout.monitors[0].desktop_settings.mode, &layout.modes[0]);
	EXPECT_EQ(layout.primary, &layout.monitors[0]);
}

TEST(MonitorLayout, PrimaryChoice)
{
	struct Case { const char *what; std::vector<OutputReport> outputs; int randr_primary; const char *primary; };
	// The RandR primary is an index into the outputs. An active one wins even over a larger
	// monitor. Otherwise the largest active area is taken: 2560*1440 = 3686400 beats 1280*1024 =
	// 1310720. In the tie both areas are 2073600, and the monitor at x 0 wins although it is
	// reported second. An inactive primary is used only when nothing is active.
	const Case cases[] = {
		{ "largest area", {
			active("small", 0, 1, { mode(1, 1280, 1024, 60) }),
			active("large", 1280, 2, { mode(2, 2560, 1440, 60) }) }, -1, "large" },
		{ "equal areas: first from the left", {
			active("right", 1920, 1, { mode(1, 1920, 1080, 60) }),
			active("left", 0, 2, { mode(2, 1080, 1920, 60) }) }, -1, "left" },
		{ "active RandR primary", {
			active("small", 0, 1, { mode(1, 1280, 1024, 60) }),
			active("large", 1280, 2, { mode(2, 2560, 1440, 60) }) }, 0, "small" },
		{ "inactive RandR primary", {
			inactive("off", { mode(1, 3840, 2160, 60) }),
			active("on", 0, 2, { mode(2, 1920, 1080, 60) }) }, 0, "on" },
		{ "nothing active, RandR primary", {
			inactive("a"), inactive("b") }, 1, "b" },
		{ "nothing active, no RandR primary", {
			inactive("a"), inactive("b") }, -1, nullptr },
		{ "no outputs", { }, -1, nullptr },
	};
	for(const Case &c: cases)
	{
		MonitorLayout layout;
		build_monitor_layout(c.outputs, c.randr_primary, layout);
		// A null name stands for no primary at all and cannot be compared as a string, so it has
		// its own branch.
		if(!c.primary)
			EXPECT_EQ(layout.primary, nullptr) << c.what;
		else
		{
			ASSERT_NE(layout.primary, nullptr) << c.what;
			EXPECT_EQ(layout.primary->name, c.primary) << c.what;
		}
	}
}

TEST(FindVideoMode, RateToleranceAndTargets)
{
	// Positions 0 to 4 in the mode list belong to A and 5 and 6 to B. A is running at 75 Hz, its
	// mode at 1, and B at 50 Hz, its mode at 5.
	std::vector<OutputReport> outputs = {
		active("A", 0, 2, { mode(1, 1920, 1080, 59.5f), mode(2, 1920, 1080, 75.0f), mode(3, 1920, 1080, 60.5f),
			mode(4, 1920, 1080, 50.0f), mode(5, 1280, 720, 60.0f) }),
		active("B", 1920, 11, { mode(11, 1920, 1080, 50.0f), mode(12, 1920, 1080, 60.0f) }),
	};
	MonitorLayout layout;
	build_monitor_layout(outputs, -1, layout);
	const Monitor *a = &by_name(layout, "A");
	const Monitor *b = &by_name(layout, "B");
	const std::vector<VideoMode> &modes = layout.modes;

	struct Case { const char *what; unsigned w, h; const Monitor *monitor; float rate; float tolerance; const VideoMode *result; };
	// The tolerance includes its ends: 59.5 and 60.5 are both 0.5 from 60, and the earlier one is
	// returned. At 52 the 50 Hz modes of both monitors are 2 away, so A's comes first. With rate 0
	// and no monitor, positions 1 and 5 both match their own monitor's current rate exactly, and
	// again the earlier wins.
	const Case cases[] = {
		{ "both ends of the tolerance; earlier wins a tie", 1920, 1080, a, 60.0f, 0.5f, &modes[0] },
		{ "just outside the tolerance", 1920, 1080, a, 61.01f, 0.5f, nullptr },
		{ "upper end", 1920, 1080, a, 61.0f, 0.5f, &modes[2] },
		{ "closest within a wide tolerance", 1920, 1080, nullptr, 52.0f, 10.0f, &modes[3] },
		{ "rate 0 on a monitor: its current rate", 1920, 1080, a, 0.0f, 0.5f, &modes[1] },
		{ "rate 0 on B", 1920, 1080, b, 0.0f, 0.5f, &modes[5] },
		{ "rate 0, any monitor: each against its own current rate", 1920, 1080, nullptr, 0.0f, 0.5f, &modes[1] },
		{ "other size", 1280, 720, b, 0.0f, 0.5f, nullptr },
		{ "unknown size", 800, 600, nullptr, 0.0f, 0.5f, nullptr },
	};
	for(const Case &c: cases)
	{
		VideoMode request(c.w, c.h);
		request.monitor = c.monitor;
		request.rate = c.rate;
		EXPECT_EQ(find_video_mode(modes, request, c.tolerance), c.result) << c.what;
	}
}

TEST(FindVideoMode, ModesWithoutTimings)
{
	// What a virtual server reports: one mode of the screen size with rate 0.
	std::vector<OutputReport> outputs = { active("screen", 0, 0x3a, { mode(0x3a, 1920, 1080, refresh_rate(0, 0, 0)) }) };
	MonitorLayout layout;
	build_monitor_layout(outputs, -1, layout);
	ASSERT_NE(layout.primary, nullptr);
	EXPECT_EQ(find_video_mode(layout.modes, VideoMode(1920, 1080), 0.5f), &layout.modes[0]);
	VideoMode request(1920, 1080);
	request.monitor = layout.primary;
	EXPECT_EQ(find_video_mode(layout.modes, request, 0.5f), &layout.modes[0]);
}
