// The binding over the real speech library and over the stand-in engine built in the tree.
#include "vosk_bridge.h"

#include <QTemporaryDir>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include "core/json_util.h"
#include "support/test_support.h"

namespace {
// Both paths come from the environment and are empty when unset, which makes the tests that need
// them stop at their ASSERT.
QString realLibrary() { return qEnvironmentVariable("KESTRIVANE_VOSK_LIBRARY"); }
QString standIn() { return qEnvironmentVariable("KESTRIVANE_VOSK_STANDIN"); }

// What the standard streams received while fn ran.
template <typename F>
std::string captureOutput(F fn) {
  // Flushing before redirecting keeps earlier buffered output out of the file; flushing after fn
  // moves its buffered output into the file before the streams are restored.
  fflush(stdout);
  fflush(stderr);
  char path[] = "/tmp/kestrivane-outputXXXXXX";
  const int file = mkstemp(path);
  // dup keeps the original descriptors, and dup2 points 1 and 2 at the temporary file, so output
  // written straight to the descriptors by the library is caught too.
  const int savedOut = dup(1), savedErr = dup(2);
  dup2(file, 1);
  dup2(file, 2);
  fn();
  fflush(stdout);
  fflush(stderr);
  dup2(savedOut, 1);
  dup2(savedErr, 2);
  close(savedOut);
  close(savedErr);
  // The file is read only after the streams are restored, then closed and removed.
  const QByteArray text = TestSupport::readFile(QString::fromLatin1(path));
  close(file);
  unlink(path);
  return text.toStdString();
}

// Returns the what() text of a std::exception thrown by fn, or "<no failure>"; other exception
// types propagate.
std::string failureOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no failure>";
}

const char* standInReport() {
  void* handle = dlopen(standIn().toUtf8().constData(), RTLD_NOW | RTLD_NOLOAD);
  auto report = reinterpret_cast<const char* (*)()>(handle ? dlsym(handle, "vosk_standin_report") : nullptr);
  return report ? report() : "<stand-in not loaded>";
}
}  // namespace

TEST(VoskBridgeReal, TheBuildsLibraryLoadsAndRefusesAMissingModelFolderSilently) {
  ASSERT_FALSE(realLibrary().isEmpty()) << "this build has no speech library";
  EXPECT_EQ(VoskBridge::libraryPath(), realLibrary());
  VoskBridge* bridge = nullptr;
  // Making the bridge sets the quiet log level before anything is loaded, so nothing may be
  // printed during creation.
  const std::string printed = captureOutput([&] { bridge = &VoskBridge::instance(); });
  EXPECT_EQ(printed, "") << "the engine's own log must be silenced";
  QTemporaryDir dir;
  std::string failure;
  // The captured output and the failure message are checked separately: the message must arrive
  // while the engine's own error line stays off the console.
  const std::string refused = captureOutput([&] { failure = failureOf([&] { bridge->createModel(dir.filePath("no-such-model")); }); });
  EXPECT_EQ(failure, "Failed to load model");
  EXPECT_EQ(refused, "") << "the engine's own error line, with the folder's full path, stays off the console";
}

TEST(VoskBridgeReal, ABuildWithoutLibraryIsAnUnsupportedPlatformEveryTime) {
  // An empty path stands for a build without a library, and the slot stays empty, so the same
  // error comes on every access.
  VoskBridge::setLibraryPathForTesting(QString());
  EXPECT_EQ(failureOf([] { VoskBridge::instance(); }), "Platform linux is not supported");
  EXPECT_EQ(failureOf([] { VoskBridge::instance(); }), "Platform linux is not supported");
  VoskBridge::setLibraryPathForTesting(QStringLiteral("/nonexistent/libvosk.so"));
  EXPECT_NE(failureOf([] { VoskBridge::instance(); }).find("/nonexistent/libvosk.so"), std::string::npos);
  // nullopt goes back to the build's own library path, and instance then succeeds.
  VoskBridge::setLibraryPathForTesting(std::nullopt);
  EXPECT_EQ(failureOf([] { VoskBridge::instance(); }), "<no failure>");
}

class VoskBridgeStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(standIn().isEmpty());
    // Each test gets a private bridge over the test engine rather than the process instance; the
    // marker file makes the folder accepted as a model.
    bridge = std::make_unique<VoskBridge>(standIn());
    QFile marker(dir.filePath("standin-model"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
  }
  QTemporaryDir dir;
  std::unique_ptr<VoskBridge> bridge;
};

TEST_F(VoskBridgeStandIn, SilencesTheEngineAndDescribesModelsAndRecognizers) {
  // The constructor passed quietLogLevel to the engine, and the report echoes it.
  EXPECT_NE(std::string(standInReport()).find("\"logLevel\":" + std::to_string(VoskBridge::quietLogLevel)), std::string::npos);
  auto model = bridge->createModel(dir.path());
  EXPECT_TRUE(model->toString().startsWith("Model[path=" + dir.path() + ", pointer=0x"));
  auto recognizer = bridge->createRecognizer(model);
  EXPECT_EQ(recognizer->toString(), "Recognizer[id=-1, model=" + model->toString() + ", sampleRate=16000]");
}

TEST_F(VoskBridgeStandIn, PassesGrammarsAsJsonArraysAndAnswersWithTheEngineTexts) {
  auto model = bridge->createModel(dir.path());
  const auto empty = bridge->createRecognizer(model, QStringList{});
  const auto quoted = bridge->createRecognizer(model, QStringList{"say \"hi\"", "ça"});
  const std::string report = standInReport();
  // The grammars array must end with the empty list as "[]" and the quoted words escaped, so these
  // two recognizers are the last alive.
  EXPECT_NE(report.find(R"([],["say \"hi\"","ça"]])"), std::string::npos) << report;

  auto recognizer = bridge->createRecognizer(model);
  // "partial:" answers 0 (false); "final:" answers 1 (true) and its words become the result.
  EXPECT_FALSE(recognizer->acceptWaveformBytes("partial:hello there"));
  EXPECT_EQ(recognizer->getPartialResult(), R"({"partial":"hello there"})");
  EXPECT_TRUE(recognizer->acceptWaveformBytes("final:hello there"));
  EXPECT_EQ(recognizer->getResult(), R"({"text":"hello there"})");
  // getResult consumed the words, so the final result holds empty text.
  EXPECT_EQ(recognizer->getFinalResult(), R"({"text":""})");
}

TEST_F(VoskBridgeStandIn, AnEngineFailureAndNullHandlesAreErrorsNeverPassedOn) {
  auto recognizer = bridge->createRecognizer(bridge->createModel(dir.path()));
  // A -1 from the engine becomes VoskEngineError.
  EXPECT_THROW(recognizer->acceptWaveformBytes("error"), VoskEngineError);
  EXPECT_EQ(failureOf([&] { bridge->createModel(dir.filePath("missing")); }), "Failed to load model");

  VoskLibrary library(standIn());
  // The library wrapper must refuse null handles with these messages.
  EXPECT_EQ(failureOf([&] { library.recognizerNew(nullptr, 16000); }), "No model");
  EXPECT_EQ(failureOf([&] { library.acceptWaveform(nullptr, "x"); }), "No recognizer");
  EXPECT_EQ(failureOf([&] { library.result(nullptr); }), "No recognizer");
  EXPECT_EQ(failureOf([&] { bridge->createRecognizer(nullptr); }), "No model");
}

// The engine frees a recognizer when it goes and a model when its last holder, the bridge's model
// or a recognizer over it, goes.
TEST_F(VoskBridgeStandIn, FreesARecognizerWhenItGoesAndAModelWithItsLastHolder) {
  // Counts the entries in the report's models and grammars arrays; baselines are taken first
  // because earlier tests in the process may leave items alive.
  auto alive = [](const char* what) { return parseJson(std::string(standInReport()))[what].size(); };
  const size_t models = alive("models"), recognizers = alive("grammars");
  auto model = bridge->createModel(dir.path());
  auto recognizer = bridge->createRecognizer(model, QStringList{"one"});
  EXPECT_EQ(alive("models"), models + 1);
  EXPECT_EQ(alive("grammars"), recognizers + 1);
  model.reset();
  // The recognizer's shared pointer still holds the model, so the engine keeps it.
  EXPECT_EQ(alive("models"), models + 1) << "the recognizer still holds its model";
  recognizer.reset();
  EXPECT_EQ(alive("grammars"), recognizers);
  // Dropping the recognizer frees it and releases the last hold on the model, so both counts
  // return to their baselines.
  EXPECT_EQ(alive("models"), models);
}
