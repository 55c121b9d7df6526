// The main thread while voice scroll follows the presenter through the 20,000-word script: the
// prompter opened through its route in a 1920 x 1080 window with the display's frame ticker, the
// speech service on the stand-in engine, and a microphone that hands over the words of the next
// lines every 100 ms, each a recognized result. Measured: the longest gap between two frames,
// the frames later than 25 ms (one frame missed), the longest stall of the event loop and the
// longest main-thread slice of a match's work; first while listening without results, then while
// the results come.
// KESTRIVANE_BENCH_VOICE_SECONDS sets the length of the run with results (60 by default).
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include "bench_scripts.h"
#include "core/fake_prompts.h"
#include "core/frame_ticker.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/utils/theme_applier.h"
#include "core/values/app_themes.h"
#include "core/window_manager.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "modules/prompter/prompter_controller.h"
#include "modules/prompter/widgets/prompter_view.h"
#include "routes/app_pages.h"
#include "services/speech_recognizer/fake_recorder.h"
#include "services/speech_recognizer/script_tokenizer.h"
#include "services/speech_recognizer_service.h"
#include "translations/app_translations.h"
#include "vosk_bridge.h"
#include "bench_main.h"
#include "bench_measure.h"

namespace {

// Frame gaps from the ticker and the event loop's lateness from a 1 ms timer.
struct Watch {
  QElapsedTimer clock;
  qint64 lastTick = -1;
  double longestGapMs = 0;
  int lateFrames = 0;
  int frames = 0;
  qint64 lastBeat = -1;
  double longestStallMs = 0;
  int stallsOverFrame = 0;
  QTimer beat;

  explicit Watch(FrameTicker* ticker) {
    clock.start();
    QObject::connect(ticker, &FrameTicker::ticked, &beat, [this] {
      const qint64 now = clock.nsecsElapsed();
      if (lastTick >= 0) {
        const double gap = double(now - lastTick) / 1e6;
        longestGapMs = std::max(longestGapMs, gap);
        lateFrames += gap > 25.0 ? 1 : 0;
      }
      lastTick = now;
      ++frames;
    });
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, &beat, [this] {
      const qint64 now = clock.nsecsElapsed();
      if (lastBeat >= 0) {
        const double stall = double(now - lastBeat) / 1e6 - 1.0;
        longestStallMs = std::max(longestStallMs, stall);
        stallsOverFrame += stall > 16.7 ? 1 : 0;
      }
      lastBeat = now;
    });
    beat.start();
  }
};

// Times every paint of the prompter's text area (what the scroll and the tints cost a frame).
class PaintTimer : public QObject {
 public:
  double longestMs = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || !qobject_cast<PrompterView*>(watched)) return false;
    QElapsedTimer timer;
    timer.start();
    watched->event(event);  // the widget's own handler, through the public QObject entry
    longestMs = std::max(longestMs, msSince(timer));
    return true;
  }
};

void BM_VoiceScrollMainThread(benchmark::State& state) {
  QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  ThemeApplier::apply(AppThemes::getThemeData());
  AppTranslations::setCurrentLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  AppProfile::Inputs in;
  in.profileSetting = QStringLiteral("voice");
  GlobalController::setAppProfile(std::make_unique<AppProfile>(AppProfile::build(in, {})));
  FakePrompts prompts;
  Prompts::setInstance(&prompts);
  ServiceRegistry::instance().put(std::make_unique<GlobalController>());
  VoskBridge::setLibraryPathForTesting(QStringLiteral(KESTRIVANE_VOSK_STANDIN));
  auto* speech = ServiceRegistry::instance().put(std::make_unique<SpeechRecognizerService>(nullptr));
  auto fake = std::make_unique<SpeechTest::FakeRecorder>();
  SpeechTest::FakeRecorder* microphone = fake.get();
  speech->setRecorder(std::move(fake));
  QCoro::waitFor(speech->initialize());
  const QDir folder(QDir(speech->basePath()).filePath(QStringLiteral("SRSModel-en-1.0")));
  folder.mkpath(QStringLiteral("model"));
  QFile marker(folder.filePath(QStringLiteral("model/standin-model")));
  marker.open(QIODevice::WriteOnly);
  marker.close();

  QWidget window;
  auto* stack = new QStackedWidget;
  auto* fill = new QVBoxLayout(&window);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(stack);
  window.resize(1920, 1080);
  WindowManager::instance().attach(&window);
  Navigator navigator(stack);
  Navigator::setInstance(&navigator);
  navigator.setRoutes(AppPages::pages());
  navigator.replace(QStringLiteral("/editor"));
  window.show();

  auto doc = bench::generatedDocument();
  doc->activeScriptIndex = 0;
  VoiceScroll voice;
  voice.modelId = QStringLiteral("SRSModel-en-1.0");
  if (qEnvironmentVariableIsSet("KESTRIVANE_BENCH_VOICE_CLEAR")) voice.unrecognizedLineBackgroundOpacity = 0;
  const int seconds = qEnvironmentVariableIsSet("KESTRIVANE_BENCH_VOICE_SECONDS")
                          ? std::max(1, qEnvironmentVariableIntValue("KESTRIVANE_BENCH_VOICE_SECONDS"))
                          : 60;
  const ScriptTokenizer tokenizer(QStringLiteral("en"));
  for (auto _ : state) {
    navigator.push(QString::fromLatin1(PrompterController::routeName),
                   PrompterController::routeArguments(0, FullScreenMode::no, false, QString::fromUtf8(doc->toText()),
                                                      voice.toJsonText()));
    PrompterController* controller = nullptr;
    waitFor([&] {
      controller = ServiceRegistry::instance().tryFind<PrompterController>();
      return controller && controller->configureState() == ConfigureStates::start &&
             speech->activeState() == SpeechRecognizerActiveState::active;
    });
    if (!controller || speech->activeState() != SpeechRecognizerActiveState::active) {
      state.SkipWithError("the prompter did not start listening");
      break;
    }
    // Listening, nothing heard: the yardstick.
    struct Quiet {
      double longestGapMs, longestStallMs;
      int lateFrames, stallsOverFrame;
    } quiet{};
    double idlePaintMs = 0;
    {
      Watch idle(controller->ticker());
      PaintTimer paints;
      qApp->installEventFilter(&paints);
      waitFor([] { return false; }, 5000);
      qApp->removeEventFilter(&paints);
      quiet = {idle.longestGapMs, idle.longestStallMs, idle.lateFrames, idle.stallsOverFrame};
      idlePaintMs = paints.longestMs;
    }

    // Every 100 ms the words of the next lines (at least three, the fewest that can match).
    Watch busy(controller->ticker());
    int next = 1;
    int results = 0;
    // A match's work on the main thread: from the service's result to the loop's next turn (the
    // prompter's move, tints and the next recognizer's set-up run in between).
    double longestVoiceSliceMs = 0;
    QElapsedTimer sliceClock;
    sliceClock.start();
    QObject::connect(speech, &SpeechRecognizerService::scriptResult, &busy.beat, [&](ScriptRecognitionResult r) {
      if (!r.matched) return;
      const qint64 start = sliceClock.nsecsElapsed();
      QTimer::singleShot(0, &busy.beat, [&, start] {
        longestVoiceSliceMs = std::max(longestVoiceSliceMs, double(sliceClock.nsecsElapsed() - start) / 1e6);
      });
    });
    PaintTimer paints;
    qApp->installEventFilter(&paints);
    QTimer speaker;
    speaker.setInterval(100);
    QObject::connect(&speaker, &QTimer::timeout, &speaker, [&] {
      const VoiceScrollLines& lines = controller->voiceLines();
      QStringList words;
      next = std::max(next, lines.screenLines().isEmpty() ? next : lines.screenLines().firstKey());
      while (words.size() < 3 && lines.subLine(next)) {
        for (const QString& w : tokenizer.tokenize(lines.subLine(next)->text))
          if (!w.isEmpty()) words << w;
        ++next;
      }
      if (words.isEmpty()) return;
      microphone->say("final:" + words.join(QLatin1Char(' ')).toUtf8());
      ++results;
    });
    speaker.start();
    const double startPos = controller->scriptState().pos;
    waitFor([] { return false; }, seconds * 1000);
    speaker.stop();
    qApp->removeEventFilter(&paints);
    state.counters["idleLongestPaintMs"] = idlePaintMs;
    state.counters["longestPaintMs"] = paints.longestMs;
    state.counters["idleLongestFrameGapMs"] = quiet.longestGapMs;
    state.counters["idleLateFrames"] = quiet.lateFrames;
    state.counters["idleLongestStallMs"] = quiet.longestStallMs;
    state.counters["idleStallsOver16_7ms"] = quiet.stallsOverFrame;
    state.counters["stallsOver16_7ms"] = busy.stallsOverFrame;
    state.counters["longestVoiceSliceMs"] = longestVoiceSliceMs;
    state.counters["longestFrameGapMs"] = busy.longestGapMs;
    state.counters["lateFrames"] = busy.lateFrames;
    state.counters["frames"] = busy.frames;
    state.counters["longestStallMs"] = busy.longestStallMs;
    state.counters["results"] = results;
    state.counters["scrolledPx"] = controller->scriptState().pos - startPos;
    state.counters["seconds"] = seconds;
    navigator.back();
    waitFor([] { return !ServiceRegistry::instance().tryFind<PrompterController>(); });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  Navigator::setInstance(nullptr);
  WindowManager::instance().attach(nullptr);
  ServiceRegistry::instance().clear();
  Prompts::setInstance(nullptr);
}
BENCHMARK(BM_VoiceScrollMainThread)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

KESTRIVANE_BENCHMARK_MAIN_WITH(QApplication)
