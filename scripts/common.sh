# Shared by scripts/run and scripts/test.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"

configure() {
  local extra=()
  [ -f "$build/CMakeCache.txt" ] || extra+=(-G Ninja)
  cmake -S "$root" -B "$build" "${extra[@]}" -DKESTRIVANE_PROFILES="main;remote;voice" "$@"
}
jobs() { nproc 2>/dev/null || echo 2; }
