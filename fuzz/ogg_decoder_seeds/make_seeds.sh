#!/usr/bin/env bash
# Writes the ogg_decoder_fuzz seeds into this folder: tiny, low-quality oggenc files of a few
# hundredths of a second, mono and stereo, and a chain of two streams.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sox -n -r 8000 -c 1 -b 16 "$tmp/mono.wav" synth 0.05 sine 440 vol 0.5
sox -n -r 22050 -c 2 -b 16 "$tmp/stereo.wav" synth 0.05 sine 440 sine 660 vol 0.5
oggenc -Q -q -1 -s 1 -o mono.ogg "$tmp/mono.wav"
oggenc -Q -q -1 -s 2 -o stereo.ogg "$tmp/stereo.wav"
cat mono.ogg stereo.ogg >chain.ogg
