# Sourced by run-with-xvfb and shared-xvfb: start_xvfb DIR starts an Xvfb that picks a free
# display number itself (-displayfd) and keeps what clients changed (-noreset); it sets server
# (the pid) and number (the display) once the server accepts clients.  QOR_XVFB_SCREEN sets the
# screen, 1920x1080x24 by default.
start_xvfb()
{
	Xvfb -displayfd 3 -screen 0 "${QOR_XVFB_SCREEN:-1920x1080x24}" -noreset -nolisten tcp \
		3>"$1/display" >"$1/log" 2>&1 </dev/null &
	server=$!

	# The server writes its display number and a newline once it accepts clients.
	for _ in $(seq 200); do
		if grep -q . "$1/display" 2>/dev/null && [ "$(tail -c1 "$1/display" | od -An -c | tr -d ' ')" = '\n' ]; then
			break
		fi
		if ! kill -0 "$server" 2>/dev/null; then
			echo "Xvfb failed to start:" >&2
			cat "$1/log" >&2
			return 1
		fi
		sleep 0.05
	done
	number=$(head -n1 "$1/display")
	if [ -z "$number" ]; then
		echo "no display number from Xvfb" >&2
		return 1
	fi
}

# run_on_display NUMBER COMMAND [ARGS...]: QOR_XVFB_PRELOAD preloads libraries into the command
# alone, not into the scripts or the server.
run_on_display()
{
	local display=":$1"
	shift
	if [ -n "${QOR_XVFB_PRELOAD:-}" ]; then
		DISPLAY=$display LD_PRELOAD="$QOR_XVFB_PRELOAD" "$@"
	else
		DISPLAY=$display "$@"
	fi
}
