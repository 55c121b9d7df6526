/*
 * Gives the speech tests a ServiceFixture that points HOME at a temporary folder, rebuilds the
 * registry, profile, logger and global controller from scratch, and builds a
 * SpeechRecognizerService over the engine library named by KESTRIVANE_VOSK_STANDIN, with a
 * FakeRecorder the service owns. Helpers build language folders on disk, or ZIP archives with the
 * same layout (model/, test/check.pcm, test/check.txt). They also read back the service's "[SRS]"
 * log lines and ask the loaded engine library for its JSON report. SetUp must run before any
 * helper, since each one reaches the service or logger it builds. TearDown drops the service
 * before the registry and statics it was built on.
 */
#pragma once
// Shared by the speech tests: a started SpeechRecognizerService over the stand-in engine in a
// temporary documents folder, a recorder the test speaks into, and what the engine was asked.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <dlfcn.h>
#include <sys/stat.h>
#include <zip.h>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include "core/service_registry.h"
#include "globals/controllers/app_logger.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "services/speech_recognizer/fake_recorder.h"
#include "services/speech_recognizer_service.h"
#include "support/test_support.h"
#include "vosk_bridge.h"

namespace SpeechTest {

// The message a task fails with, or "<no failure>".
inline std::string failureOf(QCoro::Task<> task) {
  // The inner task runs inside a coroutine that turns a thrown std::exception into its what()
  // text, so the caller gets a string rather than an exception.
  auto probe = [](QCoro::Task<> inner) -> QCoro::Task<std::string> {
    try {
      co_await std::move(inner);
    } catch (const std::exception& e) {
      co_return e.what();
    }
    co_return "<no failure>";
  };
  // waitFor runs an event loop until the probe finishes, so the whole task, suspensions included,
  // completes before this returns.
  return QCoro::waitFor(probe(std::move(task)));
}

inline QString standIn() { return qEnvironmentVariable("KESTRIVANE_VOSK_STANDIN"); }

// The stand-in engine's account of what it was asked (JSON).
inline Json standInReport() {
  // RTLD_NOLOAD only finds the library if the process has already loaded it, so the report comes
  // from the copy the service is using and nothing is loaded here. A missing library or symbol
  // yields an empty Json.
  void* handle = dlopen(standIn().toUtf8().constData(), RTLD_NOW | RTLD_NOLOAD);
  auto report = reinterpret_cast<const char* (*)()>(handle ? dlsym(handle, "vosk_standin_report") : nullptr);
  return report ? parseJson(std::string(report())) : Json();
}

// A name ending in '/' becomes a folder entry and its data is unused. With link set, data is
// stored as the target of a Unix link.
struct Entry {
  QByteArray name;
  QByteArray data;
  bool link = false;
};

// A ZIP archive made with libzip, entries as given (names unchecked, links as Unix links).
inline QByteArray makeZip(const QList<Entry>& entries) {
  // The archive is written into a folder that is removed when the function returns, after its
  // bytes have been read back at the end.
  QTemporaryDir dir;
  const QByteArray path = QFile::encodeName(dir.filePath("a.zip"));
  int error = 0;
  zip_t* archive = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  for (const Entry& e : entries) {
    if (e.name.endsWith('/')) {
      zip_dir_add(archive, e.name.constData(), ZIP_FL_ENC_UTF_8);
      continue;
    }
    // The bytes are copied because the buffer is given to libzip with its free flag set to 1, and
    // libzip frees it once the archive is written.
    void* copy = malloc(size_t(e.data.size()) + 1);
    memcpy(copy, e.data.constData(), size_t(e.data.size()));
    zip_source_t* source = zip_source_buffer(archive, copy, zip_uint64_t(e.data.size()), 1);
    // ZIP_FL_OVERWRITE makes a repeated name replace the earlier entry instead of failing the add.
    const zip_int64_t index = zip_file_add(archive, e.name.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    // The Unix mode sits in the upper 16 bits of the external attributes, and S_IFLNK|0777 marks
    // the entry as a link.
    if (e.link) zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777) << 16);
  }
  zip_close(archive);
  return TestSupport::readFile(QFile::decodeName(path));
}

// The archive of a language the stand-in engine accepts: its test recording says "hello world".
inline QList<Entry> languageEntries(const QByteArray& expected = "hello world") {
  // Folders come first as entries of their own. check.pcm holds what the engine is to hear and
  // check.txt the text it is compared with, so an expected value of "hello world\n" yields a
  // mismatch.
  return {{"model/", {}}, {"model/standin-model", "x"}, {"test/", {}}, {"test/check.pcm", "final:hello world"},
          {"test/check.txt", expected}};
}

class ServiceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT here only leaves SetUp, so derived fixtures check HasFatalFailure before
    // going on.
    ASSERT_FALSE(standIn().isEmpty());
    VoskBridge::setLibraryPathForTesting(standIn());
    // HOME is set before the service exists, so any home-based path the service works out points
    // into the temporary folder.
    qputenv("HOME", home.path().toUtf8());
    // Leftovers from an earlier test in the registry and the controller's statics are dropped
    // before anything new is put in.
    ServiceRegistry::instance().clear();
    GlobalController::resetStaticForTesting();
    AppProfile::Inputs in;
    in.profileSetting = QStringLiteral("voice");
    GlobalController::setAppProfile(std::make_unique<AppProfile>(AppProfile::build(in, {})));
    auto output = std::make_unique<LoggerOutput>(home.filePath(QStringLiteral("test.log")));
    // The output is initialized before it is handed over. AppLogger writes through this same
    // object, and srsLog reads its file via loggerOutput()->path().
    output->initialize();
    GlobalController::setLoggerOutput(std::move(output));
    GlobalController::setAppLogger(std::make_unique<AppLogger>(LoggerFilter{}, LoggerPrinter{}, GlobalController::loggerOutput()));
    // The registry owns the controller, and this raw pointer is valid until the registry is
    // cleared.
    global = ServiceRegistry::instance().put(std::make_unique<GlobalController>());
    service = std::make_unique<SpeechRecognizerService>(GlobalController::appLogger());
    auto fake = std::make_unique<FakeRecorder>();
    // The pointer is kept before ownership moves into the service, and it stays valid as long as
    // the service lives.
    recorder = fake.get();
    service->setRecorder(std::move(fake));
    service->setLoopStartDelay(0);
  }
  void TearDown() override {
    // The service goes first because it was built with the app logger held in the statics that are
    // reset below.
    service.reset();
    ServiceRegistry::instance().clear();
    GlobalController::resetStaticForTesting();
  }

  // The fixture's SetUp does not call this; each test or derived fixture calls it when it needs a
  // started service.
  void initialize() { QCoro::waitFor(service->initialize()); }

  // A language folder the stand-in engine accepts, with a test recording and its text.
  QString makeLanguage(const QString& modelId, const QByteArray& heard = "hello world",
                       const QByteArray& expected = "hello world") {
    // The language sits at basePath/modelId, and only its model subfolder is returned, because
    // createModel takes that path.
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
    // The language is the second '-' field of the id, so "SRSModel-en-1.0" gives "en".
    QCoro::waitFor(service->createModel(path, modelId.section(QLatin1Char('-'), 1, 1)));
    return path;
  }

  // The "[SRS] " entries of the log as "<level> <message>", in order.
  QStringList srsLog() const {
    // A line such as "[E] word - [SRS] text" becomes "[E] [SRS] text", and lines without the SRS
    // tag are dropped.
    static const QRegularExpression entry(QStringLiteral("^(\\[[A-Z]+\\]) \\S+ - (\\[SRS\\] .*)$"));
    QStringList lines;
    // The whole log file is read on each call, so every SRS entry written so far in the test is
    // returned.
    for (const QString& line : QString::fromUtf8(TestSupport::readFile(GlobalController::loggerOutput()->path())).split('\n')) {
      const QRegularExpressionMatch m = entry.match(line);
      if (m.hasMatch()) lines << m.captured(1) + QLatin1Char(' ') + m.captured(2);
    }
    return lines;
  }

  // The temporary folder holds HOME and test.log, and it is removed when the fixture is destroyed.
  QTemporaryDir home;
  GlobalController* global = nullptr;
  std::unique_ptr<SpeechRecognizerService> service;
  FakeRecorder* recorder = nullptr;
};

}  // namespace SpeechTest
