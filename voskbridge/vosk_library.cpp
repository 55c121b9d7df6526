/*
 * Opens the speech library with dlopen and turns its C functions into methods. Each method binds
 * its symbol on first use through _bound and _symbol, turns loader failures and null answers into
 * VoskError, and converts Qt byte arrays and strings at the boundary. Every lookup reads the
 * handle set by the constructor, which is never closed.
 */
#include "vosk_library.h"

#include <QFile>
#include <dlfcn.h>

namespace {
[[noreturn]] void fail(const QString& message) { throw VoskError(message.toStdString()); }
QString loaderError() {
  // dlerror returns the last recorded error and clears it, or null when none is recorded, hence
  // the fallback text.
  const char* text = dlerror();
  return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown loader error");
}
void requireRecognizer(const VoskRecognizer* recognizer) {
  if (!recognizer) fail(QStringLiteral("No recognizer"));
}
}  // namespace

VoskLibrary::VoskLibrary(const QString& path) {
  // Clearing any earlier error first means a failure reports this dlopen's message, not a stale
  // one.
  dlerror();
  // RTLD_NOW resolves the library's dependencies here, so a missing one fails at construction
  // rather than at a later call.
  _handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!_handle) fail(loaderError());
}

VoskLibrary::~VoskLibrary() {
  // A model or recognizer may still be held somewhere when the library object goes: it stays mapped.
}

void* VoskLibrary::_symbol(const char* name) {
  // Cleared for the same reason as in the constructor, so the message belongs to this lookup.
  dlerror();
  void* symbol = dlsym(_handle, name);
  if (!symbol) fail(loaderError());
  return symbol;
}

// A null model from the library is returned as is; recognizerNew and recognizerNewGrm then refuse
// it.
VoskModel* VoskLibrary::modelNew(const QByteArray& path) { return _bound(_modelNew, "vosk_model_new")(path.constData()); }

VoskRecognizer* VoskLibrary::recognizerNew(VoskModel* model, float sampleRate) {
  if (!model) fail(QStringLiteral("No model"));
  return _bound(_recognizerNew, "vosk_recognizer_new")(model, sampleRate);
}

VoskRecognizer* VoskLibrary::recognizerNewGrm(VoskModel* model, float sampleRate, const QByteArray& grammarJson) {
  if (!model) fail(QStringLiteral("No model"));
  return _bound(_recognizerNewGrm, "vosk_recognizer_new_grm")(model, sampleRate, grammarJson.constData());
}

int VoskLibrary::acceptWaveform(VoskRecognizer* recognizer, const QByteArray& bytes) {
  requireRecognizer(recognizer);
  // One byte longer than the audio and ending in zero; the count passed is the audio's own.
  QByteArray buffer(bytes.size() + 1, '\0');
  std::copy(bytes.cbegin(), bytes.cend(), buffer.begin());
  return _bound(_acceptWaveform, "vosk_recognizer_accept_waveform")(recognizer, buffer.constData(), int(bytes.size()));
}

QString VoskLibrary::_text(voskfn::ResultText& slot, const char* name, VoskRecognizer* recognizer) {
  requireRecognizer(recognizer);
  const char* text = _bound(slot, name)(recognizer);
  if (!text) fail(QStringLiteral("No answer from %1").arg(QLatin1String(name)));
  return QString::fromUtf8(text);  // the library's own text, not released here
}

QString VoskLibrary::result(VoskRecognizer* recognizer) { return _text(_result, "vosk_recognizer_result", recognizer); }
QString VoskLibrary::partialResult(VoskRecognizer* recognizer) {
  return _text(_partialResult, "vosk_recognizer_partial_result", recognizer);
}
QString VoskLibrary::finalResult(VoskRecognizer* recognizer) {
  return _text(_finalResult, "vosk_recognizer_final_result", recognizer);
}
void VoskLibrary::setLogLevel(int level) { _bound(_setLogLevel, "vosk_set_log_level")(level); }

void VoskLibrary::modelFree(VoskModel* model) {
  // Skipping null means the symbol is not even looked up for it.
  if (model) _bound(_modelFree, "vosk_model_free")(model);
}

void VoskLibrary::recognizerFree(VoskRecognizer* recognizer) {
  if (recognizer) _bound(_recognizerFree, "vosk_recognizer_free")(recognizer);
}
