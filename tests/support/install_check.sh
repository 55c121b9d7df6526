#!/usr/bin/env bash
# Installs the build into a throw-away staging folder (DESTDIR, as a package is made) and checks that
# a Linux desktop finds every profile there: the command on the search path, its libraries, its desktop
# entry and icon; then starts each installed program, far from the build tree.
set -uo pipefail
build="$1"; startup_check="$2"; shift 2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
prefix=/opt/kestrivane-check
fail() { echo "install: $*"; exit 1; }

DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" --strip >/dev/null || fail "cmake --install failed"
root="$stage$prefix"
for pair in "$@"; do
  id="${pair%%:*}"; profile="${pair#*:}"
  entry="$root/share/applications/$id.desktop"
  [ -f "$entry" ] || fail "no desktop entry $entry"
  for line in "[Desktop Entry]" "Type=Application" "Exec=\"$prefix/bin/$id\"" "Icon=$id" "Terminal=false"; do
    grep -qxF "$line" "$entry" || { cat "$entry"; fail "$id.desktop lacks: $line"; }
  done
  grep -qE '^Name=Kestrivane' "$entry" || fail "$id.desktop has no name"
  grep -qE '^Categories=.*AudioVideo;' "$entry" || fail "$id.desktop is in no menu category"
  file "$root/share/icons/hicolor/512x512/apps/$id.png" 2>/dev/null | grep -q "PNG image data, 512 x 512" \
    || [ -s "$root/share/icons/hicolor/512x512/apps/$id.png" ] || fail "no icon for $id"
  [ -x "$root/bin/$id" ] || fail "no command $prefix/bin/$id"
  # The command is a link; the program finds its libraries beside where the link leads.
  program=$(readlink -f "$root/bin/$id")
  [ "${program#"$root/lib/"}" != "$program" ] || fail "$prefix/bin/$id leads outside the installed tree: $program"
  missing=$(ldd "$program" | grep "not found") && fail "$id cannot find: $missing"
  ldd "$program" | grep -q "$root/lib/.*/libApp.so" || fail "$id does not load the library installed beside it"
  "$startup_check" "$root/bin/$id" "$profile" || fail "the installed $id does not start"
done
echo "install: ${*%%:*} ok"
