#!/usr/bin/env python3
"""Runs the frame's test programs and checks exit statuses and standard streams byte by byte.

usage: app_frame_test.py SCENARIO_APP NULL_ARGV0_APP UNREGISTERED_APP
"""
import errno
import os
import shutil
import subprocess
import sys
import tempfile

scenario_app, null_argv0_app, unregistered_app = (os.path.abspath(a) for a in sys.argv[1:4])

HELP = ("Help for prog:\n\nUsage:\n  prog [options]\n\nOptions:\n"
        "      --help       Displays this help\n"
        "  -s, --size=SIZE  Window size\n"
        "  -q, --quiet      Say less\n"
        "\n")
USAGE = "Usage: prog [--help] [-s|--size=SIZE] [-q|--quiet]\n"


def report(type_name, *lines):
    text = "An uncaught exception occurred.\n  type:   %s\n" % type_name
    text += "  what(): %s\n" % lines[0]
    for line in lines[1:]:
        text += "          %s\n" % line
    return text


failures = 0


def check(name, args, status, stdout="", stderr="", program=scenario_app, scenario="", env=None, cwd=None,
          preexec=None):
    global failures
    full_env = dict(os.environ, APP_SCENARIO=scenario)
    full_env.update(env or {})
    run = subprocess.run(args, executable=program, env=full_env, cwd=cwd, capture_output=True, preexec_fn=preexec)
    got = (run.returncode, run.stdout.decode(), run.stderr.decode())
    want = (status, stdout, stderr)
    if got != want:
        failures += 1
        print("FAIL %s\n  want %r\n  got  %r" % (name, want, got))


tmp = os.path.realpath(tempfile.mkdtemp(prefix="qor_app_"))
try:
    # Statuses and reports.
    check("loop", ["prog"], 3, "tick 1\ntick 2\n")
    check("options", [scenario_app, "-qs", "640x480"], 0, scenario="info",
          stdout="%s\n%s\n640x480\n" % (os.path.realpath(scenario_app), os.path.basename(scenario_app)))
    check("help", ["prog", "--help"], 1, stderr=HELP)
    check("error before help", ["prog", "--bogus", "--help"], 1, stderr="Unknown option --bogus\n" + USAGE)
    check("error after help", ["prog", "--help", "--bogus"], 1, stderr=HELP)
    check("missing value", ["prog", "-s"], 1, stderr="-s requires an argument\n" + USAGE)
    check("constructor", ["prog"], 124, scenario="throw-ctor",
          stderr=report("std::runtime_error", "from the constructor"))
    check("lines", ["prog"], 124, scenario="throw", env={"APP_WHAT": "a\n\nb"},
          stderr=report("std::runtime_error", "a", "b"))
    check("trailing newline", ["prog"], 124, scenario="throw", env={"APP_WHAT": "one\n"},
          stderr=report("std::runtime_error", "one\n"))
    check("empty what", ["prog"], 124, scenario="throw", env={"APP_WHAT": ""},
          stderr=report("std::runtime_error", ""))
    check("key error", ["prog"], 124, scenario="key", stderr=report("Qor::key_error", '"k\\t"'))
    check("usage error from main", ["prog"], 124, scenario="usage-main", stderr=report("Qor::usage_error", "late"))
    check("silenced", ["prog"], 124, scenario="silenced")
    check("second application", ["prog"], 124, scenario="second-app",
          stderr=report("Qor::already_called", "Application::Application"))
    check("second startup", ["prog"], 124, scenario="second-startup",
          stderr=report("Qor::already_called", "Application::set_startup_info"))
    check("signal", ["prog"], 110, scenario="signal")
    check("unregistered", ["prog"], 126, program=unregistered_app,
          stderr="Application::run called with no RegisteredApplication class!\n")

    # The program's own path.
    os.mkdir(os.path.join(tmp, "bin"))
    os.symlink(os.path.realpath(scenario_app), os.path.join(tmp, "bin", "prog"))
    search = "/nonexistent::" + os.path.join(tmp, "bin")
    found = os.path.realpath(shutil.which("prog", path=search))
    check("along PATH", ["prog"], 0, "%s\n%s\n\n" % (found, os.path.basename(found)),
          scenario="info", env={"PATH": search}, cwd="/")
    check("not along PATH", ["nothere"], 0, "%s/nothere\nnothere\n\n" % tmp,
          scenario="info", env={"PATH": "/nonexistent"}, cwd=tmp)
    check("empty name", [""], 0, "%s/application\napplication\n\n" % tmp, scenario="info", cwd=tmp)
    gone = os.path.join(tmp, "gone")
    os.mkdir(gone)
    check("removed working directory", [""], 124, cwd=gone, preexec=lambda: os.rmdir(gone),
          stderr=report("Qor::system_error", "getcwd: " + os.strerror(errno.ENOENT)))
    check("no arguments", ["ignored"], 0, "callback 42\ndata 42\n%s/application\napplication\n\n" % tmp,
          program=null_argv0_app, scenario="info", cwd=tmp)

    # Installed layouts, read from the recorded program path.
    layouts = [
        ("/usr/bin/prog", "/etc", "/usr/share/prog", "/usr/lib/prog"),
        ("/usr/local/bin/prog", "/usr/local/etc", "/usr/local/share/prog", "/usr/local/lib/prog"),
        ("/opt/x/sbin/prog", "/opt/x/etc", "/opt/x/share/prog", "/opt/x/lib/prog"),
        ("/home/u/build/prog", "/home/u/build", "/home/u/build", "/home/u/build"),
        ("/X.app/Contents/MacOS/prog", "/X.app/Contents/MacOS", "/X.app/Contents/Resources", "/X.app/Contents/MacOS"),
        ("/prog", "/", "/", "/"),
    ]
    for argv0, conf, data, lib in layouts:
        check("layout " + argv0, [argv0], 0, "prog\n%s\n%s\n%s\n" % (conf, data, lib), scenario="dirs")
finally:
    shutil.rmtree(tmp)

sys.exit(1 if failures else 0)
