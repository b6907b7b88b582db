#!/usr/bin/env bash
# Makes the image fixtures and their reference pixels from picture.ppm with
# ImageMagick 6 and djpeg.  References are raw pixels, bottom row first.
#   tests/graphics/images/make_images.sh [OUTPUT_DIR]
# Without OUTPUT_DIR the files are written beside this script.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(mkdir -p "${1:-$here}" && cd "${1:-$here}" && pwd)
cd "$out"
[ "$out" = "$here" ] || cp "$here/picture.ppm" .
im=convert-im6.q16

# The picture with an alpha channel: its own grey level as opacity.
alpha=(picture.ppm \( picture.ppm -colorspace gray \) -alpha off -compose CopyOpacity -composite)

$im picture.ppm -strip PNG24:rgb.png
$im rgb.png -flip rgb:rgb.ref
$im rgb.png -strip -interlace PNG PNG24:rgb_interlaced.png
$im "${alpha[@]}" -strip PNG32:rgba.png
$im rgba.png -flip rgba:rgba.ref
$im rgba.png -strip -interlace PNG PNG32:rgba_interlaced.png
$im picture.ppm -strip -colorspace gray -define png:color-type=0 -define png:bit-depth=8 gray.png
$im gray.png -flip gray:gray.ref
# Grey with alpha is kept as RGBA in the reference; the test takes R and A.
$im rgba.png -strip -colorspace gray -define png:color-type=4 -define png:bit-depth=8 gray_alpha.png
$im gray_alpha.png -flip rgba:gray_alpha.ref
$im picture.ppm -strip -type Palette -depth 8 PNG8:palette.png
$im palette.png -flip rgb:palette.ref
$im picture.ppm -strip -depth 16 PNG48:depth16.png
$im picture.ppm -strip -type Bilevel -depth 1 depth1.png
$im picture.ppm -strip -colors 16 -define png:color-type=3 -define png:bit-depth=4 palette4.png

# rgb.png with gAMA, iCCP and sRGB after IHDR, written with python's zlib and struct. The
# profile is the colour library's own sRGB one, its creation date and ID cleared so that
# it comes out the same each time; ImageMagick must read the same pixels from the file.
python3 - rgb.png rgb_colour_chunks.png <<'PY'
import ctypes, struct, sys, zlib
lcms = ctypes.CDLL('liblcms2.so.2')
lcms.cmsCreate_sRGBProfile.restype = ctypes.c_void_p
lcms.cmsSaveProfileToMem.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.POINTER(ctypes.c_uint32)]
handle = lcms.cmsCreate_sRGBProfile()
size = ctypes.c_uint32(0)
lcms.cmsSaveProfileToMem(handle, None, ctypes.byref(size))
buffer = ctypes.create_string_buffer(size.value)
lcms.cmsSaveProfileToMem(handle, buffer, ctypes.byref(size))
profile = bytearray(buffer.raw)
profile[24:36] = bytes(12)
profile[84:100] = bytes(16)
def chunk(kind, data):
    return struct.pack('>I', len(data))+kind+data+struct.pack('>I', zlib.crc32(kind+data))
png = open(sys.argv[1], 'rb').read()
extra = chunk(b'gAMA', struct.pack('>I', 45455))
extra += chunk(b'iCCP', b'sRGB\0\0'+zlib.compress(bytes(profile), 9))+chunk(b'sRGB', b'\0')
open(sys.argv[2], 'wb').write(png[:33]+extra+png[33:])
PY
[ "$($im rgb_colour_chunks.png rgb:- | md5sum)" = "$($im rgb.png rgb:- | md5sum)" ]

$im picture.ppm -strip BMP3:rgb24.bmp
$im rgb24.bmp -flip bgr:rgb24.ref
$im picture.ppm -strip -crop 3x2+0+0 +repage BMP3:narrow24.bmp
$im narrow24.bmp -flip bgr:narrow24.ref
$im picture.ppm -strip -alpha set -channel A -evaluate set 50% +channel -define bmp3:alpha=true BMP3:rgb32.bmp
$im rgb32.bmp -flip bgra:rgb32.ref
$im picture.ppm -strip -compress None -type Palette BMP3:palette8.bmp
$im palette8.bmp -flip rgb:palette8.ref
# A 124-byte DIB header, and the same with BI_BITFIELDS for its alpha.
$im picture.ppm -strip BMP:rgb24_v5.bmp
$im "${alpha[@]}" -strip BMP:bitfields.bmp
# The 12-byte DIB header of the oldest files.
$im picture.ppm -strip BMP2:core.bmp

$im picture.ppm -strip -resize '37x21!' -quality 85 photo.jpg
djpeg -rgb -ppm photo.jpg | $im ppm:- -flip rgb:photo.ref
$im photo.jpg -strip -interlace JPEG -quality 85 progressive.jpg
djpeg -rgb -ppm progressive.jpg | $im ppm:- -flip rgb:progressive.ref
$im photo.jpg -strip -colorspace gray -quality 85 gray.jpg
djpeg -rgb -ppm gray.jpg | $im ppm:- -flip rgb:gray_jpeg.ref
