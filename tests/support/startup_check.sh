#!/usr/bin/env bash
# Starts one profile's executable on a virtual display with a fresh home folder, then checks
# the window title and the log file it wrote in the documents folder; a third argument is a text
# the log must hold as well.
set -u
exe="$1"; profile="$2"; expected="${3:-}"
case "$profile" in
  remote) title="Kestrivane Remote"; log=".kestrivaneremote.log" ;;
  voice)  title="Kestrivane Voice";  log=".kestrivanevoice.log" ;;
  *)      title="Kestrivane";        log=".kestrivane.log" ;;
esac
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DOCUMENTS_DIR="$home/Documents" XDG_CONFIG_HOME="$home/.config"
mkdir -p "$home/Documents"

# One start on a display of its own. xvfb-run -a picks the display by its lock file, so a server
# that another program starts at the same moment can take it first: a program that then finds no
# display has not started at all, and is started once more on another.
start_on_virtual_display() {
  xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    "$0" >"$HOME/stdout.txt" 2>&1 & pid=$!
    for i in $(seq 1 400); do
      if xwininfo -root -tree 2>/dev/null | grep -q "\"$1\": "; then found=1; break; fi
      kill -0 $pid 2>/dev/null || break  # it ended without a window
      sleep 0.1
    done
    # A text the log must hold may come after the window: the start-up goes on behind it.
    if [ -n "$2" ]; then
      for i in $(seq 1 300); do grep -qF -- "$2" "$HOME/Documents/$3" 2>/dev/null && break; sleep 0.1; done
    fi
    kill $pid 2>/dev/null; wait $pid 2>/dev/null
    [ "${found:-0}" = 1 ] || { echo "no window titled \"$1\""; xwininfo -root -tree; cat "$HOME/stdout.txt"; exit 1; }
  ' "$exe" "$title" "$expected" "$log"
}

if command -v xvfb-run >/dev/null && command -v xwininfo >/dev/null; then
  if ! start_on_virtual_display; then
    grep -q "could not connect to display" "$home/stdout.txt" 2>/dev/null || exit 1
    echo "no display for the first start; starting again"
    start_on_virtual_display || exit 1
  fi
else
  QT_QPA_PLATFORM=offscreen timeout 8 "$exe" >/dev/null 2>&1
fi

file="$home/Documents/$log"
[ -f "$file" ] || { echo "no log file $file"; ls -la "$home/Documents"; exit 1; }
grep -qE '^\[D\] [0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}([0-9]{3})? - \[CONTROL-START\] AppLogger Initialized$' "$file" \
  || { echo "log line missing or malformed:"; cat "$file"; exit 1; }
if [ -n "$expected" ]; then
  grep -qF -- "$expected" "$file" || { echo "the log lacks: $expected"; cat "$file"; exit 1; }
fi
echo "$profile: window \"$title\" and $log ok"
