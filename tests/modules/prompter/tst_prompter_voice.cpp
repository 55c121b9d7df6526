// The prompter screen while voice scroll listens: the real controller and page over the speech
// service on the stand-in engine, a microphone the test speaks into, and the text painter's tints.
#include <QImage>
#include <QPainter>
#include <QtTest>
#include "core/fake_prompts.h"
#include "core/frame_ticker.h"
#include "core/utils/theme_applier.h"
#include "core/values/app_themes.h"
#include "globals/models/properties.h"
#include "globals/models/universal_document.h"
#include "modules/prompter/prompter_controller.h"
#include "modules/prompter/prompter_page.h"
#include "modules/prompter/prompter_page_adapter.h"
#include "modules/prompter/script_layout.h"
#include "modules/prompter/widgets/prompter_icon_button.h"
#include "modules/prompter/widgets/prompter_line_cache.h"
#include "modules/prompter/widgets/prompter_text_painter.h"
#include "modules/prompter/widgets/prompter_view.h"
#include "services/speech_recognizer/speech_test_support.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

namespace {
// Twelve short paragraphs; the pixel checks read 1050 pixels right of the list's left edge, past
// the end of these texts.
const QStringList lineWords = {"Good evening and welcome", "to the late news tonight", "the river has risen again",
                               "and the council meets at noon", "roads to the coast are closed", "schools open as usual",
                               "the weather turns colder", "and now the sport",       "the final was won late",
                               "by a goal in extra time",  "the fans stayed to cheer",  "and that is all for now"};

QString documentJson() {
  auto doc = UniversalDocument::empty(Properties::defaults());
  doc->properties->setPrompterFontSize(56);
  Json ops = Json::array();
  for (const QString& words : lineWords) ops.push_back(Json{{"insert", toStd(words) + "\n"}});
  doc->addScript(dumpJson(ops), QStringLiteral("News"));
  doc->activeScriptIndex = 0;
  return QString::fromUtf8(doc->toText());
}

// The colour a tint of this colour gives over the background.
QColor over(const QColor& background, const QColor& tint) {
  const double a = tint.alphaF();
  return QColor::fromRgbF(float(tint.redF() * a + background.redF() * (1 - a)), float(tint.greenF() * a + background.greenF() * (1 - a)),
                          float(tint.blueF() * a + background.blueF() * (1 - a)));
}

// Two levels per channel absorb the rounding between blended floats and 8-bit pixels.
bool near(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 && std::abs(a.blue() - b.blue()) <= 2;
}
}  // namespace

class TstPrompterVoice : public QObject {
  Q_OBJECT
  QTemporaryDir _home;
  FakePrompts _prompts;
  GlobalController* _global = nullptr;
  std::unique_ptr<SpeechRecognizerService> _speech;
  SpeechTest::FakeRecorder* _recorder = nullptr;

 private Q_SLOTS:
  void initTestCase() {
    // HOME points at a temporary folder, so whatever the run writes under the home folder is
    // thrown away.
    qputenv("HOME", _home.path().toUtf8());
    TestSupport::loadTranslations();
    AppTranslations::setCurrentLocale(QLocale(QStringLiteral("en_US")));
    GlobalController::resetStaticForTesting();
    AppProfile::Inputs in;
    in.profileSetting = QStringLiteral("voice");
    GlobalController::setAppProfile(std::make_unique<AppProfile>(AppProfile::build(in, {})));
    _global = ServiceRegistry::instance().put(std::make_unique<GlobalController>());
    ThemeApplier::apply(AppThemes::getThemeData());
    Prompts::setInstance(&_prompts);
    VoskBridge::setLibraryPathForTesting(SpeechTest::standIn());
    _speech = std::make_unique<SpeechRecognizerService>(nullptr);
    auto recorder = std::make_unique<SpeechTest::FakeRecorder>();
    _recorder = recorder.get();
    _speech->setRecorder(std::move(recorder));
    // A zero delay lets the listening loop start without waiting.
    _speech->setLoopStartDelay(0);
    QCoro::waitFor(_speech->initialize());
    // Creates the folder for the model id used below, with an empty file in its model folder.
    const QDir folder(QDir(_speech->basePath()).filePath(QStringLiteral("SRSModel-en-1.0")));
    folder.mkpath(QStringLiteral("model"));
    TestSupport::writeFile(folder.filePath(QStringLiteral("model/standin-model")), "");
    // The registry does not own the service; cleanup clears the registry before _speech is reset.
    ServiceRegistry::instance().putUnowned<SpeechRecognizerService>(_speech.get());
  }
  void cleanupTestCase() {
    ServiceRegistry::instance().clear();
    _speech.reset();
    Prompts::setInstance(nullptr);
    GlobalController::resetStaticForTesting();
  }

  void aListeningPrompterTintsTheLinesNotYetRead() {
    VoiceScroll voice;
    voice.modelId = QStringLiteral("SRSModel-en-1.0");
    voice.unrecognizedLineBackgroundColor = 0xFFFFC107;
    // An opacity of 0.4 of 255 gives the alpha of 102 checked below.
    voice.unrecognizedLineBackgroundOpacity = 0.4;
    PrompterController controller(
        PrompterController::routeArguments(0, FullScreenMode::no, false, documentJson(), voice.toJsonText()));
    // A hand-stepped ticker, so frames do not advance on their own.
    controller.setTickerFactory([](QObject* parent) { return new ManualFrameTicker(parent); });
    // Steps in order: initialise the controller, build and show its page, then call onReady once
    // the window is exposed.
    controller.onInit();
    std::unique_ptr<PrompterPage> page(PrompterPageAdapter::createPage(&controller));
    page->resize(1280, 720);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    controller.onReady();
    QTRY_COMPARE(controller.configureState(), ConfigureStates::start);
    QTRY_COMPARE(_speech->activeState(), SpeechRecognizerActiveState::active);
    QVERIFY(page->view());
    // The number of screen lines voice scroll is watching; at least four are needed so that tinted
    // lines exist beyond the read one.
    const int window = int(controller.voiceLines().screenLines().size());
    QVERIFY(window >= 4);
    // The presenter has read the first line.
    _recorder->say("final:good evening and welcome");
    QTRY_COMPARE(controller.voiceLines().recognized(), QList<int>({1}));
    auto* button = page->findChild<PrompterIconButton*>(QStringLiteral("prompterVoiceScrollButton"));
    QVERIFY(button);
    QCOMPARE(button->toolTip(), QStringLiteral("Voice Scroll is Listening"));
    // Gives the page a moment to repaint before the grab.
    QTest::qWait(50);
    const QImage shot = page->grab().toImage();
    QVERIFY(shot.save(TestSupport::artifactPath(QStringLiteral("voice-prompter-listening.png"))));

    // Right of the short texts: the read line shows the background, the next ones the tint.
    const ScriptLayoutResult& layout = *controller.layout();
    const QTransform box = PrompterTextPainter::boxTransform(layout, QSizeF(page->view()->size()));
    // The list starts below the control box.
    const QRectF list = page->view()->listRect();
    QVERIFY(list.top() > 0);
    const QPoint offset = page->view()->mapTo(page.get(), QPoint(0, 0));
    auto pixel = [&](int line) {
      const LineRecord& l = layout.lines[size_t(line)];
      // A line's middle on screen is its layout y less the scroll position plus half its height;
      // the box transform maps it, and the view's offset moves it into page coordinates.
      const QPointF at = box.map(QPointF(list.left() + 1050, list.top() + l.yPos - controller.scriptState().pos + l.height / 2));
      return shot.pixelColor(at.toPoint() + offset);
    };
    const QColor tint = controller.voiceLines().tints().color;
    QCOMPARE(tint.alpha(), 102);
    // The read line shows the plain background, the lines up to window - 1 the tint, and line
    // window is past the tinted range.
    QVERIFY2(near(pixel(0), layout.backgroundColor), qPrintable(pixel(0).name()));
    QVERIFY2(near(pixel(1), over(layout.backgroundColor, tint)), qPrintable(pixel(1).name()));
    QVERIFY2(near(pixel(window - 1), over(layout.backgroundColor, tint)), qPrintable(pixel(window - 1).name()));
    QVERIFY(near(pixel(window), layout.backgroundColor));  // beyond the window
    // The controller is closed before it leaves scope.
    QCoro::waitFor(controller.onClose());
  }

  // The tint lies behind the text in the same pass, with the line cache or without; a changed tint
  // puts the line's picture together again from its text, which is not drawn again.
  void theTintIsPaintedWithTheTextWithOrWithoutTheLineCache() {
    // The layout is built directly, without a controller, so the painter can be driven on its own.
    auto props = Properties::defaults();
    props->setPrompterFontSize(56);
    auto doc = UniversalDocument::empty(props);
    Json ops = Json::array();
    for (const QString& words : lineWords) ops.push_back(Json{{"insert", toStd(words) + "\n"}});
    doc->addScript(dumpJson(ops));
    ScriptLayoutInput in;
    in.document = doc.get();
    in.localViewSize = QSizeF(1280, 720);
    in.editorCursorOffset = 0;  // from the first line, as voice scroll starts
    in.cueMarkerImageValidator = [](const QString&) { return QStringLiteral("play_arrow"); };
    const ScriptLayoutResult layout = ScriptLayout::setupScript(in);
    VoiceTints tints;
    tints.color = QColor(255, 0, 0, 128);
    tints.lines[1] = {true};
    auto frame = [&](PrompterLineCache* cache) {
      QImage image(1280, 720, QImage::Format_ARGB32_Premultiplied);
      QPainter painter(&image);
      // Painting at scroll position 0 lets `at` use a line's layout y directly.
      PrompterTextPainter::paint(painter, layout, 0, QSizeF(1280, 720), cache, &tints);
      return image;
    };
    const QRectF list = PrompterTextPainter::columns(layout).list;
    auto at = [&](const QImage& image, int line) {
      const LineRecord& l = layout.lines[size_t(line)];
      return image.pixelColor(QPoint(int(list.left() + 1050), int(l.yPos + l.height / 2)));
    };
    PrompterLineCache cache;
    // The first frame is painted with no cache, the second fills the cache, and the third is drawn
    // from it; all three must show the same tints.
    const QImage direct = frame(nullptr);
    const QImage first = frame(&cache);
    const QImage blitted = frame(&cache);
    for (const QImage* image : {&direct, &first, &blitted}) {
      QVERIFY(near(at(*image, 1), over(layout.backgroundColor, tints.color)));
      QVERIFY(near(at(*image, 0), layout.backgroundColor));
    }
    const QImage* text = cache.findText(1);
    QVERIFY(text);
    const qint64 drawn = text->cacheKey();
    tints.lines.clear();
    tints.lines[0] = {true};
    const QImage moved = frame(&cache);
    QVERIFY(cache.find(1));  // shown without its tint now
    QCOMPARE(cache.findText(1)->cacheKey(), drawn);
    QVERIFY(near(at(moved, 0), over(layout.backgroundColor, tints.color)));
    QVERIFY(near(at(moved, 1), layout.backgroundColor));
  }
};

QTEST_MAIN(TstPrompterVoice)
#include "tst_prompter_voice.moc"
