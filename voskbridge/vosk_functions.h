#pragma once
// The C interface of the speech library, as far as this application calls it: two opaque handle
// types and the ten functions, looked up by name at run time.

extern "C" {
struct VoskModel;
struct VoskRecognizer;
}

namespace voskfn {
using ModelNew = VoskModel* (*)(const char* modelPath);
using RecognizerNew = VoskRecognizer* (*)(VoskModel* model, float sampleRate);
using RecognizerNewGrm = VoskRecognizer* (*)(VoskModel* model, float sampleRate, const char* grammarJson);
using AcceptWaveform = int (*)(VoskRecognizer* recognizer, const char* data, int length);
using ResultText = const char* (*)(VoskRecognizer* recognizer);
using SetLogLevel = void (*)(int level);
using ModelFree = void (*)(VoskModel* model);
using RecognizerFree = void (*)(VoskRecognizer* recognizer);
}  // namespace voskfn
