#!/usr/bin/env bash
# Draws the UI packages' atlas images (content/Wdg/*_atlas0.png) from flat shapes with
# ImageMagick. The sprite rectangles here are the ones the package descriptions name; change
# both together. Output is byte-for-byte repeatable (no time stamps or other varying chunks).
#   tools/make_ui_atlas.sh [out_dir]     (default: content/Wdg next to this script's repo)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/content/Wdg}"
mkdir -p "$out"
command -v convert >/dev/null || { echo "make_ui_atlas: ImageMagick 'convert' not found (run scripts/setup)" >&2; exit 1; }

# Repeatable PNG: no date/time chunks, no profile, fixed 8-bit RGBA.
save=(-strip -define png:exclude-chunk=date,time,tIME -define png:color-type=6 -define png:bit-depth=8)

# Common: panels, buttons, bars, icons, cards, the lobby backdrop. The backdrop is drawn two
# pixels larger on every side than its sprite rectangle (300,330 64x114): it is stretched ten
# times over the screen, and linear filtering at its edges would otherwise pull in the
# neighbouring sprites' pixels as a light frame. The hit vignette (380,330 64x114) is clear in
# the middle and red towards the rim, stretched over the screen when the player is hit.
convert -size 512x512 xc:none \
  -fill '#24313f' -stroke '#5b7a99' -strokewidth 4 -draw 'roundrectangle 2,2 125,125 24,24' \
  -fill '#2fae74' -stroke '#1f7a50' -strokewidth 4 -draw 'roundrectangle 130,2 381,93 26,26' \
  -fill '#22865a' -stroke '#165a3b' -strokewidth 4 -draw 'roundrectangle 130,98 381,189 26,26' \
  -fill '#6b7785' -stroke '#4a535e' -strokewidth 4 -draw 'roundrectangle 386,2 509,93 26,26' \
  -fill '#1a2129' -stroke '#0d1115' -strokewidth 2 -draw 'roundrectangle 1,193 254,218 12,12' \
  -fill '#e5484d' -stroke none -draw 'roundrectangle 0,224 255,251 13,13' \
  -fill '#f08a24' -stroke none -draw 'roundrectangle 256,192 383,207 7,7' \
  -fill '#1a2129' -stroke none -draw 'roundrectangle 256,208 383,223 7,7' \
  -fill '#f5c542' -stroke '#c8961e' -strokewidth 4 -draw 'circle 24,280 24,259' \
  -fill none -stroke '#c8961e' -strokewidth 3 -draw 'circle 24,280 24,269' \
  -fill '#e5484d' -stroke none -draw 'circle 61,272 61,261' -draw 'circle 83,272 83,261' \
  -draw 'polygon 50,276 94,276 72,300' \
  -fill '#f2f2f2' -stroke none -draw 'polygon 146,262 146,314 104,288' \
  -draw 'polygon 170,262 170,314 212,288' \
  -fill '#c9d3dd' -stroke none \
  -draw 'rectangle 250,258 261,317' -draw 'rectangle 226,282 285,293' \
  -draw 'polygon 233,269 241,261 278,306 270,314' -draw 'polygon 270,261 278,269 241,314 233,306' \
  -draw 'circle 256,288 256,266' \
  -fill '#24313f' -draw 'circle 256,288 256,279' \
  -fill '#f5c542' -stroke none -draw 'rectangle 292,270 307,301' -draw 'ellipse 299,270 8,12 180,360' \
  -fill '#b8862a' -draw 'rectangle 292,296 307,303' \
  -fill none -stroke '#ffffff' -strokewidth 4 -draw 'circle 352,288 352,262' \
  -draw 'line 352,256 352,274' -draw 'line 352,302 352,319' -draw 'line 320,288 338,288' -draw 'line 366,288 383,288' \
  -fill '#3d5a80' -stroke '#a9c1dd' -strokewidth 4 -draw 'roundrectangle 2,322 93,445 12,12' \
  -fill '#a9c1dd' -stroke none -draw 'polygon 48,350 70,384 48,418 26,384' \
  -fill '#f2efe6' -stroke '#c9c2ad' -strokewidth 4 -draw 'roundrectangle 98,322 189,445 12,12' \
  \( -size 68x118 gradient:'#1d2b3a-#3c5a6e' \) -geometry +298+328 -composite \
  \( -size 64x114 radial-gradient:'#e5484d00-#e5484d' -channel A -evaluate pow 2.4 +channel \) -geometry +380+330 -composite \
  -fill '#ffffff' -stroke none -draw 'rectangle 504,504 511,511' \
  "${save[@]}" "PNG32:$out/Common_atlas0.png"

# Menus: the scripted menus' panel, buttons and icons (256x256): panel 0,0 128x128; button
# 128,0 128x64 and its pressed look 128,64 128x64; gear 0,128 64x64; video 64,128 64x64;
# coin 128,128 48x48; the toggle's on and off lights 176,128 32x32 and 208,128 32x32.
convert -size 256x256 xc:none \
  -fill '#1c2733' -stroke '#8fb3d9' -strokewidth 4 -draw 'roundrectangle 2,2 125,125 22,22' \
  -fill '#3b82c4' -stroke '#23547f' -strokewidth 4 -draw 'roundrectangle 130,2 253,61 20,20' \
  -fill '#2a6296' -stroke '#173a5a' -strokewidth 4 -draw 'roundrectangle 130,66 253,125 20,20' \
  -fill '#c9d3dd' -stroke none -draw 'circle 32,160 32,138' \
  -draw 'rectangle 27,130 37,190' -draw 'rectangle 2,155 62,165' \
  -draw 'polygon 9,144 16,137 55,176 48,183' -draw 'polygon 48,137 55,144 16,183 9,176' \
  -fill '#1c2733' -draw 'circle 32,160 32,150' \
  -fill '#e5484d' -stroke '#9e2b2f' -strokewidth 3 -draw 'roundrectangle 66,138 125,181 10,10' \
  -fill '#ffffff' -stroke none -draw 'polygon 88,146 88,174 108,160' \
  -fill '#f5c542' -stroke '#c8961e' -strokewidth 4 -draw 'circle 152,152 152,131' \
  -fill none -stroke '#c8961e' -strokewidth 3 -draw 'circle 152,152 152,141' \
  -fill '#2fae74' -stroke '#1f7a50' -strokewidth 3 -draw 'circle 192,144 192,131' \
  -fill '#4a535e' -stroke '#2c3238' -strokewidth 3 -draw 'circle 224,144 224,131' \
  "${save[@]}" "PNG32:$out/Menus_atlas0.png"

# Loading: the progress bar and an emblem.
convert -size 512x128 xc:none \
  -fill '#1a2129' -stroke '#5b7a99' -strokewidth 2 -draw 'roundrectangle 1,1 398,30 15,15' \
  -fill '#2fae74' -stroke none -draw 'roundrectangle 0,40 399,71 16,16' \
  -fill '#2a9d8f' -stroke '#e9f5f3' -strokewidth 4 -draw 'polygon 448,4 490,18 486,60 448,92 410,60 406,18' \
  -fill '#e9f5f3' -stroke none -draw 'rectangle 442,26 453,70' \
  "${save[@]}" "PNG32:$out/Loading_atlas0.png"
