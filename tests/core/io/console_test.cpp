#include <csignal>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include "core/io/console.h"
#include "core/io/exceptions.h"
#include "core/io/memory.h"
#include "core/io/print.h"

using Qor::IO::Console;

namespace {

/// Runs body in a child process, so that the consoles made there start from scratch;
/// returns the child's exit status, 100+signal when a signal ended or stopped it.
int in_child(const std::function<int()>& body)
{
	pid_t pid = fork();
	if(pid==0)
		_exit(body());
	int status;
	waitpid(pid, &status, WUNTRACED);
	if(WIFSTOPPED(status))
	{
		kill(pid, SIGKILL);
		waitpid(pid, nullptr, 0);
		return 100+WSTOPSIG(status);
	}
	return WIFEXITED(status) ? WEXITSTATUS(status) : 100+WTERMSIG(status);
}

/// Makes a new session whose controlling terminal is a fresh pseudo-terminal; returns its descriptor.
int new_terminal_session()
{
	int master = posix_openpt(O_RDWR|O_NOCTTY);
	if(master<0 || grantpt(master)!=0 || unlockpt(master)!=0)
		return -1;
	std::string name = ptsname(master);
	setsid();
	return open(name.c_str(), O_RDWR);
}

bool echo_on(int fd)
{
	termios t;
	return tcgetattr(fd, &t)==0 && (t.c_lflag&ECHO);
}

/// In a new terminal session, runs body in a grandchild with the terminal as standard input, in the
/// foreground or as a background job, and lets it end through exit() so that the consoles are
/// destroyed. Then check runs in the session leader.
int run_on_terminal(bool background, const std::function<int()>& body, const std::function<int(int)>& check)
{
	return in_child([&]{
		int tty = new_terminal_session();
		if(tty<0)
			return 50;
		int ret = in_child([&]{
			if(background)
				setpgid(0, 0);
			signal(SIGTTOU, SIG_DFL);
			dup2(tty, 0);
			int code = body();
			std::exit(code);
			return code;
		});
		return ret ? ret : check(tty);
	});
}

} // namespace

TEST(Console, Instances)
{
	EXPECT_EQ(0, in_child([]{
		try
		{
			Console::instance(3);
			return 1;
		}
		catch(const std::invalid_argument& e)
		{
			if(std::string(e.what())!="Console::instance")
				return 2;
		}
		if(&Console::instance(2)!=&Console::instance(2))
			return 3;
		if(Console::instance(0).get_mode()!=Qor::IO::READ || Console::instance(1).get_mode()!=Qor::IO::WRITE)
			return 4;
		try
		{
			Console::instance(0).write("x");
			return 5;
		}
		catch(const Qor::IO::invalid_access&)
		{ }
		return Console::instance(0).get_events()==1 ? 0 : 6;
	}));
}

TEST(Console, TerminalSettingsRestoredOnlyWhenChanged)
{
	// Changed settings come back at exit.
	EXPECT_EQ(0, run_on_terminal(false,
		[]{
			Console::instance(0).set_local_echo(false);
			return echo_on(0) ? 7 : 0;
		},
		[](int tty){ return echo_on(tty) ? 0 : 8; }));

	// A background job that never touched the terminal must not be stopped by SIGTTOU at exit.
	EXPECT_EQ(0, run_on_terminal(true,
		[]{
			Console::instance(0);
			return 0;
		},
		[](int){ return 0; }));
}

TEST(Console, PrintWritesTheFormattedText)
{
	char buf[32] = { };
	Qor::IO::Memory mem(buf, sizeof(buf), Qor::IO::WRITE);
	Qor::IO::print(mem, "%s=%04d;", "x", 42);
	EXPECT_STREQ("x=0042;", buf);
}
