#!/usr/bin/env bash
# Installs what is missing, builds the demo and its data, and plays it from build/demo with the
# options given (see --help); the demo's exit status is passed on.  Without DISPLAY the demo runs
# on a private Xvfb, showing nothing for its 2 min 24 s (after the 5 s launch screen unless a mode
# is given) and silent unless ALSOFT_DRIVERS says otherwise; --help prints the help without one.
# What it does goes to stderr.
set -uo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root" || exit 1

say() { echo "run-demo.sh: $*" >&2; }

scripts/install-deps || exit $?
build=${QOR_BUILD_DIR:-build}
if [ -x "$build/demo/lorvaneparty6" ]; then
	say "bringing the build in $build/ up to date"
else
	# Measured from a clean build directory without ccache: 2 min 18 s and 3 min 12 s on 2 cores.
	say "first run: building the demo and its data in $build/, some 2 to 4 minutes on 2 cores"
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit $?
cmake --build "$build" --target lorvaneparty6 demo_data || { status=$?; say "the build failed"; exit $status; }

cd "$build/demo" || exit 1
run=(./lorvaneparty6 "$@")
# The demo prints its help without a display; it plays nothing then.
help=0
for arg in "$@"; do
	case $arg in
	--) break ;;
	--help) help=1 ;;
	esac
done
if [ $help = 1 ]; then
	:
elif [ -z "${DISPLAY:-}" ]; then
	how="on a private X display (no DISPLAY is set): nothing is shown"
	if [ -z "${ALSOFT_DRIVERS:-}" ]; then
		export ALSOFT_DRIVERS=null
		how+=" and the null audio driver plays no sound"
	fi
	how+=", for the 2 min 24 s the demo lasts in real time, after the 5 s launch screen unless"
	how+=" --fullscreen or --windowed is given (Ctrl-C ends it)"
	say "starting the demo $how"
	run=("$root/tests/run-with-xvfb" "${run[@]}")
else
	say "starting the demo on $DISPLAY"
fi

# Ctrl-C reaches the demo; this script stays to say how it ended.
trap ':' INT
"${run[@]}"
status=$?
case $status in
0) say "the demo ended normally" ;;
1) say "the demo printed its help, refused its options or found no display (status 1)" ;;
124) say "the demo stopped on an error, reported above (status 124)" ;;
125) say "no private X display could be started (status 125)" ;;
*)
	if [ $status -gt 128 ]; then
		say "the demo was ended by signal $(kill -l $((status-128)) 2>/dev/null || echo $((status-128))) (status $status)"
	else
		say "the demo ended with status $status"
	fi
	;;
esac
exit $status
