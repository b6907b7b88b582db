#ifndef QOR_CORE_APPLICATION_H
#define QOR_CORE_APPLICATION_H

#include <memory>
#include <string>
#include "core/non_copyable.h"

namespace Qor {

/**
Base of the program's one application class.  The program's main hands over to run, which
records the start-up information, creates the object through the registered starter (see
RegisteredApplication), runs its main loop and turns usage errors and uncaught exceptions into
the exit status: 1 for a usage error from the constructor, 124 for any other exception, 126
when no class is registered.
*/
class Application: private NonCopyable
{
public:
	/// Creates the application object; its constructor registers it as the program's starter.
	class Starter
	{
	protected:
		Starter();

	public:
		virtual ~Starter() = default;

		virtual std::unique_ptr<Application> create_app(int argc, char** argv) = 0;
	};

private:
	bool done = false;
	int exit_code = 0;

protected:
	/// An empty name stands for the program file's name.
	explicit Application(const std::string& name);

public:
	virtual ~Application();

	/// Runs the program; callback, when given, is called with data before the main loop.
	static int run(int argc, char** argv, void* data = nullptr, void (*callback)(void*) = nullptr);

	/// Records the resolved path of the program file and the start-up data; once per process.
	static void set_startup_info(const char* argv0, void* data);
	/// The resolved program path; null before set_startup_info.
	static const char* get_argv0();
	static void* get_data();
	static const std::string& get_name();

	/// Calls tick until exit is called; returns the exit code.
	virtual int main();
	/// Ends the main loop after the current tick.
	void exit(int code);

protected:
	virtual void tick() { }
	/// Called in signal context for the signals given to catch_signal.
	virtual void sighandler(int) { }
	static void catch_signal(int signal);

private:
	static void signal_handler(int signal);
	static void report_uncaught(const std::exception& e);
	static void destroy_app();
};

} // namespace Qor

#endif
