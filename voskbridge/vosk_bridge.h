#pragma once
// The speech-engine binding: loads speech models from folders and makes 16 kHz recognizers over
// them, free or restricted to a word grammar. One bridge per process over the speech library that
// lies beside the bridge's own file, where it is installed; a build run in place takes its build
// tree's copy. Calls are synchronous: callers that must stay responsive run them on a thread of
// their own, one recognizer on one thread at a time. The engine frees a model or a recognizer when
// its last holder lets go of it (a recognizer holds its model).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include "vosk_library.h"

class VoskBridgeModel {
 public:
  VoskBridgeModel(QString path, VoskModel* handle, VoskLibrary* library);
  ~VoskBridgeModel();
  VoskBridgeModel(const VoskBridgeModel&) = delete;
  VoskBridgeModel& operator=(const VoskBridgeModel&) = delete;

  const QString path;
  VoskModel* const handle;  // never null
  QString toString() const;

 private:
  VoskLibrary* _library;
};

class VoskBridgeRecognizer {
 public:
  static constexpr int sampleRate = 16000;
  VoskBridgeRecognizer(std::shared_ptr<const VoskBridgeModel> model, VoskRecognizer* handle, VoskLibrary* library);
  ~VoskBridgeRecognizer();
  VoskBridgeRecognizer(const VoskBridgeRecognizer&) = delete;
  VoskBridgeRecognizer& operator=(const VoskBridgeRecognizer&) = delete;

  int id() const { return -1; }  // only plug-in recognizers have numbers
  const VoskBridgeModel& model() const { return *_model; }
  // True when the bytes completed an utterance and getResult holds it. An engine failure throws
  // VoskEngineError.
  bool acceptWaveformBytes(const QByteArray& pcm);
  QString getResult();         // {"text": ...}
  QString getPartialResult();  // {"partial": ...}
  QString getFinalResult();    // {"text": ...} of everything since the last utterance
  QString toString() const;

 private:
  std::shared_ptr<const VoskBridgeModel> _model;
  VoskRecognizer* _handle;
  VoskLibrary* _library;
};

class VoskBridge {
 public:
  // The engine prints a line when the line's own level is at most the one set (information 0,
  // warnings -1, errors -2): at -1 its errors, with the full paths they name, still reach the
  // console. Its failures reach the application as missing handles, which it reports itself.
  static constexpr int quietLogLevel = -3;

  // The process's bridge, made on first access (the library opened, its logging silenced before
  // anything is loaded). Throws VoskError, or "Platform <system> is not supported" where the build
  // has no library; the next access tries again.
  static VoskBridge& instance();
  // Where the speech library is opened from: beside the bridge's own file, or the build tree's
  // copy while the bridge itself runs from that tree; empty when the build has no library.
  static QString libraryPath();
  // Tests point the next access at another library file (the stand-in engine); an empty path is a
  // build without library, none the build's own. The bridge made so far stays alive but is no longer handed out.
  static void setLibraryPathForTesting(const std::optional<QString>& path);
  static QString platformName();

  explicit VoskBridge(const QString& libraryFile);

  // Throws VoskError("Failed to load model") when the engine gives no model.
  std::shared_ptr<const VoskBridgeModel> createModel(const QString& path);
  // With a grammar the recognizer only hears those words (an empty list is passed as "[]").
  std::unique_ptr<VoskBridgeRecognizer> createRecognizer(std::shared_ptr<const VoskBridgeModel> model,
                                                         const std::optional<QStringList>& grammar = std::nullopt);
  // The grammar as the engine receives it: a JSON array of strings.
  static QByteArray grammarJson(const QStringList& words);

 private:
  VoskLibrary _library;
};
