#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed game from there: the files land in
# their places (the game in games/, its data in share/games/, with its manual page, copyright and changelog),
# the binary reads its assets below the prefix (with the source and build trees hidden
# when a private mount namespace is available), reports the project version, and a missing assets
# folder is one error line with exit status 2.
# usage: install_test.sh CMAKE BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
cmake_exe="$1" build="$2" source="$3" version="$4"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cmake_exe" --install "$build" --prefix "$tmp/staged" >"$tmp/install.log" || { cat "$tmp/install.log"; fail "cmake --install"; }
# Moved after installing: the binary must find its assets relative to itself, not at a path fixed at install.
mv "$tmp/staged" "$tmp/prefix"
prefix="$tmp/prefix"
bin="$prefix/games/facedrop"

# ---- layout
[[ -x "$bin" ]] || fail "no executable $bin"
for f in share/games/facedrop/DefaultConfig.json share/games/facedrop/config/sandbox.json \
         share/games/facedrop/SetDetail/Standard/Set_1.json share/games/facedrop/Sprites/Faces/S01/Blank.png \
         share/applications/facedrop.desktop share/doc/facedrop/copyright share/doc/facedrop/changelog.gz \
         share/man/man6/facedrop.6.gz; do
  [[ -f "$prefix/$f" ]] || fail "not installed: $f"
done
[[ ! -e "$prefix/bin" ]] || fail "something was installed in bin/ instead of games/"
[[ -z "$(find "$prefix/share/games/facedrop" -name '*.md')" ]] || fail "notes for content authors were installed"
for size in 64 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/facedrop.png"
  [[ -f "$icon" ]] || fail "no ${size}px icon"
  # PNG signature, then the IHDR chunk's width and height (big-endian, bytes 16-23).
  [[ "$(od -An -tx1 -N8 "$icon" | tr -d ' \n')" == 89504e470d0a1a0a ]] || fail "$icon is not a PNG"
  dims="$(od -An -tu1 -j16 -N8 "$icon" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}')"
  [[ "$dims" == "${size}x${size}" ]] || fail "$icon is $dims, expected ${size}x${size}"
done
desktop="$prefix/share/applications/facedrop.desktop"
grep -qx 'Exec=facedrop' "$desktop" || fail ".desktop does not start facedrop"
grep -qx 'Icon=facedrop' "$desktop" || fail ".desktop does not name the installed icon"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$desktop" || fail ".desktop is invalid"; fi

# ---- the manual page comes from this binary's --help; the changelog's latest entry is this version
man="$(gzip -dc "$prefix/share/man/man6/facedrop.6.gz")"
grep -q '^\.TH FACEDROP 6 ' <<<"$man" || fail "the manual page is not facedrop(6)"
for option in '\-\-data\-dir' '\-\-script' '\-\-headless' 'facedrop simulate' '\-\-sessions'; do
  grep -qF -- "$option" <<<"$man" || fail "the manual page does not describe $option"
done
[[ "$(gzip -dc "$prefix/share/doc/facedrop/changelog.gz" | head -1)" == "facedrop ($version) "* ]] ||
  fail "the changelog's latest entry is not version $version"
grep -q '^License: ' "$prefix/share/doc/facedrop/copyright" || fail "the copyright file names no licence"

# ---- version: the project's, one line
out="$("$bin" --version)"
[[ "$out" == "facedrop $version" ]] || fail "--version printed '$out', expected 'facedrop $version'"

# ---- a headless run of the installed binary, from an unrelated working directory
mkdir -p "$tmp/cwd" "$tmp/data"
hide=()
if unshare -m --propagation private true 2>/dev/null; then
  # The build tree usually sits inside the source tree; hiding the outer one hides both.
  for d in "$source" "$build"; do
    case "$prefix/" in "$d"/*) continue ;; esac
    if [[ "$d" == "$source" || "$d/" != "$source"/* ]]; then hide+=("$d"); fi
  done
else
  echo "note: no private mount namespace here; the source and build trees stay visible"
fi
# Runs the installed binary with the source and build trees hidden under empty folders when possible.
run_installed() {
  if ((${#hide[@]})); then
    unshare -m --propagation private bash -c \
      'for d in "${@:2:$1}"; do mount -t tmpfs -o ro none "$d" || exit 3; done; shift "$(($1 + 1))"; cd "$TMP_CWD" && exec "$@"' \
      _ "${#hide[@]}" "${hide[@]}" "$@"
  else
    (cd "$tmp/cwd" && exec "$@")
  fi
}
export TMP_CWD="$tmp/cwd"
unset FACEDROP_ASSETS

status=0
run_installed "$bin" --headless --frames 300 --data-dir "$tmp/data" >"$tmp/run.out" 2>"$tmp/run.err" || status=$?
if ((status != 0)); then cat "$tmp/run.out" "$tmp/run.err"; fail "headless run exited $status"; fi
grep -qx "\[I\] assets root: $prefix/share/games/facedrop" "$tmp/run.err" ||
  { cat "$tmp/run.err"; fail "the installed binary did not read the assets below its prefix"; }
grep -q 'headless run ended after 300 frames' "$tmp/run.err" || { cat "$tmp/run.err"; fail "the run did not play 300 frames"; }
if grep -E '^\[(E|C)\]' "$tmp/run.err"; then fail "error lines in a normal run"; fi
[[ -f "$tmp/data/prefs.sqlite3" ]] || fail "no settings store in the data folder"

# ---- missing assets: one clear line, status 2, no fallback to the source tree's copy
expect_missing() {  # description, then the command
  local what="$1"; shift
  local st=0
  "$@" >"$tmp/miss.out" 2>"$tmp/miss.err" || st=$?
  ((st == 2)) || { cat "$tmp/miss.out" "$tmp/miss.err"; fail "$what: exit status $st, expected 2"; }
  [[ "$(wc -l <"$tmp/miss.err")" -eq 1 && ! -s "$tmp/miss.out" ]] || { cat "$tmp/miss.err"; fail "$what: expected one line"; }
  grep -q '^facedrop: assets folder not found: ' "$tmp/miss.err" || { cat "$tmp/miss.err"; fail "$what: unclear message"; }
}
# With the source tree in sight: a broken installation must not quietly run on the checkout's assets.
mv "$prefix/share/games/facedrop" "$tmp/assets-aside"
expect_missing "installed binary without its assets" "$bin" --headless --frames 10 --data-dir "$tmp/data"
mv "$tmp/assets-aside" "$prefix/share/games/facedrop"
expect_missing "FACEDROP_ASSETS naming no folder" \
  env FACEDROP_ASSETS="$tmp/no-such-folder" "$bin" --headless --frames 10 --data-dir "$tmp/data"

echo "installed into $prefix: layout, version $version, headless run and missing-assets error OK${hide:+ (source and build trees hidden)}"
