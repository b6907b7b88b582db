#!/usr/bin/env bash
# Installs what is missing, builds the demo and its data, and plays it from build/demo with the
# options given (see --help); the demo's exit status is passed on.  Without DISPLAY the demo runs
# on a private Xvfb, silent unless ALSOFT_DRIVERS says otherwise.
set -uo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root" || exit 1

scripts/install-deps || exit $?
build=${QOR_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit $?
cmake --build "$build" --target lorvaneparty6 demo_data || exit $?

cd "$build/demo" || exit 1
if [ -z "${DISPLAY:-}" ]; then
	export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
	exec "$root/tests/run-with-xvfb" ./lorvaneparty6 "$@"
fi
exec ./lorvaneparty6 "$@"
