#!/usr/bin/env bash
# Runs the built demo under the current X display and checks what it shows and how it ends.
#   run_demo_checks.sh BUILD_DIR look WIDTHxHEIGHT FPS STRIDE   the whole timeline, then its frames
#   run_demo_checks.sh BUILD_DIR cut                            a 16-beat cut: grain, repeatable runs, pack only,
#                                                               and the music it plays
#   run_demo_checks.sh BUILD_DIR viewer                         the whole timeline at 640x360: its texts read
#                                                               whole, each once, its sprites seen, its folds
#                                                               whole, its end black and silent
#   run_demo_checks.sh BUILD_DIR exits                          exit statuses and messages
#   run_demo_checks.sh BUILD_DIR damaged                        music with a damaged page plays on
#   run_demo_checks.sh BUILD_DIR stall                          music held up for 2 s comes back in
#                                                               step with the picture
#   run_demo_checks.sh BUILD_DIR load_errors                    load errors name the file and the line
#                                                               that refers to it; padded, cut or
#                                                               damaged music plays within seconds
set -u
build=$1
mode=$2
here=$(cd "$(dirname "$0")" && pwd)
demo_dir=$build/demo
capture=$build/demo/lorvaneparty6-capture
work=$(mktemp -d "${TMPDIR:-/tmp}/qor-demo.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
export ALSOFT_DRIVERS=null
failed=0
# The Debian python, which has the numpy that install-deps adds.
py=/usr/bin/python3
[ -x "$py" ] || py=python3
fail() { echo "FAIL: $*"; failed=1; }

# Runs the capture build in a folder; the frames go to FILE.
run_capture() # DIR FILE STRIDE ARGS...
{
	local dir=$1 file=$2 stride=$3
	shift 3
	(cd "$dir" && QOR_CAPTURE_FILE=$file QOR_CAPTURE_STRIDE=$stride "$capture" "$@")
}

case $mode in
look)
	size=$3 fps=$4 stride=$5
	run_capture "$demo_dir" "$work/frames.rgb" "$stride" --windowed="$size" --fps "$fps" --no-vsync --no-music
	status=$?
	[ $status -eq 0 ] || fail "the whole timeline ended with $status"
	"$py" "$here/check_frames.py" look "$work/frames.rgb" "${size%x*}" "${size#*x}" || failed=1
	;;
viewer)
	# Once as it is, once for each group of sprites never shown together with their pictures
	# transparent (which tells each sprite by its own pixels), and once at four frames a beat with
	# every sprite's picture transparent (the folds and the words as the background shows them),
	# streamed through a pipe into the checks instead of some 750 MB of frames.
	timeline=$demo_dir/data/lorvaneparty6.demo
	convert -size 8x8 xc:none "PNG32:$work/clear.png" || fail "making a transparent picture"
	clear_copy() # DIR PATTERN...: the data in DIR with the pictures that match a PATTERN transparent
	{
		local dir=$1 pattern
		shift
		mkdir -p "$dir/data"
		cp "$demo_dir"/data/* "$dir/data/"
		cp "$work/clear.png" "$dir/data/"
		for pattern in "$@"; do
			sed -i "s/texture \"$pattern\"/texture \"clear.png\"/" "$dir/data/lorvaneparty6.demo"
		done
	}
	args=(--windowed=640x360 --no-vsync --no-music)
	run_capture "$demo_dir" "$work/with.rgb" 1 --fps 1 "${args[@]}" || fail "the timeline"
	cleared=()
	groups=$("$py" "$here/check_viewer.py" groups "$timeline") || fail "grouping the sprites"
	n=0
	while read -r -a group; do
		n=$((n+1))
		clear_copy "$work/clear$n" "${group[@]}"
		run_capture "$work/clear$n" "$work/clear$n.rgb" 1 --fps 1 "${args[@]}" || fail "the timeline without ${group[*]}"
		cleared+=("$(IFS=,; echo "${group[*]}")=$work/clear$n.rgb")
	done <<<"$groups"
	clear_copy "$work/bare" '[^"]*'
	oggdec -Q -o "$work/music.wav" "$demo_dir/data/lorvaneparty6.ogg" || fail "decoding the music"
	mkfifo "$work/stream.rgb" || fail "making a pipe"
	run_capture "$work/bare" "$work/stream.rgb" 1 --fps 8 "${args[@]}" &
	streamer=$!
	# A capture that ends without opening the pipe would leave the checks waiting on it.
	(while kill -0 $streamer 2>/dev/null; do sleep 1; done; : >"$work/stream.rgb") &
	unblocker=$!
	"$py" "$here/check_viewer.py" "$timeline" 640 360 "$work/music.wav" "$work/with.rgb" "$work/stream.rgb" 8 "${cleared[@]}" \
		|| failed=1
	# Checks that stopped reading early leave the capture waiting on the pipe.
	kill -0 $streamer 2>/dev/null && cat "$work/stream.rgb" >/dev/null
	wait $streamer || fail "the timeline at four frames a beat"
	kill $unblocker 2>/dev/null
	wait $unblocker 2>/dev/null
	;;
cut)
	mkdir -p "$work/dir/data" "$work/pack"
	cp "$demo_dir"/data/* "$work/dir/data/"
	python3 "$here/cut_timeline.py" "$demo_dir/data/lorvaneparty6.demo" "$work/dir/data/lorvaneparty6.demo" 16
	"$build/tools/pack" "$work/pack/lp6.qdp" "$work"/dir/data/* >/dev/null || fail "packing the cut"
	args=(--windowed=160x96 --fps 30 --no-vsync --no-music)
	run_capture "$work/dir" "$work/a.rgb" 1 "${args[@]}" || fail "first run"
	run_capture "$work/dir" "$work/b.rgb" 1 "${args[@]}" || fail "second run"
	run_capture "$work/pack" "$work/c.rgb" 1 "${args[@]}" || fail "run from the pack"
	[ -s "$work/a.rgb" ] || fail "nothing captured"
	cmp -s "$work/a.rgb" "$work/b.rgb" || fail "two runs differ"
	cmp -s "$work/a.rgb" "$work/c.rgb" || fail "the pack gives other frames"
	"$py" "$here/check_frames.py" grain "$work/a.rgb" 160 96 || failed=1
	# Frames back to back are not in real time: no music, and a word why, once.
	(cd "$work/dir" && "$build/demo/lorvaneparty6" --windowed=160x96 --fps 30 --no-vsync) >"$work/out" 2>&1 || fail "the cut unpaced"
	[ "$(cat "$work/out")" = "Playing no music: with --fps and --no-vsync the picture does not run in real time" ] ||
		fail "the cut unpaced printed: $(head -c 300 "$work/out")"
	# With music into OpenAL's wave writer, over a 4-beat cut played in real time: the recording
	# opens with the music as oggdec decodes it.
	mkdir -p "$work/wave/data"
	cp "$work"/dir/data/* "$work/wave/data/"
	python3 "$here/cut_timeline.py" "$demo_dir/data/lorvaneparty6.demo" "$work/wave/data/lorvaneparty6.demo" 4
	printf '[general]\ndrivers=wave\n[wave]\nfile=%s\n' "$work/out.wav" >"$work/wave.conf"
	(cd "$work/wave" && unset ALSOFT_DRIVERS && ALSOFT_CONF=$work/wave.conf "$build/demo/lorvaneparty6" --windowed=160x96 --fps 30) \
		|| fail "the cut with music into a wave file"
	oggdec -Q -o "$work/music.wav" "$demo_dir/data/lorvaneparty6.ogg" || fail "decoding the music"
	"$py" "$here/check_wave.py" "$work/out.wav" "$work/music.wav" 1.5 || failed=1
	;;
damaged)
	# An 8-beat cut played in real time into OpenAL's wave writer, with 16 bytes of the music
	# flipped 1.5 s in: the demo warns once, ends normally, and the music goes on after the damage.
	mkdir -p "$work/wave/data"
	cp "$demo_dir"/data/* "$work/wave/data/"
	python3 "$here/cut_timeline.py" "$demo_dir/data/lorvaneparty6.demo" "$work/wave/data/lorvaneparty6.demo" 8
	python3 "$here/damage_ogg.py" "$work/wave/data/lorvaneparty6.ogg" 1.5 >/dev/null || fail "damaging the music"
	printf '[general]\ndrivers=wave\n[wave]\nfile=%s\n' "$work/out.wav" >"$work/wave.conf"
	(cd "$work/wave" && unset ALSOFT_DRIVERS && ALSOFT_CONF=$work/wave.conf "$build/demo/lorvaneparty6" --windowed=160x96 --fps 30) \
		>"$work/out" 2>&1
	status=$?
	[ $status -eq 0 ] || fail "the cut with damaged music ended with $status: $(head -c 300 "$work/out")"
	warning="Warning: Skipped damaged data in music lorvaneparty6.ogg (ov_read: Missing or corrupt data)"
	[ "$(grep -cxF -- "$warning" "$work/out")" = 1 ] || fail "no single warning: $(head -c 300 "$work/out")"
	oggdec -Q -o "$work/music.wav" "$demo_dir/data/lorvaneparty6.ogg" || fail "decoding the music"
	# A second of the music from 2.25 s on, past the damage and the chunk it cost.
	"$py" "$here/check_wave.py" "$work/out.wav" "$work/music.wav" 1 2.25 || failed=1
	;;
stall)
	# A 16-beat cut played in real time into OpenAL's wave writer on the wall clock, its frames
	# held up for 2 s while the music plays: the music comes back where the picture stands.
	mkdir -p "$work/wave/data"
	cp "$demo_dir"/data/* "$work/wave/data/"
	python3 "$here/cut_timeline.py" "$demo_dir/data/lorvaneparty6.demo" "$work/wave/data/lorvaneparty6.demo" 16
	printf '[general]\ndrivers=wave\n[wave]\nfile=%s\n' "$work/out.wav" >"$work/wave.conf"
	oggdec -Q -o "$work/music.wav" "$demo_dir/data/lorvaneparty6.ogg" || fail "decoding the music"
	(cd "$work/wave" && unset ALSOFT_DRIVERS && ALSOFT_CONF=$work/wave.conf "$py" "$here/check_stall.py" \
		"$work/out.wav" "$work/music.wav" 2 "$build/tests/demo/demo-window" "$build/demo/lorvaneparty6" --windowed=160x96 --no-vsync) || failed=1
	;;
load_errors)
	# NAME EXPECTED: runs the demo over a changed copy of the data in $work/case and compares what the
	# uncaught-exception report says from its type on.
	expect_report() {
		local name=$1 want=$2
		# In real time: the music is opened only there.
		(cd "$work/case" && "$build/demo/lorvaneparty6" --windowed=160x96 --fps 30) >"$work/out" 2>&1
		local got=$?
		[ $got -eq 124 ] || fail "$name ended with $got, not 124"
		local report
		report=$(sed -n '/^  type:/,$p' "$work/out")
		[ "$report" = "$want" ] || fail "$name reported:
$report
not:
$want"
	}
	fresh() { rm -rf "$work/case"; mkdir -p "$work/case/data"; cp "$demo_dir"/data/* "$work/case/data/"; }
	sequence=$work/case/data/lorvaneparty6.demo
	seqtemplate=$work/case/data/kaleidoscope.seq

	fresh
	line=$(grep -n '^music ' "$sequence" | cut -d: -f1)
	sed -i 's/^music .*/music "missing.ogg";/' "$sequence"
	expect_report "missing music" "  type:   Qor::DataFile::data_error
  what(): lorvaneparty6.demo:$line: Qor::IO::file_not_found (missing.ogg)"

	music_report="  type:   Qor::DataFile::data_error
  what(): lorvaneparty6.ogg: Qor::AL::unsupported_sound (00 00 00 00 00 00 00 00)
          lorvaneparty6.demo:$line: Referenced here"
	fresh
	head -c 65536 /dev/zero >"$work/case/data/lorvaneparty6.ogg"
	expect_report "zero-filled music" "$music_report"
	fresh
	rm "$work/case/data/lorvaneparty6.ogg"
	truncate -s 1M "$work/case/data/lorvaneparty6.ogg"
	expect_report "sparse music" "$music_report"
	fresh
	: >"$work/case/data/lorvaneparty6.ogg"
	expect_report "emptied music" "  type:   Qor::DataFile::data_error
  what(): lorvaneparty6.ogg: Qor::AL::unsupported_sound (empty data)
          lorvaneparty6.demo:$line: Referenced here"

	# An output declared with a value of the wrong type, in the module every background imports.
	fresh
	sed -i 's/out vec2 pos = vertex.xy;/out vec2 pos = vertex.xyz;/' "$work/case/data/_background.glsl"
	line=$(grep -n '"background_plasma.glsl.shader"' "$sequence" | head -1 | cut -d: -f1)
	glsl_line=$(grep -n 'out vec2 pos' "$work/case/data/_background.glsl" | cut -d: -f1)
	expect_report "output of the wrong type" "  type:   Qor::DataFile::data_error
  what(): lorvaneparty6.demo:$line: Qor::GL::SL::invalid_shader_source (_background.glsl:$glsl_line: Assignment to variable of type 'vec2' from expression of incompatible type 'vec3')"

	# Images cut in half, one named by the timeline and the font's atlas.
	fresh
	cut_half() { head -c $(($(stat -c %s "$demo_dir/data/$1")/2)) "$demo_dir/data/$1" >"$work/case/data/$1"; }
	cut_half banner.png
	line=$(grep -n '"banner.png"' "$sequence" | head -1 | cut -d: -f1)
	expect_report "cut image" "  type:   Qor::DataFile::data_error
  what(): banner.png: Qor::Graphics::bad_image_data (premature end of file)
          lorvaneparty6.demo:$line: Referenced here"
	fresh
	cut_half minya-nouvelle-36-sdf.png
	line=$(grep -n '^texture ' "$work/case/data/minya-nouvelle-36-sdf.font" | cut -d: -f1)
	expect_report "cut font atlas" "  type:   Qor::DataFile::data_error
  what(): minya-nouvelle-36-sdf.png: Qor::Graphics::bad_image_data (premature end of file)
          ./data/minya-nouvelle-36-sdf.font:$line: Referenced here"

	# Music that plays over a 4-beat cut, within seconds, saying exactly OUTPUT.
	expect_plays() { # NAME OUTPUT
		python3 "$here/cut_timeline.py" "$demo_dir/data/lorvaneparty6.demo" "$sequence" 4
		(cd "$work/case" && timeout 30 "$build/demo/lorvaneparty6" --windowed=160x96 --fps 30) >"$work/out" 2>&1
		local got=$?
		[ $got -eq 0 ] || fail "$1 ended with $got: $(head -c 300 "$work/out")"
		[ "$(cat "$work/out")" = "$2" ] || fail "$1 printed: $(head -c 300 "$work/out")"
	}
	fresh
	truncate -s 1G "$work/case/data/lorvaneparty6.ogg"
	expect_plays "music padded to 1 GiB" ""
	fresh
	cut_half lorvaneparty6.ogg
	expect_plays "music cut in half" "Warning: Music lorvaneparty6.ogg is cut short, its end is missing"
	# 2 MiB of junk a second in: the music ends there, but its end is not missing.
	fresh
	offset=$(python3 "$here/damage_ogg.py" --insert 2097152 "$work/case/data/lorvaneparty6.ogg" 1) ||
		fail "damaging the music"
	expect_plays "music with junk inside" "Warning: Music lorvaneparty6.ogg is damaged at byte $offset and ends there"

	fresh
	printf 'mesh "missing.mesh";\ntechnique "sprite.tech";\n' >"$work/case/data/sprite.object"
	expect_report "missing mesh" "  type:   Qor::DataFile::data_error
  what(): ./data/sprite.object:1: Qor::key_error (\"missing.mesh\": no loaded collection declares it and there is no file of that name)"

	fresh
	line=$(($(wc -l <"$seqtemplate")+1))
	printf 'sequence "s" "missing.seq"\n{\n};\n' >>"$seqtemplate"
	expect_report "missing sequence" "  type:   Qor::DataFile::data_error
  what(): ./data/kaleidoscope.seq:$line: Qor::key_error (\"missing.seq\": no loaded collection declares it and there is no file of that name)"

	# Looked up by the program, not by a data file: the message alone has to say what is wrong.
	fresh
	rm "$work/case/data/techniques.qdc"
	expect_report "missing collection file" "  type:   Qor::key_error
  what(): \"text.tech\": no loaded collection declares it and there is no file of that name"

	fresh
	printf 'renderable "r" "missing.object";\n' >>"$seqtemplate"
	expect_report "missing object" "  type:   Qor::DataFile::data_error
  what(): ./data/kaleidoscope.seq:$line: Qor::key_error (\"missing.object\": no loaded collection declares it and there is no file of that name)"
	;;
exits)
	demo=$build/demo/lorvaneparty6
	mkdir -p "$work/empty"
	# STATUS TEXT ARGS...: run in an empty folder with env_args, expect the status and the text on
	# stderr or stdout.
	env_args=()
	expect() {
		local want=$1 text=$2
		shift 2
		(cd "$work/empty" && env "${env_args[@]}" "$demo" "$@") >"$work/out" 2>&1
		local got=$?
		[ $got -eq "$want" ] || fail "$* ended with $got, not $want"
		grep -qF -- "$text" "$work/out" || fail "$* did not print '$text': $(head -c 300 "$work/out")"
	}
	expect 1 "--help" --help
	expect 1 "--fullscreen and --windowed are exclusive" -f -w
	expect 124 "Options::parse_size" --windowed=1920X1080
	expect 124 "lp6.qdp" --windowed=320x180 --no-music

	# Without a display: the help and usage errors as before, otherwise a plain word on DISPLAY.
	env_args=(-u DISPLAY)
	expect 1 "--no-vsync" --help
	expect 1 "--fullscreen and --windowed are exclusive" -f -w
	expect 1 "No X display could be opened: DISPLAY is not set." --windowed=320x180 --no-music
	expect 1 "run-demo.sh" --no-music
	env_args=(DISPLAY=:4093)
	expect 1 "DISPLAY is \":4093\" and that display cannot be reached." --no-music
	env_args=()

	# Escape, closing the window and destroying it from outside end the run with 0 and print
	# nothing; the demo's X client killed, or its X server gone, end it with one line and 124.
	# ends_with HOW STATUS TEXT: the demo on $DISPLAY, ended as HOW says once its window shows.
	ends_with() {
		local how=$1 want=$2 text=$3 pid win=0 status=running
		(cd "$demo_dir" && exec "$demo" --windowed=320x180 --no-music) >"$work/out" 2>&1 &
		pid=$!
		for _ in $(seq 300); do
			win=$("$build/tests/demo/demo-window" find)
			[ "$win" != 0 ] && break
			sleep 0.1
		done
		sleep 1
		case $how in
		key) xdotool windowfocus --sync "$win" key Escape ;;
		close) "$build/tests/demo/demo-window" close ;;
		destroy) xdotool windowclose "$win" ;;
		kill) xdotool windowkill "$win" ;;
		server) kill "$server" ;;
		esac
		for _ in $(seq 100); do
			if ! kill -0 "$pid" 2>/dev/null; then
				wait "$pid"
				status=$?
				break
			fi
			sleep 0.1
		done
		kill "$pid" 2>/dev/null
		[ "$status" = "$want" ] || fail "$how ended with $status, not $want: $(head -c 300 "$work/out")"
		[ "$(cat "$work/out")" = "$text" ] || fail "$how printed: $(head -c 300 "$work/out")"
	}
	for how in key close destroy; do
		ends_with $how 0 ""
	done
	ends_with kill 124 "Lost the connection to the X display \"$DISPLAY\""
	# A server of its own, to be stopped under the demo.
	. "$here/../xvfb-start.sh"
	mkdir "$work/xvfb"
	if LD_PRELOAD= start_xvfb "$work/xvfb"; then
		DISPLAY=:$number ends_with server 124 "Lost the connection to the X display \":$number\""
		kill "$server" 2>/dev/null
		wait "$server" 2>/dev/null
	else
		fail "no X server of its own"
	fi
	;;
esac
exit $failed
