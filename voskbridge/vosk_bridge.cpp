#include "vosk_bridge.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <dlfcn.h>
#include <vector>

#ifndef VOSKBRIDGE_LIBRARY_PATH
#define VOSKBRIDGE_LIBRARY_PATH ""
#endif
#ifndef VOSKBRIDGE_BUILD_DIR
#define VOSKBRIDGE_BUILD_DIR ""
#endif

namespace {
QMutex& instanceMutex() {
  static QMutex mutex;
  return mutex;
}
// Bridges are never deleted: models and recognizers made through one call into it until they go,
// which for a cached model may be during the process's own clean-up.
VoskBridge*& instanceSlot() {
  static VoskBridge* bridge = nullptr;
  return bridge;
}
std::optional<QString>& testLibraryPath() {
  static std::optional<QString> path;
  return path;
}
QString pointerText(const void* p) { return QStringLiteral("0x") + QString::number(quintptr(p), 16); }

// The folder of the file this code was loaded from: the bridge's library, as installed or built.
QString bridgeFolder() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&bridgeFolder), &info) || !info.dli_fname) return {};
  return QFileInfo(QFile::decodeName(info.dli_fname)).canonicalPath();
}

bool isInside(const QString& path, const QString& folder) {
  const QString root = QFileInfo(folder).canonicalFilePath();
  return !root.isEmpty() && (path == root || path.startsWith(root + QLatin1Char('/')));
}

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

VoskBridgeModel::VoskBridgeModel(QString path, VoskModel* handle, VoskLibrary* library)
    : path(std::move(path)), handle(handle), _library(library) {}

VoskBridgeModel::~VoskBridgeModel() {
  try {
    _library->modelFree(handle);
  } catch (const VoskError&) {
    // A library without the function keeps the model, as it would have without this call.
  }
}

QString VoskBridgeModel::toString() const {
  return QStringLiteral("Model[path=%1, pointer=%2]").arg(path, pointerText(handle));
}

VoskBridgeRecognizer::VoskBridgeRecognizer(std::shared_ptr<const VoskBridgeModel> model, VoskRecognizer* handle,
                                           VoskLibrary* library)
    : _model(std::move(model)), _handle(handle), _library(library) {}

VoskBridgeRecognizer::~VoskBridgeRecognizer() {
  try {
    _library->recognizerFree(_handle);
  } catch (const VoskError&) {
  }
}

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
  if (forTest) return *forTest;
  const QString buildCopy = QString::fromUtf8(VOSKBRIDGE_LIBRARY_PATH);
  if (buildCopy.isEmpty()) return {};
  const QString folder = bridgeFolder();
  const QString beside = QDir(folder).filePath(QFileInfo(buildCopy).fileName());
  if (QFileInfo::exists(beside)) return beside;
  // Only a bridge that runs from its build tree reaches into it: an installed copy never depends on it.
  if (isInside(folder, QString::fromUtf8(VOSKBRIDGE_BUILD_DIR)) && QFileInfo::exists(buildCopy)) return buildCopy;
  return beside;  // missing: the loader's error names the place it belongs
}

void VoskBridge::setLibraryPathForTesting(const std::optional<QString>& path) {
  QMutexLocker lock(&instanceMutex());
  testLibraryPath() = path;
  // Models and recognizers made through the old bridge may still be in use: it is kept, not freed.
  static auto* retired = new std::vector<VoskBridge*>;
  if (instanceSlot()) retired->push_back(instanceSlot());
  instanceSlot() = nullptr;
}

VoskBridge& VoskBridge::instance() {
  QMutexLocker lock(&instanceMutex());
  VoskBridge*& slot = instanceSlot();
  if (!slot) {
    const QString path = libraryPath();
    if (path.isEmpty())
      throw VoskError(QStringLiteral("Platform %1 is not supported").arg(platformName()).toStdString());
    slot = new VoskBridge(path);
  }
  return *slot;
}

VoskBridge::VoskBridge(const QString& libraryFile) : _library(libraryFile) {
  // Before anything is loaded: every model load goes through this bridge.
  _library.setLogLevel(quietLogLevel);
}

std::shared_ptr<const VoskBridgeModel> VoskBridge::createModel(const QString& path) {
  VoskModel* handle = _library.modelNew(path.toUtf8());
  if (!handle) throw VoskError("Failed to load model");
  return std::make_shared<const VoskBridgeModel>(path, handle, &_library);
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
