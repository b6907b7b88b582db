#include "core/application.h"

#include <csignal>
#include <typeinfo>
#include <vector>
#include "core/error_reporter.h"
#include "core/exceptions.h"
#include "core/fs/utils.h"
#include "core/io/console.h"
#include "core/io/print.h"
#include "core/string_utils.h"

namespace Qor {

namespace {

// Constant-initialised, so registration during static initialisation can rely on it.
Application::Starter* starter = nullptr;
const char* startup_text = nullptr;
void* startup_data = nullptr;

// Destroyed at exit, which disposes of an object left held after a failure outside run.
std::unique_ptr<Application> app;

// Not a global reference: with the library compiled in batches, its initialiser would open the
// consoles in any program that links a neighbouring file.
IO::Console& err_console()
{
	return IO::Console::instance(2);
}

FS::Path& startup_path()
{
	static FS::Path path;
	return path;
}

std::string& app_name()
{
	static std::string name;
	return name;
}

} // namespace

Application::Starter::Starter()
{
	if(starter)
		throw already_called("Application::Starter::Starter");
	starter = this;
}


Application::Application(const std::string& name)
{
	if(app)
		throw already_called("Application::Application");

	if(!name.empty())
		app_name() = name;
	else
	{
		if(!startup_text)
			throw invalid_state("Application::Application");
		app_name() = FS::basename(FS::Path(startup_text));
	}
}

Application::~Application() = default;

int Application::run(int argc, char** argv, void* data, void (*callback)(void*))
{
	if(!starter)
	{
		err_console().write("Application::run called with no RegisteredApplication class!\n");
		return 126;
	}

	try
	{
		// With no arguments at all there is no argv[0] either.  A failure to resolve the
		// program's path (a removed working directory) is reported like any other.
		set_startup_info((argv && argc>0) ? argv[0] : nullptr, data);

		try
		{
			app = starter->create_app(argc, argv);
		}
		catch(const usage_error& e)
		{
			IO::print(err_console(), "%s\n%s\n", e.what(), e.get_help());
			return 1;
		}

		if(callback)
			callback(data);
		int code = app->main();
		destroy_app();
		return code;
	}
	catch(const std::exception& e)
	{
		report_uncaught(e);
		destroy_app();
		return 124;
	}
}

void Application::report_uncaught(const std::exception& e)
{
	Debug::ErrorReporter* reporter = Debug::ErrorReporter::get_current();
	if(reporter && reporter->report_uncaught_exception(e))
		return;

	std::string what = e.what();
	std::vector<std::string> lines = split(what, '\n');
	std::string report = "An uncaught exception occurred.\n";
	report += format("  type:   %s\n", Internal::readable_type_name(typeid(e)));
	if(lines.size()<=1)
		report += format("  what(): %s\n", what);
	else
	{
		report += format("  what(): %s\n", lines.front());
		for(auto i=lines.begin()+1; i!=lines.end(); ++i)
			report += format("          %s\n", *i);
	}
	err_console().write(report);
}

void Application::destroy_app()
{
	std::unique_ptr<Application> held = std::move(app);
}

void Application::set_startup_info(const char* argv0, void* data)
{
	if(startup_text)
		throw already_called("Application::set_startup_info");

	FS::Path path;
	if(argv0 && *argv0)
	{
		std::string name = argv0;
		if(name.find('/')==std::string::npos)
			path = FS::path_lookup(name);
		if(path.empty())
			path = FS::realpath(FS::Path(name));
	}
	else
		path = FS::realpath(FS::Path("./application"));

	startup_path() = path;
	startup_text = startup_path().str().c_str();
	startup_data = data;
}

const char* Application::get_argv0()
{
	return startup_text;
}

void* Application::get_data()
{
	return startup_data;
}

const std::string& Application::get_name()
{
	return app_name();
}

int Application::main()
{
	done = false;
	do
		tick();
	while(!done);
	return exit_code;
}

void Application::exit(int code)
{
	done = true;
	exit_code = code;
}

void Application::catch_signal(int signal)
{
	std::signal(signal, &Application::signal_handler);
}

void Application::signal_handler(int signal)
{
	if(app)
		app->sighandler(signal);
}

} // namespace Qor
