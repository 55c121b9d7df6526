#pragma once
// The table of speech-library functions over an opened library; each is looked up by its C name the
// first time it is called and kept. Every call refuses a null handle: the library would crash on it.
#include <QByteArray>
#include <QString>
#include <stdexcept>
#include "vosk_functions.h"

// The library could not be opened, lacks a function, or refused a request.
class VoskError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The engine reported a failure while processing audio; the recognizer may go on with later audio.
class VoskEngineError : public VoskError {
 public:
  using VoskError::VoskError;
};

class VoskLibrary {
 public:
  // Opens the file with RTLD_LOCAL, so its symbols never mix with the application's; throws VoskError.
  explicit VoskLibrary(const QString& path);
  ~VoskLibrary();
  VoskLibrary(const VoskLibrary&) = delete;
  VoskLibrary& operator=(const VoskLibrary&) = delete;

  VoskModel* modelNew(const QByteArray& path);
  VoskRecognizer* recognizerNew(VoskModel* model, float sampleRate);
  VoskRecognizer* recognizerNewGrm(VoskModel* model, float sampleRate, const QByteArray& grammarJson);
  int acceptWaveform(VoskRecognizer* recognizer, const QByteArray& bytes);
  QString result(VoskRecognizer* recognizer);
  QString partialResult(VoskRecognizer* recognizer);
  QString finalResult(VoskRecognizer* recognizer);
  void setLogLevel(int level);
  // A null handle is ignored.
  void modelFree(VoskModel* model);
  void recognizerFree(VoskRecognizer* recognizer);

 private:
  void* _symbol(const char* name);
  template <typename F>
  F _bound(F& slot, const char* name) {
    if (!slot) slot = reinterpret_cast<F>(_symbol(name));
    return slot;
  }
  QString _text(voskfn::ResultText& slot, const char* name, VoskRecognizer* recognizer);

  void* _handle = nullptr;
  voskfn::ModelNew _modelNew = nullptr;
  voskfn::RecognizerNew _recognizerNew = nullptr;
  voskfn::RecognizerNewGrm _recognizerNewGrm = nullptr;
  voskfn::AcceptWaveform _acceptWaveform = nullptr;
  voskfn::ResultText _result = nullptr;
  voskfn::ResultText _partialResult = nullptr;
  voskfn::ResultText _finalResult = nullptr;
  voskfn::SetLogLevel _setLogLevel = nullptr;
  voskfn::ModelFree _modelFree = nullptr;
  voskfn::RecognizerFree _recognizerFree = nullptr;
};
