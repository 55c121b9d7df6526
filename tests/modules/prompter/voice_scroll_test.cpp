// A stand-alone prompter that follows the voice: the real speech service on the stand-in engine,
// a microphone the test speaks into, and a manual frame ticker.
#include <gtest/gtest.h>
#include <QEventLoop>
#include <QTimer>
#include "core/async.h"
#include "core/fake_prompts.h"
#include "core/frame_ticker.h"
#include "globals/models/properties.h"
#include "globals/models/universal_document.h"
#include "modules/prompter/prompter_controller.h"
#include "modules/prompter/script_layout_result.h"
#include "services/speech_recognizer/speech_test_support.h"
#include "support/remote_pair.h"

using TestSupport::waitUntil;

namespace {
using A = PrompterActions;

// Eight short lines, one sub-line each, three words per line.
const QStringList lineWords = {"alpha bravo charlie", "delta echo foxtrot", "golf hotel india",  "juliet kilo lima",
                               "mike november oscar", "papa quebec romeo", "sierra tango uniform", "victor whiskey xray"};

// Builds the saved text of a document with one script named "Voice": each entry of lineWords is
// inserted followed by a newline, so every entry becomes a line of its own. The font size is set
// to 40, and activeScriptIndex 0 makes the controller open that script.
QString documentJson() {
  auto doc = UniversalDocument::empty(Properties::defaults());
  doc->properties->setPrompterFontSize(40);
  Json ops = Json::array();
  for (const QString& words : lineWords) ops.push_back(Json{{"insert", toStd(words) + "\n"}});
  doc->addScript(dumpJson(ops), QStringLiteral("Voice"));
  doc->activeScriptIndex = 0;
  return QString::fromUtf8(doc->toText());
}

// SetUp installs the fixture's prompts, prepares the language files for modelId and registers the
// service. TearDown closes any open controller first, then undoes those steps in reverse order
// before the base fixture tears down.
class VoiceScrollTest : public SpeechTest::ServiceFixture {
 protected:
  void SetUp() override {
    SpeechTest::ServiceFixture::SetUp();
    // The fixture's FakePrompts becomes the global instance; TearDown sets it back to nullptr, so
    // nothing keeps a pointer to this member once the fixture is gone.
    Prompts::setInstance(&prompts);
    initialize();
    makeLanguage(modelId);
    // The registry gets the service by raw pointer from service.get(); TearDown removes it again
    // before the base TearDown runs.
    ServiceRegistry::instance().putUnowned<SpeechRecognizerService>(service.get());
  }
  void TearDown() override {
    // Closing is asynchronous: onClose is spawned and the test waits for isClosed before dropping
    // the controller.
    if (controller && !controller->isClosed()) {
      spawn(controller->onClose());
      waitUntil([this] { return controller->isClosed(); });
    }
    controller.reset();
    // A start that was still waiting for the view ends at its next step; let it, so nothing is left suspended.
    waitUntil([] { return false; }, 2 * PrompterController::voiceWaitStepMs);
    ServiceRegistry::instance().remove<SpeechRecognizerService>();
    Prompts::setInstance(nullptr);
    SpeechTest::ServiceFixture::TearDown();
  }

  VoiceScroll voice() const {
    VoiceScroll v;
    v.modelId = modelId;
    // A 100 ms animation lets the eased move in the threshold test finish well inside its 1000 ms
    // wait.
    v.scrollAnimationDurationMs = 100;
    return v;
  }
  // Opens the prompter; the view shows `visibleLines` lines wholly (and a half one below them).
  PrompterController& open(const VoiceScroll& settings, double visibleLines = 5) {
    controller = std::make_unique<PrompterController>(
        PrompterController::routeArguments(0, FullScreenMode::no, false, documentJson(), settings.toJsonText()));
    // Frames advance only when a test calls advance(). The QPointer becomes null once the ticker's
    // parent deletes it.
    controller->setTickerFactory([this](QObject* parent) { return ticker = new ManualFrameTicker(parent); });
    controller->onInit();
    // The view gets its size before onReady, so the layout exists when open() reads the height of
    // the first line.
    controller->onViewResized({800, 600});
    controller->onReady();
    if (controller->layout()) {
      lineHeight = controller->layout()->lines.front().height;
      controller->attachScrollView([this](double pos) { shown = pos; }, (visibleLines + 0.5) * lineHeight);
    }
    return *controller;
  }
  bool listening() const { return service->activeState() == SpeechRecognizerActiveState::active; }
  ScriptState& state() { return controller->scriptState(); }
  QList<int> windowKeys() const { return controller->voiceLines().screenLines().keys(); }
  QList<int> tintedLines() const {
    QList<int> out;
    for (const auto& [line, flags] : controller->voiceLines().tints().lines) out << line;
    return out;
  }
  // The presenter reads these lines (numbered from 1).
  void read(int first, int last) {
    QStringList words;
    // lineWords is zero-based while the lines are numbered from 1, hence i - 1. For example,
    // read(1, 2) says "final:alpha bravo charlie delta echo foxtrot".
    for (int i = first; i <= last; ++i) words << lineWords[i - 1];
    recorder->say("final:" + words.join(' ').toUtf8());
  }
  // The action is sent as the registered panel command, the same path a button press takes.
  void run(A action) { controller->processInput(*InputRegistry::panelCommand(action)); }

  const QString modelId = QStringLiteral("SRSModel-en-1.0");
  FakePrompts prompts;
  std::unique_ptr<PrompterController> controller;
  QPointer<ManualFrameTicker> ticker;
  double lineHeight = 0;
  // Stays at -1 until the scroll view callback first reports a position.
  double shown = -1;
};
}  // namespace

TEST_F(VoiceScrollTest, ItStartsPausedAndListensToTheWhollyVisibleLines) {
  PrompterController& c = open(voice());
  ASSERT_TRUE(waitUntil([this] { return listening(); }));
  EXPECT_TRUE(state().isPaused);
  EXPECT_TRUE(c.isVoiceReady());
  EXPECT_EQ(c.recognizerState(), SpeechRecognizerActiveState::active);
  EXPECT_EQ(windowKeys(), QList<int>({1, 2, 3, 4, 5}));
  EXPECT_EQ(tintedLines(), QList<int>({0, 1, 2, 3, 4}));
  // The recognizer knows the words of the window only.
  const Json grammars = SpeechTest::standInReport()["grammars"];
  ASSERT_FALSE(grammars.empty());
  const Json& last = grammars.back();
  EXPECT_EQ(last.size(), 15u);
  EXPECT_EQ(last.front(), "alpha");
  EXPECT_EQ(last.back(), "oscar");
}

// Threshold 40 and a window of 5: two recognized lines move nothing; the third moves the text by
// the first one's height, eased over the animation time, and the sixth line joins the window.
TEST_F(VoiceScrollTest, MoreThanTheThresholdRecognizedMovesByTheFirstRecognizedLine) {
  open(voice());
  ASSERT_TRUE(waitUntil([this] { return listening(); }));
  read(1, 2);
  ASSERT_TRUE(waitUntil([this] { return controller->voiceLines().recognized().size() == 2; }));
  EXPECT_EQ(state().pos, 0.0);
  EXPECT_EQ(tintedLines(), QList<int>({2, 3, 4}));
  read(3, 3);
  // A third recognized line makes 3 of 5, that is 0.6, which is above 0.4, so the text moves.
  ASSERT_TRUE(waitUntil([this] { return state().pos > 0; }));
  EXPECT_EQ(state().pos, lineHeight);
  EXPECT_EQ(state().speedIndex, 0);
  EXPECT_EQ(windowKeys(), QList<int>({2, 3, 4, 5, 6}));
  EXPECT_EQ(controller->voiceLines().recognized(), QList<int>({2, 3}));
  // The view eases there; the ticks do not cut it short while the recognizer listens.
  ticker->advance();
  // After one tick, either the view starts easing within 200 ms or it has already reached the
  // target.
  ASSERT_TRUE(waitUntil([this] { return controller->isVoiceAnimating(); }, 200) || shown == lineHeight);
  ASSERT_TRUE(waitUntil([this] { return shown == lineHeight; }, 1000));
  EXPECT_TRUE(state().isPaused);
}

TEST_F(VoiceScrollTest, PlayClearsTheTintsAndStopsListeningAndPausingListensFromTheTopOfTheView) {
  open(voice());
  ASSERT_TRUE(waitUntil([this] { return listening(); }));
  // The prompter must reach the start configure state before the pause toggle is sent.
  ASSERT_TRUE(waitUntil([this] { return controller->configureState() == ConfigureStates::start; }));
  run(A::togglePause);
  ASSERT_TRUE(waitUntil([this] { return !listening(); }));
  EXPECT_FALSE(state().isPaused);
  EXPECT_TRUE(tintedLines().isEmpty());
  EXPECT_TRUE(windowKeys().isEmpty());
  for (int i = 0; i < 200 && state().pos < lineHeight * 1.5; ++i) ticker->advance();
  ASSERT_GT(state().pos, lineHeight);
  ASSERT_LT(state().pos, lineHeight * 2);
  run(A::togglePause);
  ASSERT_TRUE(waitUntil([this] { return listening(); }));
  // The second line is cut at the top: the window starts at the third.
  EXPECT_EQ(windowKeys().first(), 3);
  EXPECT_EQ(windowKeys().last(), 7);
}

TEST_F(VoiceScrollTest, AViewOfOneSubLineStartsNothing) {
  open(voice(), 1);
  // 400 ms gives a start that was going to happen time to run.
  TestSupport::pump(400);
  EXPECT_FALSE(listening());
  EXPECT_TRUE(windowKeys().isEmpty());
  EXPECT_TRUE(tintedLines().isEmpty());
}

TEST_F(VoiceScrollTest, MuteDropsWhatIsSaidKeepsTheTintsAndClosingClearsIt) {
  PrompterController& c = open(voice());
  ASSERT_TRUE(waitUntil([this] { return listening(); }));
  c.toggleMuteSpeechRecognizer();
  EXPECT_TRUE(c.voiceMuted());
  EXPECT_TRUE(service->isMuted());
  read(1, 3);
  TestSupport::pump(200);
  EXPECT_EQ(state().pos, 0.0);
  // While muted, the three lines read move nothing and the tints of the first window stay.
  EXPECT_EQ(tintedLines(), QList<int>({0, 1, 2, 3, 4}));
  spawn(c.onClose());
  ASSERT_TRUE(waitUntil([&c] { return c.isClosed(); }));
  // Closing takes the service out of mute and stops the recorder.
  EXPECT_FALSE(service->isMuted());
  EXPECT_FALSE(listening());
  EXPECT_EQ(recorder->state(), AudioRecorder::State::stopped);
}

// The values the user stores reach the recognition: one word is enough with a minimum of one.
TEST_F(VoiceScrollTest, TheStoredTuningReachesRecognition) {
  for (const int minimum : {3, 1}) {
    VoiceScroll settings = voice();
    settings.minimumTokenToMatch = minimum;
    open(settings);
    ASSERT_TRUE(waitUntil([this] { return listening(); }));
    recorder->say("final:alpha");
    TestSupport::pump(300);
    EXPECT_EQ(controller->voiceLines().recognized(), minimum == 1 ? QList<int>{1} : QList<int>{}) << minimum;
    spawn(controller->onClose());
    ASSERT_TRUE(waitUntil([this] { return controller->isClosed(); }));
  }
}

TEST_F(VoiceScrollTest, ASetUpThatFailsClosesThePrompterWithItsReason) {
  TestSupport::loadTranslations();
  const QString broken = QStringLiteral("SRSModel-en-2.0");
  makeLanguage(broken);
  // Deletes a file from the broken language's model folder, so that its load fails while the
  // language still counts as downloaded.
  QFile::remove(QDir(service->basePath()).filePath(broken + "/model/standin-model"));
  struct Case {
    const char* name;
    std::function<void(VoiceScroll&, SpeechTest::FakeRecorder&)> spoil;
    QString error;
  } cases[] = {
      {"no input device", [](VoiceScroll&, SpeechTest::FakeRecorder& r) { r.device = false; },
       "Voice Scroll: Exception: Cannot detect any Audio Input Device"},
      {"a language not on this device",
       [](VoiceScroll& v, SpeechTest::FakeRecorder&) { v.modelId = QStringLiteral("SRSModel-fr-../../x"); },
       "Voice Scroll: Exception: Unable to find the downloaded Voice Language"},
      {"a language whose folder went", [this](VoiceScroll& v, SpeechTest::FakeRecorder&) {
         // The language is created and then its folder is deleted, leaving an id whose files are
         // gone.
         makeLanguage(QStringLiteral("SRSModel-es-1.0"));
         QDir(QDir(service->basePath()).filePath(QStringLiteral("SRSModel-es-1.0"))).removeRecursively();
         v.modelId = QStringLiteral("SRSModel-es-1.0");
       },
       "Voice Scroll: Exception: Unable to find the downloaded Voice Language"},
      {"a model that does not load", [&broken](VoiceScroll& v, SpeechTest::FakeRecorder&) { v.modelId = broken; },
       "Voice Scroll: Exception: The Voice Language English - (v2.0) could not be loaded. Please delete it and download it again."},
  };
  for (const Case& c : cases) {
    VoiceScroll settings = voice();
    // The recorder is shared by all cases and the first case turns its device off, so each case
    // first turns it back on.
    recorder->device = true;
    c.spoil(settings, *recorder);
    open(settings);
    // Each spoiled set-up has to close the prompter by itself, with errorText set to the expected
    // message.
    ASSERT_TRUE(waitUntil([this] { return controller->isClosed(); })) << c.name;
    EXPECT_EQ(controller->errorText().value_or(QString()), c.error) << c.name;
    EXPECT_FALSE(listening()) << c.name;
  }
}

// Closing while the microphone is still starting: it never stays on, and the next prompter listens.
TEST_F(VoiceScrollTest, ClosingWhileTheMicrophoneStartsLeavesItOff) {
  // With holdStart set, the recorder's start stays pending until finishStart is called.
  recorder->holdStart = true;
  open(voice());
  ASSERT_TRUE(waitUntil([this] { return recorder->isStartPending(); }));
  spawn(controller->onClose());
  ASSERT_TRUE(waitUntil([this] { return controller->isClosed(); }));
  // The start finishes only after the prompter has closed; the recorder must still end up stopped.
  recorder->finishStart();
  EXPECT_EQ(recorder->state(), AudioRecorder::State::stopped);
  EXPECT_EQ(service->checkInputDevices(), std::nullopt);

  // A second prompter, opened with normal starts, has to reach listening.
  recorder->holdStart = false;
  open(voice());
  EXPECT_TRUE(waitUntil([this] { return listening(); }));
}
