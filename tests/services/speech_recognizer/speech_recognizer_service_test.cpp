// The recognition runs end to end over the stand-in engine: loop, skips, log lines, grammar, mute,
// end of stream, stop; the models, the device check and start-up.
#include <QSignalSpy>
#include <QTimer>
#include "core/async.h"
#include "services/speech_recognizer/qt_audio_recorder.h"
#include "services/speech_recognizer/similarity_ratio.h"
#include "speech_test_support.h"
#include "translations/app_translations.h"

using SpeechTest::failureOf;
using SpeechTest::FakeRecorder;
using SpeechTest::ServiceFixture;
using SpeechTest::standInReport;

namespace {
const QMap<int, QString> fox = {{0, "The quick brown fox"}, {1, "jumps over the lazy dog"}, {2, "and runs away."}};

// One invocation of the script callback: the window tokens it was given, the recognized line keys
// and the matched position.
struct Call {
  QMap<int, QString> windowTokens;
  QList<int> recognized;
  TokenPosition position;
};

// Each test starts with the service initialized and a model loaded, and every scriptResult is
// collected into results. calls records what the callback saw, in order.
class ScriptRunTest : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    initialize();
    modelPath = loadedModel();
    connect();
  }
  void connect() {
    QObject::connect(service.get(), &SpeechRecognizerService::scriptResult, service.get(),
                     [this](ScriptRecognitionResult r) { results << r; });
  }
  // Starts a script run on the loaded model. When answer is given it decides what the callback
  // returns; otherwise the callback returns a default RecognitionAnswer.
  void start(const QMap<int, QString>& window, std::function<RecognitionAnswer(const Call&)> answer = nullptr) {
    QCoro::waitFor(service->startScript(modelPath, window, [this, answer](const QMap<int, QString>& w, const QList<int>& r,
                                                                          const TokenPosition& p) {
      calls.append({w, r, p});
      // calls.last() is the entry just appended, so the answer sees the same data the test
      // inspects afterwards.
      return answer ? answer(calls.last()) : RecognitionAnswer{};
    }));
  }
  // Speaks and waits until the engine has taken every chunk said so far.
  void say(const QByteArray& chunk) {
    // Reads the count before saying the chunk, because a count read afterwards could already
    // include this chunk and the wait would end too soon.
    const int before = standInReport()["waveforms"].get<int>();
    recorder->say(chunk);
    ASSERT_TRUE(QTest::qWaitFor([&] { return standInReport()["waveforms"].get<int>() > before; }, 5000));
    QTest::qWait(20);  // the answer comes back to the event loop
  }
  // The grammars in the report. back() belongs to the most recently made recognizer and is null
  // when that recognizer was made without a grammar.
  Json grammars() const { return standInReport()["grammars"]; }

  // Already loaded by SetUp for every test of this fixture.
  QString modelPath;
  QList<ScriptRecognitionResult> results;
  QList<Call> calls;
};

TEST_F(ScriptRunTest, FollowsTheReaderSkipsWhatItMustAndLogsEveryStep) {
  const int recognizersBefore = standInReport()["recognizersMade"].get<int>();
  start(fox);
  EXPECT_EQ(service->activeState(), SpeechRecognizerActiveState::active);
  EXPECT_EQ(grammars().back().dump(), R"(["the","quick","brown","fox","jumps","over","lazy","dog","and","runs","away"])");

  say("partial:the quick");          // too short: nothing at all
  say("partial:the quick brown");    // a match from the partial result
  say("final:zebra yak walrus");     // a miss
  say("final:zebra yak walrus");     // the same again: skipped
  say("silence");                    // nothing heard

  // Only the match reaches the callback. The miss gives a result but no call, and the skipped
  // repeat and the silence give neither.
  ASSERT_EQ(calls.size(), 1);
  EXPECT_EQ(calls[0].windowTokens, (QMap<int, QString>{{0, "the quick brown fox"}, {1, "jumps over the lazy dog"}, {2, "and runs away"}}));
  EXPECT_EQ(calls[0].recognized, QList<int>({0}));
  EXPECT_EQ(calls[0].position, (TokenPosition{0, 2}));
  // One result per phrase. The first flag marks a match; the second marks the end of the stream,
  // as the end-of-stream test shows.
  EXPECT_EQ(results, (QList<ScriptRecognitionResult>{{true, false}, {false, false}}));
  EXPECT_EQ(standInReport()["recognizersMade"].get<int>(), recognizersBefore + 2) << "one recognizer at the start, a fresh one after the match";
  EXPECT_EQ(grammars().back().dump(), R"(["fox","jumps","over","the","lazy","dog","and","runs","away"])");

  // Keeps only the matching and skipping lines; any other SRS lines in between are ignored here.
  const QStringList log = srsLog().filter(QRegularExpression("MATCH|Skip"));
  ASSERT_EQ(log.size(), 3) << log.join('\n').toStdString();
  EXPECT_EQ(log[0], "[D] [SRS] [MATCH] TEXT: the quick brown, FOLLOW: <100> - the quick brown - (0, 2)");
  // Builds one candidate of the miss line: its label, the ratio of the heard text against that
  // three-token candidate, the candidate itself and the position of its last token.
  auto entry = [](const char* label, const char* tokens, const char* position) {
    return QStringLiteral(", %1: <%2> - %3 - %4").arg(label).arg(similarityRatio(u"zebra yak walrus", QString(tokens))).arg(tokens, position);
  };
  // Candidates in logged order. FOLLOW is the three tokens right after position (0, 2). The NEARBY
  // entries slide that window back by up to two tokens and forward by up to six, one token at a
  // time and across line breaks. Each LINE entry is the first three tokens of a line.
  const QString miss = QStringLiteral("[D] [SRS] [NOTMATCH] TEXT: zebra yak walrus") + entry("FOLLOW", "fox jumps over", "(1, 1)") +
                       entry("NEARBY-1", "brown fox jumps", "(1, 0)") + entry("NEARBY-2", "quick brown fox", "(0, 3)") +
                       entry("NEARBY+1", "jumps over the", "(1, 2)") + entry("NEARBY+2", "over the lazy", "(1, 3)") +
                       entry("NEARBY+3", "the lazy dog", "(1, 4)") + entry("NEARBY+4", "lazy dog and", "(2, 0)") +
                       entry("NEARBY+5", "dog and runs", "(2, 1)") + entry("NEARBY+6", "and runs away", "(2, 2)") +
                       entry("LINE-0", "the quick brown", "(0, 2)") + entry("LINE-1", "jumps over the", "(1, 2)") +
                       entry("LINE-2", "and runs away", "(2, 2)");
  EXPECT_EQ(log[1].toStdString(), miss.toStdString());
  // The second identical final is not scored again; this line is the only sign that it was heard.
  EXPECT_EQ(log[2], "[D] [SRS] Skip Same Unmatched");
  QCoro::waitFor(service->stop());
}

TEST_F(ScriptRunTest, TheGrammarShrinksToNoneAndThenNothingIsLeftToExpect) {
  start({{0, "one two three"}});
  say("final:one two three");
  ASSERT_EQ(calls.size(), 1);
  EXPECT_TRUE(grammars().back().is_null()) << "no words ahead: a recognizer without grammar";
  say("final:one two three");
  // With the whole window read, a further phrase is dropped before matching and gives no result,
  // so results still holds only the match.
  EXPECT_EQ(srsLog().last(), "[D] [SRS] No More Unrecognized Token");
  EXPECT_EQ(results, (QList<ScriptRecognitionResult>{{true, false}}));
  QCoro::waitFor(service->stop());
}

TEST_F(ScriptRunTest, TheCallersNewWindowAndResetTakeEffectForTheNextPhrase) {
  start({{0, "alpha beta gamma"}, {1, "delta epsilon zeta"}, {2, "eta theta iota"}}, [](const Call&) {
    return RecognitionAnswer{QMap<int, QString>{{1, "delta epsilon zeta"}, {2, "eta theta iota"}, {3, "kappa lambda mu"}},
                             QList<int>{}, true};
  });
  say("final:alpha beta gamma");
  ASSERT_EQ(calls.size(), 1);
  EXPECT_EQ(grammars().back().dump(), R"(["delta","epsilon","zeta","eta","theta","iota","kappa","lambda","mu"])");
  say("final:delta epsilon zeta");
  ASSERT_EQ(calls.size(), 2);
  EXPECT_EQ(calls[1].position, (TokenPosition{1, 2}));
  EXPECT_EQ(calls[1].recognized, QList<int>({1}));
  QCoro::waitFor(service->stop());
}

TEST_F(ScriptRunTest, AChunkHeardWhileMutedIsLostForGood) {
  start(fox);
  service->setMuted(true);
  // Said directly rather than through say(), because this chunk is not expected to be processed
  // and say() would wait for it.
  recorder->say("final:the quick brown");
  service->setMuted(false);
  QTest::qWait(100);
  EXPECT_TRUE(calls.isEmpty());
  EXPECT_TRUE(results.isEmpty());
  // Once unmuted, the same phrase matches at once, and only one call appears, so the muted chunk
  // was dropped rather than held back.
  say("final:the quick brown");
  EXPECT_EQ(calls.size(), 1);
  QCoro::waitFor(service->stop());
}

TEST_F(ScriptRunTest, TheEndOfTheMicrophoneStreamIsTheLastResult) {
  start(fox);
  // Ending the stream gives one last result with the end flag set and no match, and leaves the
  // service inactive.
  recorder->endStream();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !results.isEmpty(); }, 2000));
  EXPECT_EQ(results, (QList<ScriptRecognitionResult>{{false, true}}));
  EXPECT_EQ(service->activeState(), SpeechRecognizerActiveState::inactive);
  // The run is over: what the microphone might still deliver goes nowhere.
  recorder->say("final:the quick brown");
  QTest::qWait(100);
  EXPECT_TRUE(calls.isEmpty());
}

TEST_F(ScriptRunTest, TheFirstSecondWaitsInTheQueueAndStopDropsItSoNothingCallsBack) {
  // Holds the recognition loop back by 1000 ms after recording starts, so the chunk said meanwhile
  // waits in the queue.
  service->setLoopStartDelay(1000);
  start(fox);
  recorder->say("final:the quick brown");
  QTest::qWait(300);
  EXPECT_TRUE(calls.isEmpty()) << "the loop starts a second after recording";
  ASSERT_TRUE(QTest::qWaitFor([&] { return calls.size() == 1; }, 3000));

  QCoro::waitFor(service->stop());
  EXPECT_EQ(service->activeState(), SpeechRecognizerActiveState::inactive);
  // Second run: the chunk is queued, then stop comes before the delay runs out. Waiting 1300 ms,
  // longer than the delay, gives the chunk every chance to arrive.
  start(fox);
  recorder->say("final:the quick brown");
  QCoro::waitFor(service->stop());
  QTest::qWait(1300);
  EXPECT_EQ(calls.size(), 1) << "a chunk queued before stop never reaches the callback";
}

TEST_F(ScriptRunTest, AnEngineFailureIsLoggedAndListeningGoesOn) {
  start(fox);
  // The "error" chunk makes the engine fail on that audio; the match that follows shows the loop
  // survived it.
  say("error");
  say("final:the quick brown");
  EXPECT_EQ(calls.size(), 1);
  EXPECT_TRUE(srsLog().contains("[E] [SRS] The speech engine failed to process the audio")) << srsLog().join('\n').toStdString();
  QCoro::waitFor(service->stop());
}

// Each error that ends the loop: the microphone goes off with it, nothing piles up, and the
// service can start again.
TEST_F(ScriptRunTest, AnErrorThatEndsTheLoopStopsTheMicrophone) {
  QStringList reported;
  // Collects errors from the asynchronous handler, which is reset to nullptr at the end of the
  // test.
  setAsyncErrorHandler([&reported](const QString& error, const QString&) { reported << error; });
  const struct {
    const char* name;
    QByteArray chunk;
    bool callbackThrows;
    const char* error;
  } cases[] = {
      {"an answer that is no JSON object", "json:[1,2]", false, "The speech engine's answer is not a JSON object"},
      {"no answer at all", "noanswer", false, "No answer from vosk_recognizer_result"},
      {"a failing callback", "final:the quick brown", true, "the callback failed"},
  };
  // Each case starts the same service again, so every case after the first also shows that the
  // service can restart after such an error.
  for (const auto& c : cases) {
    reported.clear();
    start(fox, [&c](const Call&) -> RecognitionAnswer {
      if (c.callbackThrows) throw std::runtime_error("the callback failed");
      return {};
    });
    recorder->say(c.chunk);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reported.isEmpty(); }, 5000)) << c.name;
    // Compares the whole list, so no second report may follow the first.
    EXPECT_EQ(reported, QStringList({c.error})) << c.name;
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder->state() == AudioRecorder::State::stopped; }, 2000)) << c.name;
    EXPECT_EQ(service->activeState(), SpeechRecognizerActiveState::inactive) << c.name;
    // nullopt means every device check passes, which also requires the service to be idle again.
    EXPECT_EQ(service->checkInputDevices(), std::nullopt) << c.name;
  }
  setAsyncErrorHandler(nullptr);
}

// A stop while the microphone is still starting wins, however late the microphone comes up.
TEST_F(ScriptRunTest, AStopDuringTheMicrophonesStartLeavesItOff) {
  for (const bool audio : {false, true}) {
    // holdStart keeps the recorder's start pending until finishStart(), leaving a window in which
    // stop() can arrive.
    recorder->holdStart = true;
    bool settled = false;
    // Runs the start as its own task. It may succeed or throw; only settled matters, because the
    // test checks the state left once the start ends.
    auto starting = [&]() -> QCoro::Task<> {
      try {
        // audio picks the microphone test's start, otherwise the script start; both are checked
        // against the same stop.
        if (audio) co_await service->startAudio(modelPath, nullptr);
        else co_await service->startScript(modelPath, fox, nullptr);
      } catch (const std::exception&) {
      }
      settled = true;
    };
    spawn(starting());
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder->isStartPending(); }, 2000)) << audio;
    QCoro::waitFor(service->stop());
    // The microphone comes up only after stop has finished, yet the checks below expect it stopped
    // and the service inactive.
    recorder->finishStart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled; }, 7000)) << audio;
    EXPECT_EQ(recorder->state(), AudioRecorder::State::stopped) << audio;
    EXPECT_EQ(service->activeState(), SpeechRecognizerActiveState::inactive) << audio;
    EXPECT_EQ(service->checkInputDevices(), std::nullopt) << audio;
  }
  recorder->holdStart = false;
  start(fox);
  say("final:the quick brown");
  EXPECT_EQ(calls.size(), 1) << "the next run starts as usual";
  QCoro::waitFor(service->stop());
}

// Recognizers go when a match replaces them and when their run ends; the test of a downloaded
// language frees its own.
TEST_F(ScriptRunTest, RecognizersAreFreedWhenReplacedOrTheirRunEnds) {
  // The report keeps one grammar entry per live recognizer, so its size counts the recognizers not
  // yet freed.
  auto live = [] { return standInReport()["grammars"].size(); };
  const size_t before = live();
  start({{0, "one two three"}, {1, "four five six"}, {2, "seven eight nine"}});
  say("final:one two three");
  say("final:four five six");
  ASSERT_EQ(calls.size(), 2);
  // The replaced one goes on the engine's thread, after the new one is made.
  EXPECT_TRUE(QTest::qWaitFor([&] { return live() == before + 1; }, 2000)) << "only the current recognizer is alive";
  QCoro::waitFor(service->stop());
  EXPECT_TRUE(QTest::qWaitFor([&] { return live() == before; }, 2000));

  // The microphone test also holds one recognizer for its run, freed after stop.
  QCoro::waitFor(service->startAudio(modelPath, nullptr));
  EXPECT_EQ(live(), before + 1);
  QCoro::waitFor(service->stop());
  EXPECT_TRUE(QTest::qWaitFor([&] { return live() == before; }, 2000));

  // recognizeData makes and frees its own recognizer before it returns, so the count is back at
  // once without waiting.
  EXPECT_EQ(QCoro::waitFor(service->recognizeData(modelPath, "final:hello")), "hello");
  EXPECT_EQ(live(), before);
}

TEST_F(ScriptRunTest, StartingNeedsAnIdleRecorderAndALoadedModel) {
  // A path that was never loaded is refused, and the message carries the path.
  EXPECT_EQ(failureOf(service->startScript(modelPath + "-other", fox, nullptr)), "Model is not exist: " + (modelPath + "-other").toStdString());
  start(fox);
  EXPECT_EQ(failureOf(service->startScript(modelPath, fox, nullptr)), "Recognizer is currently active");
  recorder->permission = false;
  // While a run is active, the active state is reported ahead of the permission the test just
  // withdrew.
  EXPECT_EQ(service->checkInputDevices(), "Recognizer is currently active");
  QCoro::waitFor(service->stop());
  EXPECT_EQ(service->checkInputDevices(), "No Permission");
  // Line keys 0 and 2 leave out 1, and the window is refused for that reason even while the
  // permission is still withdrawn.
  EXPECT_EQ(failureOf(service->startScript(modelPath, {{0, "a"}, {2, "gap"}}, nullptr)), "The window's line keys are not consecutive");
  recorder->refuseStart = true;
  EXPECT_EQ(failureOf(service->startScript(modelPath, fox, nullptr)), "The microphone could not be opened");
  // After the refused open, the check reports the withdrawn permission instead of "Recognizer is
  // currently active", so nothing was left marked as running.
  EXPECT_EQ(service->checkInputDevices(), "No Permission") << "a failed start leaves the service idle";
}

TEST_F(ScriptRunTest, TheMicrophoneTestHearsFreelyAndEnds) {
  QStringList heard;
  bool ended = false;
  QObject::connect(service.get(), &SpeechRecognizerService::audioStreamEnded, service.get(), [&] { ended = true; });
  // Unlike a script run, the microphone test hands every partial and final text straight to the
  // callback, with no grammar and no matching.
  QCoro::waitFor(service->startAudio(modelPath, [&](const QString& text) { heard << text; }));
  EXPECT_TRUE(grammars().back().is_null());
  service->setMuted(true);  // the test does not consult the mute
  say("partial:hel");
  say("final:hello there");
  say("silence");
  EXPECT_EQ(heard, QStringList({"hel", "hello there"}));
  recorder->endStream();
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 2000));
}

TEST_F(ScriptRunTest, TheLevelIsReportedInDbfsEveryHalfSecondWhileRecording) {
  QList<double> levels;
  QObject::connect(service.get(), &SpeechRecognizerService::amplitudeChanged, service.get(), [&](double l) { levels << l; });
  QCoro::waitFor(service->startAudio(modelPath, nullptr));
  const qint16 half[2] = {16384, -8192};
  // Two samples, 16384 and -8192. The expected -6.02 dBFS equals 20·log10(16384 / 32768), the
  // level of the larger sample.
  recorder->say(QByteArray(reinterpret_cast<const char*>(half), sizeof half));
  ASSERT_TRUE(QTest::qWaitFor([&] { return levels.size() >= 2; }, 3000));
  EXPECT_NEAR(levels[0], -6.02, 0.01);
  EXPECT_LT(levels[1], -100.0) << "silence since the last report";
  QCoro::waitFor(service->stop());
  const qsizetype count = levels.size();
  // 700 ms is longer than the half-second period, so a report still running after stop would have
  // added a level.
  QTest::qWait(700);
  EXPECT_EQ(levels.size(), count) << "no level while not recording";
}

class ServiceTest : public ServiceFixture {};

TEST_F(ServiceTest, AModelLoadsOncePerPathOffTheEventLoop) {
  initialize();
  const QString path = makeLanguage("SRSModel-en-2.0");
  // The marker file delays this model's load by 400 ms. If the load stays off the event loop, that
  // is long enough for the 10 ms ticker to count well past 10.
  TestSupport::writeFile(QDir(path).filePath("standin-delay-ms"), "400");
  const int before = standInReport()["modelsMade"].get<int>();
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] { ++ticks; });
  ticker.start(10);
  // Both loads are requested before either is awaited, so the second has to join the first load
  // instead of starting its own.
  auto both = [&]() -> QCoro::Task<> {
    auto first = service->createModel(path, "en");
    auto second = service->createModel(path, "en");
    co_await std::move(first);
    co_await std::move(second);
  };
  QCoro::waitFor(both());
  QCoro::waitFor(service->createModel(path, "en"));
  // Three requests for one path still make one model.
  EXPECT_EQ(standInReport()["modelsMade"].get<int>(), before + 1);
  EXPECT_TRUE(service->isModelLoaded(path));
  EXPECT_GT(ticks, 10) << "the event loop kept turning while the model loaded";
  EXPECT_EQ(failureOf(service->createModel(path, "de")), "Invalid language: de");
  EXPECT_EQ(failureOf(service->createModel(path + "/none", "en")), "Failed to load model");
  EXPECT_FALSE(service->isModelLoaded(path + "/none"));
}

TEST_F(ServiceTest, StartUpClearsLeftoversAndAnActiveLanguageWhoseFolderIsGone) {
  const QString documents = GlobalController::documentsFolder();
  // The service's base folder sits inside the documents folder; the leftovers are laid out below
  // it before initialize() runs.
  const QDir base(QDir(documents).filePath(".kestrivanevoice_srs"));
  base.mkpath("temp-srsmodel-folder-stays");
  base.mkpath("SRSModel-fr-1.0");
  // temp-srsmodel-1234 is a file and is removed at start-up, while the directory sharing its
  // prefix stays.
  TestSupport::writeFile(base.filePath("temp-srsmodel-1234"), "partial download");
  // A staging folder next to the base folder, with a model inside, is removed as a whole.
  QDir(documents).mkpath(".kestrivanevoice_srs-staging-1234/model");
  // Points the active language at a folder that does not exist, so start-up clears the setting.
  global->appSettings.voiceScroll.modelId = "SRSModel-en-9.9";
  initialize();
  EXPECT_EQ(service->basePath(), base.path());
  EXPECT_FALSE(QFile::exists(base.filePath("temp-srsmodel-1234")));
  EXPECT_TRUE(QFileInfo(base.filePath("temp-srsmodel-folder-stays")).isDir());
  EXPECT_FALSE(QFileInfo::exists(QDir(documents).filePath(".kestrivanevoice_srs-staging-1234")));
  EXPECT_EQ(global->appSettings.voiceScroll.modelId, std::nullopt);
  EXPECT_TRUE(service->isAvailable());

  // A language whose folder is present survives a second start-up unchanged.
  global->appSettings.voiceScroll.modelId = "SRSModel-fr-1.0";
  initialize();
  EXPECT_EQ(global->appSettings.voiceScroll.modelId, "SRSModel-fr-1.0");
}

// A copy without the speech library is how it was installed, not a fault of the program: the
// start says so in one line, with no stack, and goes on.
TEST_F(ServiceTest, WithoutASpeechLibraryStartUpSaysSoInOneLineAndTheServiceStillAnswers) {
  // An empty library path leaves the service without a speech library.
  VoskBridge::setLibraryPathForTesting(QString());
  EXPECT_EQ(failureOf(service->initialize()), "<no failure>");
  EXPECT_FALSE(service->isAvailable());
  EXPECT_EQ(service->unavailableReason(), "Platform linux is not supported");
  EXPECT_TRUE(QFileInfo(service->basePath()).isDir());
  EXPECT_EQ(service->checkInputDevices(), std::nullopt);
  // The whole log file is checked, not only the SRS lines, so there may be no stack trace or extra
  // message.
  const QStringList log = QString::fromUtf8(TestSupport::readFile(GlobalController::loggerOutput()->path())).split('\n', Qt::SkipEmptyParts);
  EXPECT_EQ(log.size(), 1) << log.join('\n').toStdString();
  EXPECT_EQ(srsLog(), QStringList({"[W] [SRS] Voice scroll is unavailable: Platform linux is not supported"}));
  // With no library, loading a model fails with the same reason that start-up logged.
  EXPECT_EQ(failureOf(service->createModel(makeLanguage("SRSModel-en-1.0"), "en")), "Platform linux is not supported");
}

// The editions without voice scroll leave the speech library alone at start; it opens at its first use.
TEST_F(ServiceTest, OnlyTheVoiceEditionOpensTheSpeechLibraryAtStart) {
  // Main and remote profiles: start-up leaves the service unavailable, and the first createModel
  // opens the library, after which the service is available.
  for (ProfileModes mode : {ProfileModes::main, ProfileModes::remote}) {
    // Clears the static state of the previous pass so that each pass builds its own profile.
    GlobalController::resetStaticForTesting();
    AppProfile::Inputs in;
    in.profileSetting = profileModeName(mode);
    GlobalController::setAppProfile(std::make_unique<AppProfile>(AppProfile::build(in, {})));
    VoskBridge::setLibraryPathForTesting(SpeechTest::standIn());
    auto other = std::make_unique<SpeechRecognizerService>(nullptr);
    other->setRecorder(std::make_unique<FakeRecorder>());
    EXPECT_EQ(failureOf(other->initialize()), "<no failure>");
    EXPECT_FALSE(other->isAvailable()) << profileModeName(mode).toStdString();
    const QString model = QDir(home.path()).filePath("model");
    QDir().mkpath(model);
    TestSupport::writeFile(QDir(model).filePath("standin-model"), "");
    QCoro::waitFor(other->createModel(model, "en"));
    EXPECT_TRUE(other->isAvailable());
  }
}

// Its folder went while the application ran: the first use that finds it gone clears it, saves the
// settings and tells their views. The language keeps the catalogue's name in every interface language.
TEST_F(ServiceTest, AnActiveLanguageFoundGoneWhenItIsLoadedIsClearedSavedAndShown) {
  initialize();
  makeLanguage("SRSModel-fr-1.0");
  global->appSettings.voiceScroll.modelId = "SRSModel-fr-1.0";
  // Loads by language name, resolved against basePath(); this first load succeeds because the
  // folder still exists.
  auto load = [this]() -> QCoro::Task<> { co_await service->loadVoiceLanguage(QStringLiteral("SRSModel-fr-1.0")); };
  ASSERT_EQ(failureOf(load()), "<no failure>");
  // The folder is removed between the two loads, as if it were deleted while the application ran.
  QDir(QDir(service->basePath()).filePath("SRSModel-fr-1.0")).removeRecursively();
  QSignalSpy updated(global, &GlobalController::updated);
  EXPECT_EQ(failureOf(load()), "Unable to find the downloaded Voice Language files");
  EXPECT_EQ(global->appSettings.voiceScroll.modelId, std::nullopt);
  // updated fires exactly once for the cleared setting.
  EXPECT_EQ(updated.count(), 1);
  EXPECT_TRUE(srsLog().contains("[D] [SRS] The active Voice Language has gone: SRSModel-fr-1.0"));

  const struct {
    const char* locale;
    const char* name;
  } names[] = {{"en_US", "French - (v1.0)"}, {"fr_FR", "French - (v1.0)"}, {"es_ES", "French - (v1.0)"}};
  for (const auto& n : names) {
    AppTranslations::setCurrentLocale(QLocale(QString::fromLatin1(n.locale)));
    EXPECT_EQ(service->getVoiceLanguageFriendlyName(QStringLiteral("SRSModel-fr-1.0")).toStdString(), n.name);
  }
  // Resets the locale so later tests run without a forced interface language.
  AppTranslations::setCurrentLocale(std::nullopt);
}

TEST_F(ServiceTest, TheDeviceCheckTellsTheFirstReasonInOrder) {
  initialize();
  EXPECT_EQ(service->checkInputDevices(), std::nullopt);
  // Each step withdraws one more capability and keeps the earlier ones withdrawn, so the message
  // shows which check wins: permission first, then the encoder, then the device.
  recorder->device = false;
  EXPECT_EQ(service->checkInputDevices(), "Cannot detect any Audio Input Device");
  recorder->pcm16 = false;
  EXPECT_EQ(service->checkInputDevices(), "PCM 16 bit Encoder is not supported");
  recorder->permission = false;
  EXPECT_EQ(service->checkInputDevices(), "No Permission");
}

TEST_F(ServiceTest, TheRealMicrophoneWithoutAnInputDeviceIsReportedAndRefusesToStart) {
  // Runs only on a machine with no input device; elsewhere the real recorder would find one and
  // the checks below would not apply.
  if (QtAudioRecorder().hasInputDevice()) GTEST_SKIP() << "this machine has an audio input device";
  service->setRecorder(std::make_unique<QtAudioRecorder>());
  initialize();
  EXPECT_EQ(service->checkInputDevices(), "Cannot detect any Audio Input Device");
  const QString path = loadedModel();
  // Starting the real microphone gives the same reason as the check and leaves the service
  // inactive.
  EXPECT_EQ(failureOf(service->startAudio(path, nullptr)), "Cannot detect any Audio Input Device");
  EXPECT_EQ(service->activeState(), SpeechRecognizerActiveState::inactive);
}
}  // namespace
