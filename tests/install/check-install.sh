#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs the build into a temporary prefix and checks what a user finds
# there: the files, a program that runs, a clean manual page and menu entry.
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
fail=0
for f in bin/talverno share/man/man1/talverno.1.gz share/applications/talverno.desktop \
         share/icons/hicolor/scalable/apps/talverno.svg share/icons/hicolor/48x48/apps/talverno.png \
         share/doc/talverno/README.md share/doc/talverno/LICENSE share/doc/talverno/copyright \
         share/bash-completion/completions/talverno share/locale/en/LC_MESSAGES/talverno.mo; do
  [ -f "$prefix/$f" ] || { echo "missing: $f"; fail=1; }
done
# Every picture the installed README links to is installed beside it.
for png in $(grep -o 'docs/[A-Za-z0-9_-]*\.png' "$prefix/share/doc/talverno/README.md" | sort -u); do
  [ -f "$prefix/share/doc/talverno/$png" ] || { echo "the README links to $png, which is not installed"; fail=1; }
done
"$prefix/bin/talverno" --version | grep -q '^talverno ' || { echo "--version does not name the program"; fail=1; }
"$prefix/bin/talverno" --version | grep -q 'GPL-2.0-or-later' || { echo "--version does not name the licence"; fail=1; }
warnings=$(gzip -dc "$prefix/share/man/man1/talverno.1.gz" | groff -man -ww -z 2>&1)
[ -z "$warnings" ] || { echo "manual page: $warnings"; fail=1; }
if command -v desktop-file-validate >/dev/null; then
  # Hints are advice, errors and warnings are not.
  out=$(desktop-file-validate "$prefix/share/applications/talverno.desktop" 2>&1 | grep -v ' hint: ' || true)
  [ -z "$out" ] || { echo "desktop entry: $out"; fail=1; }
else
  echo "desktop-file-validate is missing: run make deps"; fail=1
fi
bash -n "$prefix/share/bash-completion/completions/talverno" || fail=1
# What the completion offers, as bash asks it: after --port= the grbl port
# among the others, and --latency-test= among the options.
complete_words() {  # the line as typed, then its words as bash splits them
  bash -c '. /usr/share/bash-completion/bash_completion; . "$1"; COMP_LINE=$2; shift 2
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_POINT=${#COMP_LINE}
    _talverno talverno 2>/dev/null; printf "%s\n" "${COMPREPLY[@]}"' sh "$prefix/share/bash-completion/completions/talverno" "$@"
}
if [ -f /usr/share/bash-completion/bash_completion ]; then
  complete_words 'talverno --port=' talverno --port = "" | grep -qx 'grbl:' ||
    { echo "completion: --port= offers no grbl:"; fail=1; }
  complete_words 'talverno --port=g' talverno --port = g | grep -qx 'grbl:' ||
    { echo "completion: --port=g is not grbl:"; fail=1; }
  complete_words 'talverno --lat' talverno --lat | grep -qx -- '--latency-test=' ||
    { echo "completion: no --latency-test="; fail=1; }
else
  echo "bash-completion is missing: run make deps"; fail=1
fi
# The installed program finds its English catalogue.
mkdir "$prefix/snaps"
printf '<snap start> <F10> x' > "$prefix/keys"
TALVERNO_HOME="$prefix/home" "$prefix/bin/talverno" --lang=en --port=sim --keys="$prefix/keys" \
  --snap-dir="$prefix/snaps" >/dev/null 2>&1 || { echo "the installed program did not run in English"; fail=1; }
grep -q 'Configure the system (Y / N)' "$prefix/snaps/start.txt" 2>/dev/null ||
  { echo "the installed program's start screen is not in English"; fail=1; }
exit $fail
