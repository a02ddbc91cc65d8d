#!/usr/bin/env bash
# Writes the manual page facedrop(6) from the game's own --help (and each command's), so that the page
# says what the binary accepts; the sections --help cannot give (files, environment, exit status) follow.
# usage: make-manpage.sh BINARY VERSION OUTPUT.6.gz
set -euo pipefail
binary="$1" version="$2" output="$3"

# One --help text as man(7): the first line is the summary, "Usage:" becomes the synopsis, each option or
# command a tagged paragraph. CLI11 puts the option in a 30-column field and continues long ones below it.
to_man() {
  awk -v title="$1" '
    function esc(s) { gsub(/\\/, "\\e", s); gsub(/-/, "\\-", s); return s }
    function flush() {
      if (item != "") { print ".TP"; print "\\fB" esc(item) "\\fR"; print esc(text) }
      item = ""; text = ""
    }
    NR == 1 { summary = $0; next }
    /^Usage:/ { sub(/^Usage: [^ ]*/, "facedrop"); usage = $0; next }
    /^[A-Z][A-Za-z]*:$/ { flush(); sub(/:$/, ""); print ".SS " (title == "" ? $0 : title " " tolower($0)); next }
    /^  [^ ]/ {
      flush()
      line = substr($0, 3)
      if (match(line, /  +/)) { item = substr(line, 1, RSTART - 1); text = substr(line, RSTART + RLENGTH) }
      else item = line
      next
    }
    /^   +[^ ]/ { sub(/^ +/, ""); text = text (text == "" ? "" : " ") $0; next }
    /^$/ { flush(); next }
    !usage && NR > 1 { summary = summary " " $0 }
    END {
      flush()
      printf "%s\n%s\n", "SUMMARY\t" summary, "USAGE\t" usage > "/dev/stderr"
    }
  '
}

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
"$binary" --help >"$tmp/main.help"
to_man "" <"$tmp/main.help" >"$tmp/main.man" 2>"$tmp/main.meta"
commands=$(awk '/^Subcommands:$/ { on = 1; next } on && /^  [^ ]/ { print $1 } on && /^$/ { on = 0 }' "$tmp/main.help")

{
  echo ".TH FACEDROP 6 \"\" \"facedrop $version\" \"Games\""
  echo ".SH NAME"
  echo "facedrop \\- casual arcade game: assemble cartoon faces from falling parts"
  echo ".SH SYNOPSIS"
  echo ".B facedrop"
  echo "[\\fIOPTIONS\\fR] [\\fICOMMAND\\fR [\\fICOMMAND-OPTIONS\\fR]]"
  echo ".SH DESCRIPTION"
  sed -n 's/^SUMMARY\t//p' "$tmp/main.meta" | sed 's/-/\\-/g'
  echo ".PP"
  echo "Parts of a cartoon face fall one at a time; click (or tap) to stop each one where it belongs. Place at"
  echo "least 60 % of the parts inside their target area and the face is won."
  echo ".SH OPTIONS"
  sed '/^\.SS Options$/d; s/^\.SS Subcommands$/.SH COMMANDS/' "$tmp/main.man"
  for c in $commands; do
    "$binary" "$c" --help >"$tmp/$c.help"
    to_man "$c" <"$tmp/$c.help" >"$tmp/$c.man" 2>"$tmp/$c.meta"
    echo ".SS facedrop $c"
    sed -n 's/^SUMMARY\t//p' "$tmp/$c.meta" | sed 's/-/\\-/g'
    grep -v '^\.SS ' "$tmp/$c.man" | sed 's/^\.TP$/.TP/'
  done
  cat <<'EOF'
.SH FILES
.TP
.I $XDG_DATA_HOME/facedrop\fR, else \fI~/.local/share/facedrop
The data folder (\fB\-\-data\-dir\fR chooses another), created owner\-only: \fIprefs.sqlite3\fR (the settings
and the player's progress), \fIsandbox.sqlite3\fR (what the stand\-in services received) and the daily error
log of development builds. A damaged store is moved aside as \fIprefs.sqlite3.corrupt\-\fR<time>; a store
that cannot be opened (permissions, file handles, a full disk) is left as it is while the game plays from
memory.
.SH ENVIRONMENT
.TP
.B FACEDROP_ASSETS
The assets folder to use instead of the installed one.
.SH EXIT STATUS
0 when the run (or the script's every expectation) held; 1 when a script expectation, a simulated invariant
or a command failed; 2 for a malformed command line or script, missing assets or an unusable data folder.
EOF
} >"$tmp/facedrop.6"
gzip -9n <"$tmp/facedrop.6" >"$output"
