// The demo's timeline as data: it opens with the stage in the window, names only files of the data
// folder and the things the demo publishes, uses every action of the demo, and its last window ends
// with the music, whose length comes from the Ogg stream's last granule position.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include "core/io/buffered_file.h"
#include "datafile/parser.h"

using Qor::DataFile::Statement;

namespace {

const std::string data_dir = QOR_DEMO_DATA_DIR;

bool data_file_exists(const std::string& name)
{
	struct stat st;
	// Only a regular file counts. An empty name leaves the path of the folder itself and gives
	// false, so a timeline without a music statement fails the check on its music file.
	return stat((data_dir+"/"+name).c_str(), &st)==0 && S_ISREG(st.st_mode);
}

double number(const Statement& st, unsigned i)
{
	// A value holds either a double, marked 'f', or a 64-bit integer, and has to be read as the
	// one it holds. The caller must know that argument i exists; nothing checks it here.
	const Qor::DataFile::Value& v = *std::next(st.args.begin(), i);
	return v.sig=='f' ? v.value.value<double>() : double(v.value.value<std::int64_t>());
}

std::string text(const Statement& st)
{
	return st.args.front().value.value<std::string>();
}

/// Seconds of audio in an Ogg Vorbis file: the last page's granule position over the sample rate.
double ogg_seconds(const std::string& path)
{
	// A file that cannot be read leaves the string empty, so both searches fail and the result is
	// 0, which the test then rejects as too short.
	std::ifstream in(path, std::ios::binary);
	std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	std::string::size_type last = bytes.rfind("OggS");
	std::string::size_type ident = bytes.find("\x01vorbis");
	if(last==std::string::npos || ident==std::string::npos || last+14>bytes.size())
		return 0;
	std::uint64_t granule = 0;
	std::uint32_t rate = 0;
	// The granule position is eight bytes, lowest first, at offset 6 of the page header, so the
	// loop starts from the highest.
	for(int i=7; i>=0; --i)
		granule = granule<<8 | std::uint8_t(bytes[last+6+i]);
	// The rate follows the seven bytes of the marker, a four-byte version and one byte of channel
	// count, hence offset 12. Bytes 44 AC 00 00 give 44100; a granule of 5292000 then makes 120
	// seconds.
	for(int i=3; i>=0; --i)
		rate = rate<<8 | std::uint8_t(bytes[ident+12+i]);
	return rate ? double(granule)/rate : 0;
}

/// Walks the timeline as the sequencer reads it and checks the names of every action block.
class Timeline
{
public:
	double bpm = 0;
	std::string music;
	// In beats, like all times in the timeline; stays 0 if no window is scheduled.
	double last_end = 0;
	std::set<std::string> actions_used;
	std::vector<std::string> problems;

private:
	// Filled in reading order, so an apply that stands before its define_action is reported.
	std::set<std::string> defined;
	// The windows of a repeat's block, relative to its origin, until the repeat schedules them.
	std::vector<std::pair<double, double>>* collecting = nullptr;

	void problem(const Statement& st, const std::string& what)
	{
		problems.push_back(st.get_location()+": "+what);
	}

	void schedule(double start, double end)
	{
		if(collecting)
			collecting->emplace_back(start, end);
		else
			last_end = std::max(last_end, end);
	}

	void check_action(const Statement& action)
	{
		// The things and files that the demo and its data provide.
		static const std::map<std::string, std::string> things = {
			{ "stage", "kaleidoscope" }, { "view", "window" }, { "kaleidoscope", "kaleidoscope.kaleidoscope" },
			{ "background", "kaleidoscope.background" }, { "overlay", "kaleidoscope.fade" } };
		// The test expects actions_used to reach nine, the size of this set, so a new action needs
		// an entry here, a use in the timeline and a higher count there.
		static const std::set<std::string> known = { "use_stage", "set_camera", "fade", "set_background",
			"rotate_kaleidoscope", "kaleidoscope_wedge", "show_sprite", "show_text", "swing" };
		if(!known.count(action.keyword))
			return problem(action, "no action "+action.keyword);
		actions_used.insert(action.keyword);
		for(const Statement& st: action.sub)
		{
			auto thing = things.find(st.keyword);
			// Keywords missing from the table pass unchecked; those in it have just one valid
			// name.
			if(thing!=things.end() && text(st)!=thing->second)
				problem(st, "no "+st.keyword+" \""+text(st)+"\"");
			const std::string suffix = ".shader";
			// "sprite.glsl.shader" needs the file "sprite.glsl". A bare ".shader" is refused, as
			// no module name is left.
			if(st.keyword=="shader" && !(text(st).size()>suffix.size()
					&& data_file_exists(text(st).substr(0, text(st).size()-suffix.size()))))
				problem(st, "no module for "+text(st));
			if((st.keyword=="texture" || st.keyword=="camera") && !data_file_exists(text(st)))
				problem(st, "no file "+text(st));
		}
	}

	void read_window(const Statement& st, double base, double start, double end)
	{
		for(const Statement& sub: st.sub)
		{
			// The second test is not redundant: an apply whose name is defined fails the first
			// condition too, and must not be taken for an action.
			if(sub.keyword=="apply" && !defined.count(text(sub)))
				problem(sub, "nothing defined as "+text(sub));
			else if(sub.keyword!="apply")
				check_action(sub);
			// Called for each statement inside, so an empty window does not move the end.
			schedule(base+start, base+end);
		}
	}

public:
	void read(const std::vector<Statement>& statements, double base)
	{
		// Offsets add up through the recursion: a segment 0 8 inside base 64 is scheduled as 64 to
		// 72.
		for(const Statement& st: statements)
		{
			if(st.keyword=="bpm")
				bpm = number(st, 0);
			else if(st.keyword=="music")
				music = text(st);
			else if(st.keyword=="define_action")
			{
				defined.insert(text(st));
				if(st.sub.size()!=1)
					problem(st, "a definition holds one action");
				for(const Statement& action: st.sub)
					check_action(action);
			}
			else if(st.keyword=="segment")
				read_window(st, base, number(st, 0), number(st, 1));
			else if(st.keyword=="instant")
				read_window(st, base, number(st, 0), number(st, 0));
			else if(st.keyword=="base")
				read(st.sub, base+number(st, 0));
			else if(st.keyword=="repeat")
			{
				// The arguments are origin, step and count. The block is read once from 0 and its
				// windows are copied: origin 16, step 4, count 3 and a window 0 to 2 give 16-18,
				// 20-22 and 24-26, so last_end becomes 26.
				std::vector<std::pair<double, double>> windows;
				collecting = &windows;
				read(st.sub, 0);
				collecting = nullptr;
				const double origin = base+number(st, 0);
				for(std::int64_t i=0; i<std::int64_t(number(st, 2)); ++i)
					for(const auto& w: windows)
						schedule(origin+i*number(st, 1)+w.first, origin+i*number(st, 1)+w.second);
			}
			else
				problem(st, "unknown statement "+st.keyword);
		}
	}
};

std::vector<Statement> parse_all(const std::string& path)
{
	Qor::IO::BufferedFile file(path);
	Qor::DataFile::Parser parser(file, "lorvaneparty6.demo");
	std::vector<Statement> result;
	// A statement that is not valid marks the end of the input.
	for(Statement st=parser.parse(); st.valid; st=parser.parse())
		result.push_back(st);
	return result;
}

} // namespace

TEST(DemoTimeline, OpensWithTheStageAndEndsWithTheMusic)
{
	const std::vector<Statement> statements = parse_all(data_dir+"/lorvaneparty6.demo");
	ASSERT_FALSE(statements.empty());

	const Statement& first = statements.front();
	ASSERT_EQ(first.keyword, "instant");
	EXPECT_EQ(number(first, 0), 0);
	// Asserted, because front() on an empty list is undefined.
	ASSERT_EQ(first.sub.size(), 1u);
	EXPECT_EQ(first.sub.front().keyword, "use_stage");

	Timeline timeline;
	timeline.read(statements, 0);
	for(const std::string& p: timeline.problems)
		ADD_FAILURE() << p;
	EXPECT_EQ(timeline.bpm, 120);
	ASSERT_TRUE(data_file_exists(timeline.music)) << timeline.music;
	EXPECT_EQ(timeline.actions_used.size(), 9u);

	// Seconds become beats: 130 s at 120 bpm are 260 beats. The tolerance of one beat below is
	// then half a second.
	const double music_beats = ogg_seconds(data_dir+"/"+timeline.music)*timeline.bpm/60;
	EXPECT_GT(music_beats, 240);
	EXPECT_NEAR(timeline.last_end, music_beats, 1.0);
}
