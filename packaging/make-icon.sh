#!/usr/bin/env bash
# Regenerates the application icon (packaging/icons/facedrop-<size>.png) from the first face's sprites:
# the blank face with its parts in their target places, on a rounded tile. Run by hand after the face
# changes; needs python3 and ImageMagick's convert (the build itself does not).
set -euo pipefail
cd "$(dirname "$0")/.."
stage="${1:-assets/SetDetail/Standard/Set_1.json}"
out=packaging/icons
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# One convert command: a transparent canvas, the blank face at its centre, each part at its target
# position (100 pixels per unit, y up), then trimmed to the face.
python3 - "$stage" "$tmp/face.png" >"$tmp/args" <<'PY'
import json, subprocess, sys
stage, target = sys.argv[1], sys.argv[2]
d = json.load(open(stage))
def size(path):
    w, h = subprocess.check_output(["identify", "-format", "%w %h", path]).split()
    return int(w), int(h)
canvas = 1400
c = canvas // 2
args = ["-size", f"{canvas}x{canvas}", "xc:none"]
def place(path, x, y):
    w, h = size(path)
    args.extend([path, "-geometry", f"{int(round(c + x - w / 2)):+d}{int(round(c - y - h / 2)):+d}", "-composite"])
place(f"assets/{d['emptyFace']}.png", 0, 0)
for part in d["details"]:
    place(f"assets/{part['spr']}.png", part["pos"]["x"] * 100, part["pos"]["y"] * 100)
args.extend(["-trim", "+repage", target])
print("\n".join(args))
PY
mapfile -t args <"$tmp/args"
convert "${args[@]}"

# A warm rounded tile behind the face, as on the face list's cards.
tile=1024
convert -size ${tile}x${tile} xc:none -fill '#FFE9C7' -stroke '#F0C890' -strokewidth 24 \
  -draw "roundrectangle 16,16 $((tile - 17)),$((tile - 17)) 180,180" "$tmp/tile.png"
convert "$tmp/face.png" -resize 860x860 "$tmp/face_fit.png"
convert "$tmp/tile.png" "$tmp/face_fit.png" -gravity center -geometry +0+20 -composite "$tmp/icon.png"
mkdir -p "$out"
for s in 256 64; do
  convert "$tmp/icon.png" -filter Lanczos -resize ${s}x${s} -strip -depth 8 -define png:color-type=6 "$out/facedrop-$s.png"
  echo "make-icon: $out/facedrop-$s.png"
done
