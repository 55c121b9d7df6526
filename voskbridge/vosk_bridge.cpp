#include "vosk_bridge.h"

#include <QMutex>
#include <QMutexLocker>
#include <vector>

#ifndef VOSKBRIDGE_LIBRARY_PATH
#define VOSKBRIDGE_LIBRARY_PATH ""
#endif

namespace {
QMutex& instanceMutex() {
  static QMutex mutex;
  return mutex;
}
std::unique_ptr<VoskBridge>& instanceSlot() {
  static std::unique_ptr<VoskBridge> bridge;
  return bridge;
}
std::optional<QString>& testLibraryPath() {
  static std::optional<QString> path;
  return path;
}
QString pointerText(const void* p) { return QStringLiteral("0x") + QString::number(quintptr(p), 16); }

void appendJsonString(QByteArray& out, const QString& word) {
  out += '"';
  for (const char c : word.toUtf8()) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      out += "\\u00";
      out += QByteArray::number(u, 16).rightJustified(2, '0');
    } else {
      out += c;
    }
  }
  out += '"';
}
}  // namespace

QString VoskBridgeModel::toString() const {
  return QStringLiteral("Model[path=%1, pointer=%2]").arg(path, pointerText(handle));
}

VoskBridgeRecognizer::VoskBridgeRecognizer(std::shared_ptr<const VoskBridgeModel> model, VoskRecognizer* handle,
                                           VoskLibrary* library)
    : _model(std::move(model)), _handle(handle), _library(library) {}

bool VoskBridgeRecognizer::acceptWaveformBytes(const QByteArray& pcm) {
  const int answer = _library->acceptWaveform(_handle, pcm);
  if (answer < 0) throw VoskEngineError("The speech engine failed to process the audio");
  return answer == 1;
}

QString VoskBridgeRecognizer::getResult() { return _library->result(_handle); }
QString VoskBridgeRecognizer::getPartialResult() { return _library->partialResult(_handle); }
QString VoskBridgeRecognizer::getFinalResult() { return _library->finalResult(_handle); }

QString VoskBridgeRecognizer::toString() const {
  return QStringLiteral("Recognizer[id=%1, model=%2, sampleRate=%3]").arg(id()).arg(_model->toString()).arg(sampleRate);
}

QString VoskBridge::platformName() {
#if defined(Q_OS_ANDROID)
  return QStringLiteral("android");
#elif defined(Q_OS_IOS)
  return QStringLiteral("ios");
#elif defined(Q_OS_MACOS)
  return QStringLiteral("macos");
#elif defined(Q_OS_WIN)
  return QStringLiteral("windows");
#elif defined(Q_OS_LINUX)
  return QStringLiteral("linux");
#else
  return QStringLiteral("unknown");
#endif
}

QString VoskBridge::libraryPath() {
  const std::optional<QString>& forTest = testLibraryPath();
  return forTest ? *forTest : QString::fromUtf8(VOSKBRIDGE_LIBRARY_PATH);
}

void VoskBridge::setLibraryPathForTesting(const std::optional<QString>& path) {
  QMutexLocker lock(&instanceMutex());
  testLibraryPath() = path;
  // Models and recognizers made through the old bridge may still be in use: it is kept, not freed.
  static std::vector<std::unique_ptr<VoskBridge>> retired;
  if (instanceSlot()) retired.push_back(std::move(instanceSlot()));
}

VoskBridge& VoskBridge::instance() {
  QMutexLocker lock(&instanceMutex());
  std::unique_ptr<VoskBridge>& slot = instanceSlot();
  if (!slot) {
    const QString path = libraryPath();
    if (path.isEmpty())
      throw VoskError(QStringLiteral("Platform %1 is not supported").arg(platformName()).toStdString());
    slot = std::make_unique<VoskBridge>(path);
  }
  return *slot;
}

VoskBridge::VoskBridge(const QString& libraryFile) : _library(libraryFile) {
  _library.setLogLevel(-1);  // the engine's own logging would flood the console and the log
}

std::shared_ptr<const VoskBridgeModel> VoskBridge::createModel(const QString& path) {
  VoskModel* handle = _library.modelNew(path.toUtf8());
  if (!handle) throw VoskError("Failed to load model");
  return std::make_shared<const VoskBridgeModel>(VoskBridgeModel{path, handle});
}

std::unique_ptr<VoskBridgeRecognizer> VoskBridge::createRecognizer(std::shared_ptr<const VoskBridgeModel> model,
                                                                   const std::optional<QStringList>& grammar) {
  if (!model || !model->handle) throw VoskError("No model");
  const float rate = float(VoskBridgeRecognizer::sampleRate);
  VoskRecognizer* handle = grammar ? _library.recognizerNewGrm(model->handle, rate, grammarJson(*grammar))
                                   : _library.recognizerNew(model->handle, rate);
  if (!handle) throw VoskError("Failed to create recognizer");
  return std::make_unique<VoskBridgeRecognizer>(std::move(model), handle, &_library);
}

QByteArray VoskBridge::grammarJson(const QStringList& words) {
  QByteArray out = "[";
  for (qsizetype i = 0; i < words.size(); ++i) {
    if (i) out += ',';
    appendJsonString(out, words[i]);
  }
  out += ']';
  return out;
}
