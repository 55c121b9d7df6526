#pragma once
// The speech-engine binding: loads speech models from folders and makes 16 kHz recognizers over
// them, free or restricted to a word grammar. One bridge per process over the speech library found
// at the place fixed when the application was built. Calls are synchronous: callers that must stay
// responsive run them on a thread of their own, one recognizer on one thread at a time.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include "vosk_library.h"

// A loaded speech model; the engine's model lives until the process ends.
struct VoskBridgeModel {
  QString path;
  VoskModel* handle = nullptr;  // never null
  QString toString() const;
};

class VoskBridgeRecognizer {
 public:
  static constexpr int sampleRate = 16000;
  VoskBridgeRecognizer(std::shared_ptr<const VoskBridgeModel> model, VoskRecognizer* handle, VoskLibrary* library);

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
  // The process's bridge, made on first access (the library opened, its logging silenced). Throws
  // VoskError, or "Platform <system> is not supported" where the build has no library; the next
  // access tries again.
  static VoskBridge& instance();
  // Where this build looks for the speech library; empty when it has none.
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
