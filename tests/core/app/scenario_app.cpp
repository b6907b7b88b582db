// A program for the frame's tests: the environment variable APP_SCENARIO picks what the
// application does, and the command line is parsed as a small launcher's.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include "core/error_reporter.h"
#include "core/exceptions.h"
#include "core/fs/system_dirs.h"
#include "core/get_opt.h"
#include "core/registered_application.h"

namespace {

// Stands in for the normal report: it prints nothing and answers true.
class Silencer: public Qor::Debug::ErrorReporter
{
public:
	bool report_uncaught_exception(const std::exception&) override { return true; }
};

// An unset variable gives an empty name, since a string can't be built from null; tick() then
// takes its counting branch.
std::string scenario()
{
	const char* s = std::getenv("APP_SCENARIO");
	return s ? s : "";
}

} // namespace

// The constructor parses the options and prepares what a scenario needs in advance; tick() then
// throws, raises a signal, prints or exits as the scenario asks.
class ScenarioApp: public Qor::RegisteredApplication<ScenarioApp>
{
private:
	int argc;
	char** argv;
	// Filled by the --size option and printed by the "info" scenario.
	std::string size;
	bool quiet = false;
	unsigned ticks = 0;
	std::unique_ptr<Silencer> silencer;

public:
	ScenarioApp(int c, char** v):
		argc(c),
		argv(v)
	{
		if(scenario()=="throw-ctor")
			throw std::runtime_error("from the constructor");

		Qor::GetOpt getopt;
		getopt.add_option('s', "size", size, Qor::GetOpt::REQUIRED_ARGUMENT).set_help("Window size", "SIZE");
		getopt.add_option('q', "quiet", quiet, Qor::GetOpt::NO_ARGUMENT).set_help("Say less");
		// With argc 0 there is not even a program name to skip, so the parser is not called.
		if(argc>0)
			getopt(argc, argv);

		// main starts the loop afresh: this is undone.
		exit(5);
		// The handler has to be registered before tick() raises the signal, whose default action
		// would end the process.
		if(scenario()=="signal")
			catch_signal(SIGUSR1);
		// The reporter must outlive the unwinding out of main.
		if(scenario()=="silenced")
			silencer = std::make_unique<Silencer>();
	}

	void tick() override;
	// The exit status tells which signal arrived: SIGUSR1 is 10 on x86 Linux, giving 110.
	void sighandler(int signal) override { exit(100+signal); }
};

void ScenarioApp::tick()
{
	++ticks;
	std::string s = scenario();
	if(s=="throw")
		throw std::runtime_error(std::getenv("APP_WHAT"));
	else if(s=="key")
		throw Qor::key_error(std::string("k\t"));
	else if(s=="usage-main")
		throw Qor::usage_error("late", "help");
	else if(s=="silenced")
		throw std::logic_error("quiet");
	else if(s=="second-app")
		ScenarioApp another(argc, argv);
	else if(s=="second-startup")
		set_startup_info("x", nullptr);
	else if(s=="signal")
		std::raise(SIGUSR1);
	else if(s=="dirs")
	{
		std::printf("%s\n%s\n%s\n%s\n", get_name().c_str(), Qor::FS::get_sys_conf_dir().str().c_str(),
			Qor::FS::get_sys_data_dir().str().c_str(), Qor::FS::get_sys_lib_dir().str().c_str());
		exit(0);
	}
	else if(s=="info")
	{
		std::printf("%s\n%s\n%s\n", get_argv0(), get_name().c_str(), size.c_str());
		exit(0);
	}
	else
	{
		// Prints "tick 1" and "tick 2", then exits with 3, so the status also shows that the
		// constructor's exit(5) did not last.
		std::printf("tick %u\n", ticks);
		if(ticks==2)
			exit(3);
	}
}
