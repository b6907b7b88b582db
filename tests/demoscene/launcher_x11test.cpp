// The launcher run as a whole program (launcher_test_app) on the test's X server: start modes,
// keys, window close, frame pacing, audio start-up and the exit statuses.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "core/exceptions.h"
#include "demoscene/demo.h"
#include "demoscene/launcher.h"
#include "demoscene/resources.h"
#include "tests/demoscene/scratch_dir.h"
#include "tests/demoscene/x_window.h"

namespace {

struct Line
{
	long long time = 0;
	std::string text;
};

// The test application in a directory of its own, with its output read line by line.
class App
{
private:
	QorTest::ScratchDir dir;
	pid_t pid = -1;
	int out = -1;
	std::string pending;
	int status = -1;

public:
	std::vector<Line> lines;

	App(std::vector<std::string> args, std::vector<std::string> env = { "ALSOFT_DRIVERS=null" })
	{
		if(std::system(("python3 " QOR_LAUNCHER_DATA_SCRIPT " "+dir.path()).c_str())!=0)
			throw std::runtime_error("make_launcher_data.py");
		int fds[2];
		if(pipe(fds)!=0)
			throw std::runtime_error("pipe");
		pid = fork();
		if(pid==0)
		{
			dup2(fds[1], 1);
			int err = open_err();
			dup2(err, 2);
			close(fds[0]);
			if(chdir(dir.path().c_str())!=0)
				_exit(125);
			for(std::string& e: env)
				putenv(&e[0]);
			args.insert(args.begin(), QOR_LAUNCHER_TEST_APP);
			std::vector<char*> argv;
			for(std::string& a: args)
				argv.push_back(&a[0]);
			argv.push_back(nullptr);
			execv(argv[0], argv.data());
			_exit(125);
		}
		close(fds[1]);
		out = fds[0];
	}

	~App()
	{
		if(status<0 && pid>0)
		{
			kill(pid, SIGKILL);
			waitpid(pid, nullptr, 0);
		}
		if(out>=0)
			close(out);
	}

	/// Reads until a line that starts with prefix; false at the end of output or after the timeout.
	bool wait_for(const std::string& prefix, int timeout_ms = 60000)
	{
		auto until = std::chrono::steady_clock::now()+std::chrono::milliseconds(timeout_ms);
		std::size_t seen = lines.size();
		while(true)
		{
			for(; seen<lines.size(); ++seen)
				if(lines[seen].text.compare(0, prefix.size(), prefix)==0)
					return true;
			int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(until-std::chrono::steady_clock::now()).count());
			if(left<=0 || !read_some(left))
				return false;
		}
	}

	/// Reads everything and returns the exit status, or -1 when the program did not end in time.
	int finish(int timeout_ms = 120000)
	{
		while(wait_for("\x01", timeout_ms)) { }
		for(int i=0; i<timeout_ms/10; ++i)
		{
			int st;
			if(waitpid(pid, &st, WNOHANG)==pid)
			{
				status = (WIFEXITED(st) ? WEXITSTATUS(st) : 128+WTERMSIG(st));
				return status;
			}
			usleep(10000);
		}
		return -1;
	}

	std::string error_output() const { return dir.read("stderr"); }

	std::vector<Line> with(const std::string& prefix) const
	{
		std::vector<Line> result;
		for(const Line& l: lines)
			if(l.text.compare(0, prefix.size(), prefix)==0)
				result.push_back(l);
		return result;
	}

private:
	int open_err() const
	{
		FILE* f = std::fopen(dir.path("stderr").c_str(), "w");
		return f ? fileno(f) : 2;
	}

	bool read_some(int timeout_ms)
	{
		pollfd p = { out, POLLIN, 0 };
		if(poll(&p, 1, timeout_ms)<=0)
			return false;
		char buf[4096];
		ssize_t n = read(out, buf, sizeof(buf));
		if(n<=0)
			return false;
		pending.append(buf, static_cast<std::size_t>(n));
		std::string::size_type nl;
		while((nl = pending.find('\n'))!=std::string::npos)
		{
			std::istringstream in(pending.substr(0, nl));
			Line l;
			in >> l.time;
			in.get();
			std::getline(in, l.text);
			lines.push_back(l);
			pending.erase(0, nl+1);
		}
		return true;
	}
};

void press(const char* key)
{
	std::string cmd = "xdotool windowfocus --sync "+std::to_string(QorTest::find_window())+" key "+key;
	ASSERT_EQ(std::system(cmd.c_str()), 0);
}

double beat_of(const Line& l)
{
	return std::atof(l.text.c_str()+6);
}

} // namespace

TEST(LauncherTest, CountsDownThenGoesFullScreen)
{
	App app({ }, { "ALSOFT_DRIVERS=null", "QOR_TEST_BEATS=0.5" });
	ASSERT_EQ(app.finish(), 0) << app.error_output();
	std::vector<Line> counts = app.with("countdown ");
	// Each frame shows the seconds left, rounded up: 5 first, 1 last, never 0. A frame slower
	// than a second skips a number.
	ASSERT_FALSE(counts.empty());
	EXPECT_EQ(counts.front().text, "countdown 5");
	for(std::size_t i=0; i<counts.size(); ++i)
	{
		int shown = std::atoi(counts[i].text.c_str()+10);
		EXPECT_GE(shown, 1);
		if(i>0)
		{
			EXPECT_LT(shown, std::atoi(counts[i-1].text.c_str()+10));
		}
	}

	std::vector<Line> demo = app.with("demo ");
	ASSERT_EQ(demo.size(), 1U);
	EXPECT_EQ(demo[0].text, "demo 1 1920x1080");
	std::vector<Line> frames = app.with("frame ");
	ASSERT_FALSE(frames.empty());
	// The start delay: nothing for a second after the switch.
	EXPECT_GE(frames.front().time-demo[0].time, 900000);
	// The run ends with the frame that reached the end of the timeline.
	EXPECT_GE(beat_of(frames.back()), 0.5);
	EXPECT_LT(beat_of(frames[frames.size()-2]), 0.5);
}

TEST(LauncherTest, EnterStartsWindowedAtOnce)
{
	App app({ }, { "ALSOFT_DRIVERS=null", "QOR_TEST_BEATS=0.5" });
	ASSERT_TRUE(app.wait_for("countdown 5"));
	press("Return");
	ASSERT_EQ(app.finish(), 0) << app.error_output();
	std::vector<Line> demo = app.with("demo ");
	ASSERT_EQ(demo.size(), 1U);
	EXPECT_EQ(demo[0].text, "demo 0 1280x720");
	EXPECT_TRUE(app.with("countdown 1").empty());
	std::vector<Line> frames = app.with("frame ");
	ASSERT_FALSE(frames.empty());
	EXPECT_LT(frames.front().time-demo[0].time, 1000000);
}

TEST(LauncherTest, EscapeOrCloseEndsWithoutDemo)
{
	for(bool escape: { true, false })
	{
		SCOPED_TRACE(escape ? "escape" : "close");
		App app({ });
		ASSERT_TRUE(app.wait_for("countdown 5"));
		if(escape)
			press("Escape");
		else
			QorTest::close_window();
		EXPECT_EQ(app.finish(), 0) << app.error_output();
		EXPECT_TRUE(app.with("demo ").empty());
		EXPECT_TRUE(app.with("countdown 1").empty());
	}
}

TEST(LauncherTest, CloseEndsRunningDemo)
{
	App app({ "--windowed", "--no-music" }, { "QOR_TEST_BEATS=1000" });
	ASSERT_TRUE(app.wait_for("frame "));
	QorTest::close_window();
	EXPECT_EQ(app.finish(), 0) << app.error_output();
}

TEST(LauncherTest, FixedFrameRate)
{
	for(bool vsync: { true, false })
	{
		SCOPED_TRACE(vsync ? "paced" : "--no-vsync");
		std::vector<std::string> args = { "--windowed", "--no-music", "--fps", "25" };
		if(!vsync)
			args.push_back("--no-vsync");
		App app(args, { "QOR_TEST_BEATS=4" });
		ASSERT_EQ(app.finish(), 0) << app.error_output();
		std::vector<Line> frames = app.with("frame ");
		ASSERT_GE(frames.size(), 10U);
		long long shortest = 1LL<<62;
		for(std::size_t i=1; i<frames.size(); ++i)
		{
			// 40 ms at 120 beats per minute, whatever the wall clock did.
			EXPECT_NEAR(beat_of(frames[i])-beat_of(frames[i-1]), 0.08, 1e-5);
			shortest = std::min(shortest, frames[i].time-frames[i-1].time);
		}
		// Frames follow a fixed schedule: one that woke late brings the next one closer, so that
		// the picture keeps up with the music, but none comes before its time.  Two frames' worth
		// of slack, well above an unpaced run's average.
		long long span = frames.back().time-frames.front().time;
		if(vsync)
			EXPECT_GE(span, static_cast<long long>(frames.size()-3)*40000);
		else
			EXPECT_LT(shortest, 40000);
	}
}

TEST(LauncherTest, ExitStatuses)
{
	struct Row
	{
		std::vector<std::string> args;
		std::vector<std::string> env;
		int status;
		const char* message;
	};
	const Row rows[] = {
		{ { "-f", "-w" }, { }, 1, "--fullscreen and --windowed are exclusive" },
		{ { "--help" }, { }, 1, "--no-vsync" },
		{ { "--fps", "abc" }, { }, 1, "Invalid argument for --fps (" },
		{ { "--fps=-25" }, { }, 1, "Invalid argument for --fps (" },
		{ { "--windowed=1920X1080" }, { }, 124, "Options::parse_size" },
		{ { "--windowed=0x0" }, { }, 124, "window size" },
		{ { "--windowed=100000x100" }, { }, 124, "window size" },
		{ { "--windowed" }, { "ALSOFT_DRIVERS=nosuchdriver" }, 124, "Couldn't get OpenAL device" },
	};
	for(const Row& r: rows)
	{
		SCOPED_TRACE(r.args.front());
		App app(r.args, r.env);
		EXPECT_EQ(app.finish(), r.status);
		std::string err = app.error_output();
		EXPECT_NE(err.find(r.message), std::string::npos) << err;
		EXPECT_TRUE(app.with("demo ").empty());
	}
}

TEST(LauncherTest, FixedStepWithoutVsyncPlaysNoMusicAndSaysSo)
{
	// Without an output device to be had, only a run that opens none ends normally.
	const std::vector<std::string> env = { "ALSOFT_DRIVERS=nosuchdriver", "QOR_TEST_BEATS=1" };
	const std::string said = "Playing no music: with --fps and --no-vsync the picture does not run in real time\n";
	App unpaced({ "--windowed", "--fps", "25", "--no-vsync" }, env);
	EXPECT_EQ(unpaced.finish(), 0);
	EXPECT_EQ(unpaced.error_output(), said);
	App silent({ "--windowed", "--fps", "25", "--no-vsync", "--no-music" }, env);
	EXPECT_EQ(silent.finish(), 0);
	EXPECT_EQ(silent.error_output(), "");
	App paced({ "--windowed", "--fps", "25" }, env);
	EXPECT_EQ(paced.finish(), 124);
	EXPECT_NE(paced.error_output().find("Couldn't get OpenAL device"), std::string::npos) << paced.error_output();
}

namespace {

class BareLauncher: public Qor::DemoScene::LauncherBase
{
public:
	BareLauncher(int argc, char** argv): LauncherBase(argc, argv) { }

	Qor::DemoScene::Resources& get_resources() override { throw std::logic_error("no resources"); }
	std::unique_ptr<Qor::DemoScene::Demo> create_demo(Qor::GL::View&) override { return nullptr; }
	void exit(int) override { }
};

} // namespace

TEST(LauncherTest, SecondLauncherFindsPostProcessorsTaken)
{
	char name[] = "demo";
	char no_music[] = "--no-music";
	char* argv[] = { name, no_music, nullptr };
	BareLauncher first(2, argv);
	try
	{
		BareLauncher second(2, argv);
		FAIL() << "accepted";
	}
	catch(const Qor::key_error& e)
	{
		EXPECT_STREQ(e.what(), "\"film_grain\"");
	}
}
