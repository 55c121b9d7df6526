#!/usr/bin/env bash
# Installs the build into a throw-away staging folder (DESTDIR, as a package is made) and checks that
# a Linux desktop finds every profile there: the command on the search path, its libraries, its desktop
# entry and its icon at the usual sizes, the microphone's module, and in the voice edition alone the
# speech library beside them as pinned; then starts each installed program, far from the build tree,
# and checks that the voice edition opened the speech library installed with it. Without that copy
# the program must not reach back into the build tree for one.
set -uo pipefail
build="$1"; startup_check="$2"; shift 2
# The speech library the build opens, which the installed tree must hold as it stands (cmake --install
# checks the one scripts/vosk fetches against its pin).
vosk_library=$(sed -n 's/^KESTRIVANE_VOSK_LIBRARY:[A-Z]*=//p' "$build/CMakeCache.txt")
vosk_sha256=""
[ -n "$vosk_library" ] && [ -f "$vosk_library" ] && vosk_sha256=$(sha256sum "$vosk_library" | cut -d' ' -f1)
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
  for size in 16 24 32 48 64 128 256 512; do
    icon="$root/share/icons/hicolor/${size}x${size}/apps/$id.png"
    [ "$(head -c 8 "$icon" 2>/dev/null | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "no PNG icon for $id at $size"
    # The PNG header's width and height, big-endian at bytes 16 and 20.
    [ "$(od -An -tu1 -j16 -N8 "$icon" | tr -s ' ' | sed 's/^ //')" = "0 0 $((size / 256)) $((size % 256)) 0 0 $((size / 256)) $((size % 256))" ] \
      || fail "the $size icon of $id is not ${size}x${size}"
  done
  [ -x "$root/bin/$id" ] || fail "no command $prefix/bin/$id"
  # The command is a link; the program finds its libraries beside where the link leads.
  program=$(readlink -f "$root/bin/$id")
  [ "${program#"$root/lib/"}" != "$program" ] || fail "$prefix/bin/$id leads outside the installed tree: $program"
  libraries=$(ldd "$program")
  missing=$(grep "not found" <<<"$libraries") && fail "$id cannot find: $missing"
  grep -q "$root/lib/$id/libApp.so" <<<"$libraries" || fail "$id does not load the library installed beside it"
  # The microphone's and the network's modules, opened from beside the library on first use, with
  # their own libraries.
  for module in microphone network; do
    file="$root/lib/$id/libkestrivane-$module.so"
    [ -f "$file" ] || fail "$id: no $module module at $file"
    missing=$(ldd "$file" | grep "not found") && fail "the $module module of $id cannot find: $missing"
  done
  speech="$root/lib/$id/libvosk.so"
  if [ "$profile" != voice ]; then
    [ ! -e "$speech" ] || fail "$id carries the speech library, which only the voice edition uses"
    "$startup_check" "$root/bin/$id" "$profile" || fail "the installed $id does not start"
  elif [ -n "$vosk_sha256" ]; then
    [ "$(sha256sum "$speech" 2>/dev/null | cut -d' ' -f1)" = "$vosk_sha256" ] || fail "$id: no speech library at $speech"
    "$startup_check" "$root/bin/$id" "$profile" "[SRS] Speech engine ready: $(readlink -f "$speech")" \
      || fail "the installed $id does not start with its speech library"
    voice_id="$id"
  else
    "$startup_check" "$root/bin/$id" "$profile" || fail "the installed $id does not start"
  fi
done
# The document type, once for all editions; the desktop's database builds from it.
package="$root/share/mime/packages/kestrivane.xml"
[ -f "$package" ] || fail "no document type description $package"
if command -v update-mime-database >/dev/null; then
  update-mime-database "$root/share/mime" || fail "update-mime-database refuses $package"
  grep -qxF 'application/kvnd:*.kvnd' "$root/share/mime/globs" || fail "the database has no application/kvnd for *.kvnd"
fi
if [ -n "${voice_id:-}" ]; then
  speech="$root/lib/$voice_id/libvosk.so"
  rm -f "$speech"
  "$startup_check" "$root/bin/$voice_id" voice "[SRS] Voice scroll is unavailable: $(readlink -f "$root/lib/$voice_id")/libvosk.so" \
    || fail "without its speech library the installed $voice_id still found one"
fi
echo "install: ${*%%:*} ok"
