#pragma once
// Shared by the fuzz programs: an offscreen GUI application made once before the first input,
// a quiet log (the decoders warn on every bad input, which would slow the fuzzer to a crawl), and
// the check that turns a broken promise into a finding.
#include <QByteArray>
#include <QGuiApplication>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "core/json_util.h"

namespace FuzzSupport {
inline void start() {
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // KESTRIVANE_FUZZ_LOG=1 keeps the log, to see what one input does.
  if (!qEnvironmentVariableIsSet("KESTRIVANE_FUZZ_LOG")) {
    qputenv("QT_LOGGING_RULES", "*=false");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  }
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  (void)app;
}

inline std::string text(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }
inline QByteArray bytes(const uint8_t* data, size_t size) {
  return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The input as JSON, or none when it is no JSON text (no decoder sees it then).
inline std::optional<Json> json(const uint8_t* data, size_t size) {
  try {
    return parseJson(text(data, size));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

[[noreturn]] inline void broken(const char* what, const char* file, int line) {
  std::fprintf(stderr, "\n*** Broken promise at %s:%d: %s\n", file, line, what);
  std::abort();
}
}  // namespace FuzzSupport

#define FUZZ_CHECK(condition) \
  do {                        \
    if (!(condition)) FuzzSupport::broken(#condition, __FILE__, __LINE__); \
  } while (false)

// Each program defines fuzzOne(data, size); this wires it to libFuzzer.
int fuzzOne(const uint8_t* data, size_t size);
#define KESTRIVANE_FUZZ_MAIN()                                                             \
  extern "C" int LLVMFuzzerInitialize(int*, char***) {                                     \
    FuzzSupport::start();                                                                   \
    return 0;                                                                               \
  }                                                                                         \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzzOne(data, size); }
