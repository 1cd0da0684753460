#!/usr/bin/env bash
# Writes the seed corpora again (run from this folder). The GIF and PCX seeds come from
# ImageMagick, netpbm and giflib's gifbuild; the other formats have no such tools, so
# their seeds are laid out byte by byte.
set -euo pipefail
cd "$(dirname "$0")/corpus"

convert -seed 1 -size 8x6 plasma:fractal -colors 16 ppm:- | pamtogif -quiet > gif/netpbm_87a.gif
convert -seed 2 -size 12x10 plasma:fractal -colors 64 -interlace GIF gif/interlaced_89a.gif
convert -seed 3 -size 9x6 plasma:fractal -colors 4 \( -size 4x3 xc:red xc:blue +append \) \
  -loop 0 -set comment "seed comment" gif/two_frames_loop_comment.gif
convert -seed 4 -size 64x64 plasma:fractal -colors 256 gif/table_fills.gif
convert -size 64x64 gradient: -rotate 90 -colors 32 gif/long_strings.gif
# Strings of hundreds of pixels, and random colours (a root nearly every code).
convert -size 120x80 xc:navy +antialias -fill gold -draw 'rectangle 10,10 100,60' \
  -fill red -draw 'circle 60,40 60,70' gif/flat_shapes.gif
convert -seed 11 -size 24x24 xc: +noise Random -colors 256 gif/noise.gif
printf '%s\n' 'screen width 8' 'screen height 6' 'screen map' $'\trgb 0 0 0 is a' \
  $'\trgb 255 0 0 is b' $'\trgb 0 255 0 is c' $'\trgb 0 0 255 is d' end comment one two end \
  image 'image left 1' 'image top 1' 'image bits 4 by 3' bcdb cdbc dbcd \
  image 'image left 5' 'image top 2' 'image interlaced' 'image map' $'\trgb 9 9 9 is x' \
  $'\trgb 99 99 99 is y' end 'image bits 6 by 9' xyxyxy yxyxyx xxxyyy yyyxxx xyxyxy yxyxyx \
  xxxyyy yyyxxx xyxyxy | gifbuild > gif/placed_local_table.gif

# The first frame: a control block with transparency and each disposal, tiles with tables of
# their own.
printf '%s\n' 'screen width 6' 'screen height 4' 'screen map' $'\trgb 10 20 30 is a' \
  $'\trgb 255 0 0 is b' $'\trgb 0 255 0 is c' end 'graphics control' $'\tdisposal mode 2' \
  $'\tdelay 0' $'\ttransparent index -1' end image 'image bits 6 by 4' bbbbbb bccccb bccccb \
  bbbbbb 'graphics control' $'\tdisposal mode 3' $'\tdelay 0' $'\ttransparent index 0' end \
  image 'image left 1' 'image top 1' 'image bits 3 by 2' aca cac 'graphics control' \
  $'\tdisposal mode 1' $'\tdelay 9' $'\ttransparent index 0' end image 'image left 2' \
  'image top 2' 'image map' $'\trgb 1 2 3 is x' $'\trgb 200 100 50 is y' end \
  'image bits 4 by 2' xyxy yxyx image 'image bits 2 by 1' ab | gifbuild > gif/control_blocks.gif
convert -size 8x6 xc:red -dispose Background -delay 0 \( -size 4x3 xc:blue -set page +1+1 \) \
  -dispose Previous -delay 5 \( -size 3x3 xc:none -fill green -draw "point 1 1" -set page +4+2 \) \
  -loop 0 gif/animation_disposal.gif

convert -seed 5 -size 16x8 plasma:fractal -colors 200 ppm:- | ppmtopcx -quiet -8bit > pcx/netpbm_8bit.pcx
convert -seed 6 -size 13x5 plasma:fractal -colors 16 ppm:- | ppmtopcx -quiet > pcx/netpbm_4planes.pcx
convert -seed 7 -size 13x5 plasma:fractal -colors 4 ppm:- | ppmtopcx -quiet -packed > pcx/netpbm_packed.pcx
convert -seed 8 -size 6x4 plasma:fractal ppm:- | ppmtopcx -quiet -24bit > pcx/netpbm_24bit.pcx
convert -seed 9 -size 13x5 plasma:fractal -colors 2 ppm:- | ppmtopcx -quiet -packed > pcx/netpbm_1bit.pcx
convert -seed 10 -size 11x3 plasma:fractal -colors 16 ppm:- | ppmtopcx -quiet -packed > pcx/netpbm_4bit.pcx
convert -seed 11 -size 7x4 plasma:fractal -alpha set -channel A -evaluate set 50% +channel \
  pcx:pcx/magick_32bit.pcx

python3 - <<'PY'
import struct
def w(p, b): open(p, 'wb').write(bytes(b))
# PCX: 8-bit one plane, runs crossing line ends and a C0h zero run, palette without 0Ch.
h = bytearray(128); h[0:4] = b'\x0a\x05\x01\x08'
struct.pack_into('<HHHH', h, 4, 0, 0, 3, 2); h[65] = 1; struct.pack_into('<H', h, 66, 4)
w('pcx/hand_runs.pcx', h + bytes([0xC6, 7, 0xC0, 9, 1, 2, 0xC3, 5, 0xC1, 0xC4, 3])
  + bytes((i * 7) & 255 for i in range(768)))
# RIX: 5 x 3, pixels from offset 780; and one whose pixels stop short.
r = bytearray(b'RIX3') + struct.pack('<HH', 5, 3) + b'\xaf\x00' \
  + bytes(i % 64 for i in range(768)) + b'\xee\xef' + bytes(range(15))
w('rix/five_by_three.rix', r)
w('rix/pixels_cut.rix', r[:785])
# Screen images: mode 0Dh (four planes, 16-colour block), mode 13h, an unknown mode.
w('screen_image/mode_0d.scr', b'SCRNIMG1\x0d' + bytes((i * 13) & 255 for i in range(4 * 8000))
  + bytes(range(16)) + bytes(i % 64 for i in range(48)))
w('screen_image/mode_13.scr', b'SCRNIMG1\x13' + bytes((i * 7) & 255 for i in range(64000))
  + bytes(i % 64 for i in range(768)))
w('screen_image/bad_mode.scr', b'SCRNIMG1\x11' + bytes(20))
# One-bit page: three rows and a part row.
w('bit_page/three_rows.bit', bytes((i * 37) & 255 for i in range(3 * 105 + 20)))
# PIC: signature and four planes.
w('pic/planes.pic', b'PIC' + bytes((i * 3 + i // 16000) & 255 for i in range(64000)))
# PAL: 16 colours, 256 colours, one value above 63.
w('pal/sixteen.pal', bytes(i % 64 for i in range(48)))
w('pal/full.pal', bytes((i * 5) % 64 for i in range(768)))
w('pal/value_64.pal', bytes([1, 2, 64]))
PY
