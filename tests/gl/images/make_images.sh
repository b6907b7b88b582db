#!/usr/bin/env bash
# Makes the strip and cube image fixtures with ImageMagick 6.  Each square of a
# strip has its own colour, bottom square first: red, green, blue, yellow,
# cyan, magenta.
#   tests/gl/images/make_images.sh [OUTPUT_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(mkdir -p "${1:-$here}" && cd "${1:-$here}" && pwd)
cd "$out"
im=convert-im6.q16
colours=(red lime blue yellow cyan magenta)

# A strip of n squares of side w, the first colour at the bottom; format PNG24 or PNG32.
strip() {
	local w=$1 n=$2 fmt=$3 name=$4 args=()
	for ((i=n-1; i>=0; --i)); do args+=(-size "${w}x${w}" "xc:${colours[i]}"); done
	$im "${args[@]}" -append -alpha set -strip "$fmt:$name"
}

strip 64 4 PNG32 strip_64x256.png
$im -size 64x200 xc:red -alpha set -strip PNG32:strip_64x200.png
strip 128 6 PNG32 cube_128x768.png
strip 128 6 PNG24 cube_128x768_rgb.png
strip 128 5 PNG32 cube_128x640.png
strip 256 6 PNG32 cube_256x1536.png
$im -size 128x100 xc:red -alpha set -strip PNG32:face_128x100.png
$im -size 128x128 xc:blue -alpha set -strip PNG32:face_128.png
$im -size 4x4 xc:red -alpha set -strip PNG32:layer_4.png
$im -size 4x4 xc:red -strip PNG24:layer_4_rgb.png
$im -size 5x4 xc:red -alpha set -strip PNG32:layer_5x4.png
