# Shared by scripts/run, scripts/test, scripts/sanitize and scripts/fuzz.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
# The main profile once more, with clang's AddressSanitizer and UndefinedBehaviorSanitizer and the
# fuzzer's coverage: its tests and the fuzz programs share one build of the library.
sanitize_build="$root/build/sanitize"
# llvm-14 brings the symbolizer: without it the stacks name no function and the leak suppressions,
# which match function names, match nothing.
sanitize_packages=(clang-14 libfuzzer-14-dev llvm-14)
# The word processor our RTF and DOCX exports are checked against (its text filters only).
office_packages=(libreoffice-writer-nogui)

configure() {
  local extra=()
  [ -f "$build/CMakeCache.txt" ] || extra+=(-G Ninja)
  cmake -S "$root" -B "$build" "${extra[@]}" -DKESTRIVANE_PROFILES="main;remote;voice" "$@"
}

configure_sanitized() {
  local extra=()
  [ -f "$sanitize_build/CMakeCache.txt" ] || extra+=(-G Ninja)
  # UndefinedBehaviorSanitizer stops at the first finding, as AddressSanitizer does. Its check of
  # calls through function pointers is left out: clang 14 cannot emit it beside the fuzzer's
  # counters in coroutines ("Cannot represent a difference across sections").
  local flags="-fsanitize=address,undefined -fno-sanitize=function -fsanitize=fuzzer-no-link"
  flags+=" -fno-sanitize-recover=all -fno-omit-frame-pointer"
  flags+=" -fsanitize-ignorelist=$root/tests/support/sanitizer_ignore.txt"
  cmake -S "$root" -B "$sanitize_build" "${extra[@]}" \
    -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
    -DKESTRIVANE_PROFILES=main -DKESTRIVANE_BUILD_BENCH=OFF -DKESTRIVANE_BUILD_FUZZ=ON "$@"
}

# How the sanitizers report: a finding fails the program, with a stack that names the lines.
use_sanitizer_options() {
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:check_initialization_order=1}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
  export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/support/leak_suppressions.txt:print_suppressions=0}"
  local symbolizer=/usr/lib/llvm-14/bin/llvm-symbolizer
  if [ -x "$symbolizer" ]; then
    export ASAN_SYMBOLIZER_PATH="${ASAN_SYMBOLIZER_PATH:-$symbolizer}"
    export UBSAN_SYMBOLIZER_PATH="${UBSAN_SYMBOLIZER_PATH:-$symbolizer}"
  fi
}

jobs() { nproc 2>/dev/null || echo 2; }
