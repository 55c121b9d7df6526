#pragma once
// Shared by the speech tests: a started SpeechRecognizerService over the stand-in engine in a
// temporary documents folder, a recorder the test speaks into, and what the engine was asked.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include "core/service_registry.h"
#include "globals/controllers/app_logger.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "services/speech_recognizer/audio_recorder.h"
#include "services/speech_recognizer_service.h"
#include "support/test_support.h"
#include "vosk_bridge.h"

namespace SpeechTest {

inline QString standIn() { return qEnvironmentVariable("KESTRIVANE_VOSK_STANDIN"); }

// The stand-in engine's account of what it was asked (JSON).
inline Json standInReport() {
  void* handle = dlopen(standIn().toUtf8().constData(), RTLD_NOW | RTLD_NOLOAD);
  auto report = reinterpret_cast<const char* (*)()>(handle ? dlsym(handle, "vosk_standin_report") : nullptr);
  return report ? parseJson(std::string(report())) : Json();
}

// A microphone the test speaks into: each chunk is a command of the stand-in engine.
class FakeRecorder : public AudioRecorder {
 public:
  bool permission = true, pcm16 = true, device = true, refuseStart = false;
  bool hasPermission() override { return permission; }
  bool supportsPcm16() const override { return pcm16; }
  bool hasInputDevice() const override { return device; }
  void start() override {
    if (refuseStart) {
      Q_EMIT failed(QStringLiteral("The microphone could not be opened"));
      return;
    }
    _set(State::recording);
  }
  void stop() override { _set(State::stopped); }
  State state() const override { return _state; }
  void say(const QByteArray& chunk) { Q_EMIT this->chunk(chunk); }
  void endStream() {
    _set(State::stopped);
    Q_EMIT failed(QStringLiteral("The microphone stopped"));
  }

 private:
  void _set(State s) {
    if (_state == s) return;
    _state = s;
    Q_EMIT stateChanged(s);
  }
  State _state = State::stopped;
};

class ServiceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(standIn().isEmpty());
    VoskBridge::setLibraryPathForTesting(standIn());
    qputenv("HOME", home.path().toUtf8());
    ServiceRegistry::instance().clear();
    GlobalController::resetStaticForTesting();
    AppProfile::Inputs in;
    in.profileSetting = QStringLiteral("voice");
    GlobalController::setAppProfile(std::make_unique<AppProfile>(AppProfile::build(in, {})));
    auto output = std::make_unique<LoggerOutput>(home.filePath(QStringLiteral("test.log")));
    output->initialize();
    GlobalController::setLoggerOutput(std::move(output));
    GlobalController::setAppLogger(std::make_unique<AppLogger>(LoggerFilter{}, LoggerPrinter{}, GlobalController::loggerOutput()));
    global = ServiceRegistry::instance().put(std::make_unique<GlobalController>());
    service = std::make_unique<SpeechRecognizerService>(GlobalController::appLogger());
    auto fake = std::make_unique<FakeRecorder>();
    recorder = fake.get();
    service->setRecorder(std::move(fake));
    service->setLoopStartDelay(0);
  }
  void TearDown() override {
    service.reset();
    ServiceRegistry::instance().clear();
    GlobalController::resetStaticForTesting();
  }

  void initialize() { QCoro::waitFor(service->initialize()); }

  // A language folder the stand-in engine accepts, with a test recording and its text.
  QString makeLanguage(const QString& modelId, const QByteArray& heard = "hello world",
                       const QByteArray& expected = "hello world") {
    const QDir folder(QDir(service->basePath()).filePath(modelId));
    folder.mkpath(QStringLiteral("model"));
    folder.mkpath(QStringLiteral("test"));
    TestSupport::writeFile(folder.filePath(QStringLiteral("model/standin-model")), "");
    TestSupport::writeFile(folder.filePath(QStringLiteral("test/check.pcm")), "final:" + heard);
    TestSupport::writeFile(folder.filePath(QStringLiteral("test/check.txt")), expected);
    return folder.filePath(QStringLiteral("model"));
  }

  QString loadedModel(const QString& modelId = QStringLiteral("SRSModel-en-1.0")) {
    const QString path = makeLanguage(modelId);
    QCoro::waitFor(service->createModel(path, modelId.section(QLatin1Char('-'), 1, 1)));
    return path;
  }

  // The "[SRS] " entries of the log as "<level> <message>", in order.
  QStringList srsLog() const {
    static const QRegularExpression entry(QStringLiteral("^(\\[[A-Z]+\\]) \\S+ - (\\[SRS\\] .*)$"));
    QStringList lines;
    for (const QString& line : QString::fromUtf8(TestSupport::readFile(GlobalController::loggerOutput()->path())).split('\n')) {
      const QRegularExpressionMatch m = entry.match(line);
      if (m.hasMatch()) lines << m.captured(1) + QLatin1Char(' ') + m.captured(2);
    }
    return lines;
  }

  QTemporaryDir home;
  GlobalController* global = nullptr;
  std::unique_ptr<SpeechRecognizerService> service;
  FakeRecorder* recorder = nullptr;
};

}  // namespace SpeechTest
