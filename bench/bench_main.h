#pragma once
// The main of every benchmark that needs Qt's GUI classes (text layout, painting): an offscreen
// application around Google Benchmark's own run; QGuiApplication, or QApplication for widgets.
#include <QGuiApplication>
#include <benchmark/benchmark.h>

#define KESTRIVANE_BENCHMARK_MAIN_WITH(Application)                                           \
  int main(int argc, char** argv) {                                                           \
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen"); \
    Application app(argc, argv);                                                              \
    benchmark::Initialize(&argc, argv);                                                       \
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;                         \
    benchmark::RunSpecifiedBenchmarks();                                                      \
    benchmark::Shutdown();                                                                    \
    return 0;                                                                                 \
  }

#define KESTRIVANE_BENCHMARK_MAIN() KESTRIVANE_BENCHMARK_MAIN_WITH(QGuiApplication)
