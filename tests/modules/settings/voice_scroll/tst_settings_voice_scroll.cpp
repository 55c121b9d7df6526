// The voice-scroll settings screen in a real window, over the real speech service on the stand-in
// engine, a stub vendor server on 127.0.0.1 and a microphone the test speaks into. Logic runs with
// scripted prompts; the pictures with the window's own prompts.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include "core/fake_prompts.h"
#include "core/key_value_store.h"
#include "core/navigator.h"
#include "core/utils/theme_applier.h"
#include "core/values/app_themes.h"
#include "core/widget_prompts.h"
#include "core/widgets/prompt_dialog.h"
#include "core/window_manager.h"
#include "globals/widgets/app_switch.h"
#include "globals/widgets/settings_row.h"
#include "globals/widgets/stop_slider.h"
#include "modules/settings/voice_scroll/settings_voice_scroll_controller.h"
#include "modules/settings/voice_scroll/settings_voice_scroll_page.h"
#include "modules/settings/voice_scroll/widgets/microphone_check_view.h"
#include "modules/settings/voice_scroll/widgets/voice_language_offer_list.h"
#include "modules/settings/voice_scroll/widgets/voice_level_meter.h"
#include "routes/app_pages.h"
#include "support/accessible_walk.h"
#include "support/app_routes.h"
#include "services/speech_recognizer/speech_test_support.h"
#include "support/http_test_server.h"
#include "support/picture_contrast.h"
#include "support/test_support.h"
#include "translations/app_translations.h"
#include "core/widgets/line_limited_label.h"

using Slider = SettingsVoiceScrollValues::Slider;
using TestSupport::HttpReply;

namespace {
// Model identifiers, used both as folder names under the speech service's base path and in the
// vendor's offer and the stored modelId; rows show English as "English - (v1.0)".
const QString english = QStringLiteral("SRSModel-en-1.0");
const QString french = QStringLiteral("SRSModel-fr-1.0");
const QString spanish = QStringLiteral("SRSModel-es-1.0");

// A reply carrying only the given body, with the other HttpReply fields left at their defaults.
HttpReply json(const QByteArray& body) {
  HttpReply r;
  r.body = body;
  return r;
}
// The vendor's list reply, offering English and Spanish but not French. Each download click first
// requests /api/v1/SpeechRecognizer/ListModel, so this reply is queued before every click.
HttpReply offer() {
  return json(R"({"result":[{"modelId":"SRSModel-en-1.0","language":"en","version":"1.0"},)"
              R"({"modelId":"SRSModel-es-1.0","language":"es","version":"1.0"}]})");
}
// A model archive reply: a zip built from SpeechTest::languageEntries(expected), sent as chunks
// pieces with chunkDelayMs between them. Passing "hello world\n" instead of the default makes the
// downloaded language fail its test recognition.
HttpReply archive(const QByteArray& expected = "hello world", int chunks = 4, int chunkDelayMs = 0) {
  HttpReply r;
  r.body = SpeechTest::makeZip(SpeechTest::languageEntries(expected));
  r.chunks = chunks;
  r.chunkDelayMs = chunkDelayMs;
  return r;
}
}  // namespace

// The window, store, speech service and recorder are built once in initTestCase and shared by
// every test. Each test reopens the screen through _open, which resets the language folders, the
// settings and the prompts. cleanup closes any open dialog and stops speech, so the next test
// starts idle.
class TstSettingsVoiceScroll : public QObject {
  Q_OBJECT

 private:
  // The temporary directory used as HOME and as the store's folder.
  QTemporaryDir _home;
  TestSupport::HttpTestServer _server;
  // Holds the appSettings value that _stored parses, so tests can check what was written rather
  // than only the in-memory settings.
  std::unique_ptr<KeyValueStore> _store;
  // Owned by the ServiceRegistry after put; this is a borrowed pointer.
  GlobalController* _global = nullptr;
  std::unique_ptr<SpeechRecognizerService> _speech;
  // Owned by _speech once setRecorder takes it; kept so tests can set device, say text and end the
  // stream.
  SpeechTest::FakeRecorder* _recorder = nullptr;
  QWidget* _window = nullptr;
  Navigator* _navigator = nullptr;
  // Prompts that open real dialogs in _window, used when _open gets scripted false, for tests that
  // inspect or photograph the dialogs.
  std::unique_ptr<WidgetPrompts> _windowPrompts;
  FakePrompts* _fake = nullptr;
  // Replaced on every _open, so _fake's recorded prompts and snackbars only ever cover the current
  // opening of the screen.
  std::unique_ptr<FakePrompts> _fakeOwner;

  // Looked up anew on each call because each _open pushes a new page; null while the route is
  // elsewhere.
  SettingsVoiceScrollPage* _page() const { return _window->findChild<SettingsVoiceScrollPage*>(); }
  SettingsVoiceScrollController* _controller() const {
    // Registered only while the screen is open; after going back it is no longer registered, as
    // the back-button test checks.
    return ServiceRegistry::instance().tryFind<SettingsVoiceScrollController>();
  }
  VoiceScroll& _settings() { return _global->appSettings.voiceScroll; }
  // What the store holds now.
  Json _stored() const {
    // The store keeps appSettings as one JSON string. It is parsed and its voiceScroll member is
    // returned; a missing or non-string entry gives an empty Json, so comparisons fail instead of
    // crashing.
    const std::optional<Json> text = _store->read(QStringLiteral("appSettings"));
    return text && text->is_string() ? parseJson(text->get<std::string>())["voiceScroll"] : Json();
  }
  // Makes basePath/modelId with model and test subfolders and an empty model/standin-model file.
  // The microphone test removes that file to make a listed model fail to load.
  void _makeLanguage(const QString& modelId) {
    const QDir folder(QDir(_speech->basePath()).filePath(modelId));
    folder.mkpath(QStringLiteral("model"));
    folder.mkpath(QStringLiteral("test"));
    TestSupport::writeFile(folder.filePath(QStringLiteral("model/standin-model")), "");
  }
  // The screen opened afresh over the given languages, with the given one active.
  void _open(const QStringList& languages, std::optional<QString> active, bool scripted = true) {
    // Leaving the route first makes the push below build a new page and controller instead of
    // reusing an open one.
    if (_navigator->currentRoute() == QLatin1String("/settings/voiceScroll")) _navigator->back();
    QDir(_speech->basePath()).removeRecursively();
    QDir().mkpath(_speech->basePath());
    for (const QString& id : languages) _makeLanguage(id);
    // Defaults are restored before modelId is set, so slider values from an earlier test do not
    // carry over.
    _settings() = VoiceScroll();
    _settings().modelId = active;
    _fakeOwner = std::make_unique<FakePrompts>();
    _fake = _fakeOwner.get();
    // The cast gives both branches of the conditional the common type Prompts*.
    Prompts::setInstance(scripted ? static_cast<Prompts*>(_fake) : _windowPrompts.get());
    _navigator->push(QStringLiteral("/settings/voiceScroll"));
    QVERIFY(QTest::qWaitFor([this] { return _page() && _page()->isVisible(); }));
    // Only possible once the page is shown, since the controller is looked up through the
    // registry.
    _controller()->setRequestDelay(0);
    QTest::qWait(50);
  }
  QStringList _rowLabels() const {
    QStringList out;
    // The active language is drawn bold, so " [bold]" is added for any label at weight Bold or
    // above.
    for (SettingsRow* row : _page()->languageRows())
      out << row->label() + (row->labelView()->font().weight() >= QFont::Bold ? QStringLiteral(" [bold]") : QString());
    return out;
  }
  QList<bool> _switches() const {
    QList<bool> out;
    for (int i = 0; i < _page()->languageRows().size(); ++i) out << _page()->languageSwitch(i)->isChecked();
    return out;
  }
  QStringList _snackbars() const {
    QStringList out;
    for (const SnackbarRequest& s : _fake->snackbars()) out << s.message;
    return out;
  }
  // Waits until at least shown prompts are recorded, the shown-th (counting from 1) is of the
  // given kind, and a prompt is still open; shown 2, for example, checks prompts()[1].
  bool _waitForOpenPrompt(PromptKind kind, int shown) {
    return QTest::qWaitFor([this, kind, shown] {
      return int(_fake->prompts().size()) >= shown && _fake->prompts()[size_t(shown - 1)].kind == kind && _fake->openCount() > 0;
    });
  }
  void _save(const QString& name) {
    // The pause lets layout and animations settle before the window is grabbed into the artifact
    // file.
    QTest::qWait(350);
    QVERIFY(_window->grab().save(TestSupport::artifactPath(name)));
  }

 private Q_SLOTS:
  void initTestCase() {
    // HOME is set before anything else runs, so whatever setup resolves from HOME lands in the
    // temporary directory.
    qputenv("HOME", _home.path().toUtf8());
    TestSupport::loadTranslations();
    AppTranslations::setCurrentLocale(QLocale(QStringLiteral("en_US")));
    GlobalController::resetStaticForTesting();
    AppProfile::Inputs in;
    in.profileSetting = QStringLiteral("voice");
    // Points the vendor API at the local test server, so each download request is served from the
    // queued replies.
    in.apiUrl = _server.apiUrl();
    in.apiKey = QStringLiteral("test-api-key");
    GlobalController::setAppProfile(std::make_unique<AppProfile>(AppProfile::build(in, {})));
    _store = std::make_unique<KeyValueStore>(_home.path(), QStringLiteral(".kestrivanevoice.db"));
    _store->load();
    GlobalController::setSettingsStore(_store.get());
    _global = ServiceRegistry::instance().put(std::make_unique<GlobalController>());
    _global->setDeviceInfo(Json{{"deviceInfoPlatform", "linux"}});
    VoskBridge::setLibraryPathForTesting(SpeechTest::standIn());
    _speech = std::make_unique<SpeechRecognizerService>(nullptr);
    auto recorder = std::make_unique<SpeechTest::FakeRecorder>();
    _recorder = recorder.get();
    _speech->setRecorder(std::move(recorder));
    // Zero delay so recording starts as soon as the microphone test asks for it.
    _speech->setLoopStartDelay(0);
    // Blocks on the initialize coroutine before the service is registered for the page to use.
    QCoro::waitFor(_speech->initialize());
    // The registry does not own the service; _speech does, which is why cleanupTestCase clears the
    // registry before resetting _speech.
    ServiceRegistry::instance().putUnowned<SpeechRecognizerService>(_speech.get());
    ThemeApplier::apply(AppThemes::getThemeData(AppThemeName::blue, Brightness::light));

    _window = TestSupport::appRouteWindow(_navigator, nullptr);
    _windowPrompts = std::make_unique<WidgetPrompts>(_window);
    _window->resize(1000, 720);
    _window->show();
    QVERIFY(QTest::qWaitForWindowExposed(_window));
    // Starting on /editor gives _open a route to push over and the back button a place to return
    // to.
    _navigator->replace(QStringLiteral("/editor"));
  }

  void cleanupTestCase() {
    // Prompts stop pointing at _windowPrompts before it is destroyed, and the window goes before
    // the registry and speech service it was built over.
    Prompts::setInstance(nullptr);
    _windowPrompts.reset();
    Navigator::setInstance(nullptr);
    delete _window;
    ServiceRegistry::instance().clear();
    _speech.reset();
    GlobalController::resetStaticForTesting();
  }

  void cleanup() {
    while (_windowPrompts->openCount()) _windowPrompts->closeTop();
    if (_fake)
      while (_fake->openCount()) _fake->closeTop();
    QCoro::waitFor(_speech->stop());
    // Some tests set device to false; it is restored so the next test finds an input device.
    _recorder->device = true;
  }

  // French is created first, yet English is listed first. Turning French on turns English off,
  // makes French active and stores it; turning it off again leaves no language active, stored as
  // JSON null.
  void switchesAreExclusiveAndTheActiveLanguageIsBold() {
    _open({french, english}, english);
    QCOMPARE(_rowLabels(), QStringList({"English - (v1.0) [bold]", "French - (v1.0)"}));
    QCOMPARE(_switches(), QList<bool>({true, false}));
    _save(QStringLiteral("voice-settings-two-languages.png"));

    QTest::mouseClick(_page()->languageSwitch(1), Qt::LeftButton);
    QTRY_COMPARE(_switches(), QList<bool>({false, true}));
    QCOMPARE(_rowLabels(), QStringList({"English - (v1.0)", "French - (v1.0) [bold]"}));
    QCOMPARE(_settings().modelId, french);
    QCOMPARE(_stored()["modelId"], Json("SRSModel-fr-1.0"));
    QTest::mouseClick(_page()->languageSwitch(1), Qt::LeftButton);
    QTRY_COMPARE(_switches(), QList<bool>({false, false}));
    QVERIFY(!_settings().modelId);
    QCOMPARE(_stored()["modelId"], Json(nullptr));
  }

  // A switch that is on shows the theme's colour in both modes, as every other settings switch
  // does, never the title text's white; in dark mode made light enough to stand out from its tile
  // (the red theme's own colour is nearly as dark as the tile).
  void switchesThatAreOnShowTheThemesColour_data() {
    // One row for each of five themes, in light and in dark: ten rows.
    QTest::addColumn<AppThemeName>("name");
    QTest::addColumn<bool>("dark");
    for (AppThemeName name : {AppThemeName::blue, AppThemeName::red, AppThemeName::purple, AppThemeName::green,
                              AppThemeName::yellow})
      for (bool dark : {false, true})
        QTest::newRow(qPrintable(appThemeNameToString(name) + (dark ? " dark" : " light"))) << name << dark;
  }
  // The microphone switch is turned on so two switches that are on are sampled. In light mode the
  // thumb must be within 8 of the theme's toggle colour; in dark mode its hue must be within 12
  // degrees and its contrast to the tile at least 3.
  void switchesThatAreOnShowTheThemesColour() {
    QFETCH(AppThemeName, name);
    QFETCH(bool, dark);
    ThemeApplier::apply(AppThemes::getThemeData(name, dark ? Brightness::dark : Brightness::light));
    _open({english}, english);
    const auto mic = [this] { return _page()->findChild<AppSwitch*>(QStringLiteral("voiceScrollUseMicOnHost")); };
    QTest::mouseClick(mic(), Qt::LeftButton);
    QTRY_VERIFY(mic() && mic()->isChecked());
    // The pointer is moved to a corner and focus cleared so hover or focus styling does not change
    // the sampled pixels.
    QTest::mouseMove(_window, QPoint(2, _window->height() - 2));
    if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
    const QColor colour = AppThemes::currentTheme().toggleColor(ToggleState{true, false});
    for (AppSwitch* toggle : {_page()->languageSwitch(0), mic()}) {
      QVERIFY(toggle && toggle->isChecked());
      toggle->update();
      // Processing events paints the update before the grab.
      QCoreApplication::processEvents();
      const QImage shot = _window->grab().toImage();
      const QRect box(toggle->mapTo(_window, QPoint(0, 0)), toggle->size());
      // The thumb of a switch that is on, at the track's right end, and the tile around it.
      const QColor thumb = shot.pixelColor(box.center() + QPoint(10, 0));
      const QColor tile = shot.pixelColor(box.topLeft() + QPoint(1, 1));
      const QString what = QStringLiteral("%1: %2 on %3").arg(toggle->objectName(), thumb.name(), tile.name());
      if (dark) {
        QVERIFY2(qAbs(thumb.hslHue() - colour.hslHue()) <= 12, qPrintable(what + ", not of " + colour.name()));
        QVERIFY2(TestSupport::contrastRatio(thumb, tile) >= 3.0, qPrintable(what));
      } else {
        QVERIFY2(TestSupport::near(thumb.rgb(), colour.rgb(), 8), qPrintable(what + ", not " + colour.name()));
      }
    }
    // The blue light theme is restored for the tests that follow.
    ThemeApplier::apply(AppThemes::getThemeData(AppThemeName::blue, Brightness::light));
  }

  // A screen reader names every control it can reach, in the interface's language; switches are
  // check boxes with their state, sliders sliders with their value. The languages keep the
  // catalogue's names in every interface language.
  void everyControlIsNamedForAScreenReader_data() {
    // Three interface languages at 1000 px, above the 960 px threshold, and at 640 px, below it.
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("width");
    for (int width : {1000, 640}) {
      QTest::newRow(qPrintable(QStringLiteral("English %1").arg(width))) << "en_US" << width;
      QTest::newRow(qPrintable(QStringLiteral("French %1").arg(width))) << "fr_FR" << width;
      QTest::newRow(qPrintable(QStringLiteral("Spanish %1").arg(width))) << "es_ES" << width;
    }
  }
  void everyControlIsNamedForAScreenReader() {
    QFETCH(QString, locale);
    QFETCH(int, width);
    // The locale is set before _open so the new page is built with that language's texts.
    AppTranslations::setCurrentLocale(QLocale(locale));
    _window->resize(width, 720);
    _open({french, english}, english);
    // Narrow, the way back is the title bar's close button.
    QTRY_COMPARE(_page()->narrowBackButton()->isVisible(), width < 960);
    QCOMPARE(_rowLabels(), QStringList({"English - (v1.0) [bold]", "French - (v1.0)"}));
    const QStringList unnamed = TestSupport::unnamedControls(_window);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral("\n"))));
    const QList<AppSwitch*> switches = _page()->findChildren<AppSwitch*>();
    QVERIFY(!switches.isEmpty());
    for (AppSwitch* toggle : switches) {
      const QString said = TestSupport::announced(toggle);
      // The announcement has the form CheckBox "name" ... checked or unchecked; the second
      // startsWith rejects an empty name.
      QVERIFY2(said.startsWith(QStringLiteral("CheckBox \"")) && !said.startsWith(QStringLiteral("CheckBox \"\"")), qPrintable(said));
      QVERIFY2(said.endsWith(toggle->isChecked() ? QStringLiteral(" checked") : QStringLiteral(" unchecked")), qPrintable(said));
    }
    // The text between the first pair of quotes is the row's name, which stays "English - (v1.0)"
    // in French and Spanish too.
    QCOMPARE(TestSupport::announced(_page()->languageSwitch(0)).section(QLatin1Char('"'), 1, 1), QStringLiteral("English - (v1.0)"));
    if (width < 960)
      QCOMPARE(TestSupport::announced(_page()->narrowBackButton()).section(QLatin1Char('"'), 1, 1), tr_(QStringLiteral("voiceScrollBack")));
    const QList<StopSlider*> sliders = _page()->findChildren<StopSlider*>();
    QVERIFY(!sliders.isEmpty());
    for (StopSlider* slider : sliders) {
      QAccessibleInterface* node = QAccessible::queryAccessibleInterface(slider);
      QVERIFY(node && node->role() == QAccessible::Slider);
      QAccessibleValueInterface* value = node->valueInterface();
      QVERIFY2(value, qPrintable(TestSupport::announced(slider)));
      // Each slider must report a value between its minimum and its maximum and a non-empty value
      // text.
      QVERIFY(value->minimumValue().toDouble() <= value->currentValue().toDouble());
      QVERIFY(value->currentValue().toDouble() <= value->maximumValue().toDouble());
      QVERIFY2(!node->text(QAccessible::Value).isEmpty(), qPrintable(TestSupport::announced(slider)));
    }
    // Locale and width are restored so later tests see English at 1000 px.
    AppTranslations::setCurrentLocale(QLocale(QStringLiteral("en_US")));
    _window->resize(1000, 720);
  }

  // Each click writes to the store at once. Accuracy stop 4 stores 58, matching the values test;
  // opacity stop 3 stores 0.3 and is labelled "30". The microphone switch must store true as well.
  void slidersStoreTheirStopAtOnce() {
    _open({english}, english);
    struct Case {
      Slider slider;
      int stop;
      const char* key;
      Json stored;
      QString label;
    } cases[] = {{Slider::accuracy, 4, "accuracy", 58, "58"},
                 {Slider::startScroll, 1, "startScrollAfterTextRecognizedPercentage", 20, "20"},
                 {Slider::animationDuration, 9, "scrollAnimationDurationMs", 1000, "1000"},
                 {Slider::opacity, 3, "unrecognizedLineBackgroundOpacity", 0.3, "30"}};
    for (const Case& c : cases) {
      StopSlider* slider = _page()->slider(c.slider);
      // A click at stopX(stop) at mid-height lands on that stop.
      QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(int(slider->stopX(c.stop)), slider->height() / 2));
      QTRY_COMPARE(_stored()[c.key], c.stored);
      QCOMPARE(_page()->sliderLabel(c.slider), c.label);
    }
    QTest::mouseClick(_page()->useMicOnHostSwitch(), Qt::LeftButton);
    QTRY_COMPARE(_stored()["useMicOnHost"], Json(true));
  }

  // Each case reopens with English active and French. Cancelling keeps both; deleting French keeps
  // English active; deleting English leaves French listed and no language active, whose friendly
  // name is "Inactive".
  void deletingAsksFirstAndTheActiveLanguageLeavesNoneActive() {
    struct Case {
      const char* name;
      int row;
      bool confirm;
      QStringList left;
      std::optional<QString> active;
    } cases[] = {{"cancelled", 0, false, {"English - (v1.0) [bold]", "French - (v1.0)"}, english},
                 {"not the active one", 1, true, {"English - (v1.0) [bold]"}, english},
                 {"the active one", 0, true, {"French - (v1.0)"}, std::nullopt}};
    for (const Case& c : cases) {
      _open({english, french}, english);
      QTest::mouseClick(_page()->languageDeleteButton(c.row), Qt::LeftButton);
      // The confirmation must be prompt 1, since _open started a new FakePrompts and nothing else
      // was shown.
      QVERIFY2(_waitForOpenPrompt(PromptKind::confirmation, 1), c.name);
      QCOMPARE(_fake->prompts().back().message, QStringLiteral("Delete selected Voice Language?"));
      // Answered by pressing the button with the translated text.
      _fake->answerTop(FakePromptAnswer::press(tr_(c.confirm ? QStringLiteral("ok") : QStringLiteral("cancel"))));
      QTRY_COMPARE(_rowLabels(), c.left);
      QCOMPARE(_settings().modelId, c.active);
      if (!c.active) QCOMPARE(_speech->getVoiceLanguageFriendlyName(_settings().modelId), QStringLiteral("Inactive"));
    }
  }

  // Choosing a language that is here asks again; cancelling downloads nothing. One that is not
  // here downloads with its progress shown, is checked and listed, and is not activated.
  void aDownloadAsksBeforeReplacingAndShowsItsProgress() {
    // First round: the progress dialog (prompt 1, already closed), then the chooser (prompt 2).
    // English is chosen, already present, so a confirmation follows (prompt 3), and cancelling it
    // downloads nothing.
    _open({english}, english);
    const int before = int(_server.requests().size());
    _server.enqueue(offer());
    QTest::mouseClick(_page()->downloadButton(), Qt::LeftButton);
    QVERIFY(_waitForOpenPrompt(PromptKind::custom, 2));
    QCOMPARE(_fake->prompts()[0].kind, PromptKind::progress);
    QVERIFY(_fake->prompts()[0].closed);
    QCOMPARE(_fake->prompts()[1].title, QStringLiteral("Choose Voice Language to download"));
    _fake->answerTop(FakePromptAnswer::closeWith(QVariant(english)));
    QVERIFY(_waitForOpenPrompt(PromptKind::confirmation, 3));
    QCOMPARE(_fake->prompts()[2].message, QStringLiteral("Voice Language is already downloaded. Download it again?"));
    _fake->answerTop(FakePromptAnswer::press(tr_(QStringLiteral("cancel"))));
    QTest::qWait(100);
    // One request only, the list, so the cancelled confirmation sent no model request.
    QCOMPARE(int(_server.requests().size()), before + 1);
    QCOMPARE(_server.requests().last().path, QByteArray("/api/v1/SpeechRecognizer/ListModel"));
    const Json body = parseJson(_server.requests().last().body.toStdString());
    QCOMPARE(body["profileMode"], Json("voice"));
    QCOMPARE(body["deviceInfo"], _global->deviceInfo());

    QStringList progress;
    connect(_controller(), &SettingsVoiceScrollController::downloadProgressChanged, this,
            [&progress](const QString& text) { progress << text; });
    _server.enqueue(offer());
    _server.enqueue(archive());
    QTest::mouseClick(_page()->downloadButton(), Qt::LeftButton);
    // There is no new _open, so numbering goes on: prompts 1 to 3 are from the first round, 4 is
    // the new progress dialog and 5 is the chooser.
    QVERIFY(_waitForOpenPrompt(PromptKind::custom, 5));
    _fake->answerTop(FakePromptAnswer::closeWith(QVariant(spanish)));
    QTRY_COMPARE(_rowLabels(), QStringList({"English - (v1.0) [bold]", "Spanish - (v1.0)"}));
    QCOMPARE(_fake->prompts().back().kind, PromptKind::progress);
    QVERIFY(_fake->prompts().back().closed);
    QVERIFY(!progress.isEmpty());
    // Spanish is listed but English stays active, the progress ends at 100%, and the last request
    // asks for the Spanish model.
    QCOMPARE(progress.last(), QStringLiteral("Download 100%..."));
    QCOMPARE(_settings().modelId, english);
    QVERIFY(_snackbars().isEmpty());
    const Json asked = parseJson(_server.requests().last().body.toStdString());
    QCOMPARE(asked["modelId"], Json("SRSModel-es-1.0"));
  }

  // A transfer that stalls after its headers: the dialog's Cancel ends it at once and leaves
  // nothing of it; the user is not told of an error they chose.
  void aStalledDownloadIsLeftWithCancel() {
    _open({english}, english);
    // The listing of the base path's parent is taken before the download, so a partial file left
    // beside the language folders would show up as a difference.
    const QStringList before = QDir(QFileInfo(_speech->basePath()).path()).entryList(QDir::AllEntries | QDir::Hidden);
    _server.enqueue(offer());
    HttpReply stalled = archive();
    stalled.stallAfter = 10;
    _server.enqueue(stalled);
    QTest::mouseClick(_page()->downloadButton(), Qt::LeftButton);
    QVERIFY(_waitForOpenPrompt(PromptKind::custom, 2));
    _fake->answerTop(FakePromptAnswer::closeWith(QVariant(spanish)));
    QVERIFY(_waitForOpenPrompt(PromptKind::progress, 3));
    QCOMPARE(_fake->prompts().back().buttons, QStringList({tr_(QStringLiteral("cancel"))}));
    // The cancel waits for the GetModel request, so it ends the transfer itself and not the list
    // step.
    QVERIFY(QTest::qWaitFor([this] { return _server.requests().last().path.endsWith("GetModel"); }));
    _fake->answerTop(FakePromptAnswer::press(tr_(QStringLiteral("cancel"))));
    QTRY_VERIFY(_fake->prompts().back().closed);
    QTRY_COMPARE(QDir(QFileInfo(_speech->basePath()).path()).entryList(QDir::AllEntries | QDir::Hidden), before);
    QCOMPARE(_rowLabels(), QStringList({"English - (v1.0) [bold]"}));
    QVERIFY(_snackbars().isEmpty());
    // Nothing is left in the base path's own folder either.
    QCOMPARE(QDir(_speech->basePath()).entryList(QDir::Files | QDir::Hidden), QStringList());
  }

  void aLanguageThatFailsItsTestRecordingIsNotKept() {
    _open({english}, english);
    _server.enqueue(offer());
    // The archive's expected text is "hello world\n", so the test recognition fails and Spanish is
    // removed.
    _server.enqueue(archive("hello world\n"));
    QTest::mouseClick(_page()->downloadButton(), Qt::LeftButton);
    QVERIFY(_waitForOpenPrompt(PromptKind::custom, 2));
    _fake->answerTop(FakePromptAnswer::closeWith(QVariant(spanish)));
    QTRY_COMPARE(_snackbars().size(), 1);
    QCOMPARE(_snackbars().first(), QStringLiteral("The downloaded Voice Language is not valid, please try downloading "
                                                  "it again: Exception: Test Recognition does not match"));
    // One error snackbar carries the reason, no Spanish row is added, and no Spanish folder is
    // left.
    QCOMPARE(_fake->snackbars().front().type, MiscHelperSnackbarTypes::error);
    QCOMPARE(_rowLabels(), QStringList({"English - (v1.0) [bold]"}));
    QVERIFY(!QDir(QDir(_speech->basePath()).filePath(spanish)).exists());
  }

  void aVendorErrorShowsInASnackbar() {
    // No languages and none active; the vendor's errorMessage reply is shown with an "Error: "
    // prefix.
    _open({}, std::nullopt);
    _server.enqueue(json(R"({"errorMessage":"Not for this device"})"));
    QTest::mouseClick(_page()->downloadButton(), Qt::LeftButton);
    QTRY_COMPARE(_snackbars(), QStringList({"Error: Not for this device"}));
    QCOMPARE(int(_fake->prompts().size()), 1);  // the progress dialog only
    QVERIFY(_fake->prompts()[0].closed);
  }

  // The checks before the test opens anything, and a failure after them.
  void theMicrophoneTestTellsWhyItCannotStart() {
    // Each case fails before any dialog opens: no prompt is recorded, the recorder stays stopped
    // and no check is running. The French case checks that the message is translated.
    struct Case {
      const char* name;
      QStringList languages;
      std::optional<QString> active;
      bool device;
      QString snackbar;
      bool brokenModel = false;
      const char* locale = "en_US";
    } cases[] = {
        {"no active language", {english}, std::nullopt, true, "Please activate one of the downloaded Voice Language first"},
        {"no input device", {english}, english, false, "Cannot detect any Audio Input Device"},
        {"a model that does not load", {english}, english, true,
         "The Voice Language English - (v1.0) could not be loaded. Please delete it and download it again.", true},
        {"a model that does not load, in French", {french}, french, true,
         "La Langue Vocale French - (v1.0) n'a pas pu être chargée. Veuillez la supprimer et la télécharger à nouveau.", true,
         "fr_FR"},
    };
    for (const Case& c : cases) {
      AppTranslations::setCurrentLocale(QLocale(QString::fromLatin1(c.locale)));
      _open(c.languages, c.active);
      _recorder->device = c.device;
      if (c.brokenModel)
        QFile::remove(QDir(_speech->basePath()).filePath(c.active.value_or(QString()) + "/model/standin-model"));
      QTest::mouseClick(_page()->microphoneCheckButton(), Qt::LeftButton);
      QTRY_COMPARE(_snackbars(), QStringList({c.snackbar}));
      QVERIFY2(_fake->prompts().empty(), c.name);
      QCOMPARE(_recorder->state(), AudioRecorder::State::stopped);
      QVERIFY(!_controller()->isMicrophoneCheckRunning());
    }
    AppTranslations::setCurrentLocale(QLocale(QStringLiteral("en_US")));
  }

  // A language whose folder went while the application ran is no longer active either, so the
  // list and the active language agree, as at start-up.
  void anActiveLanguageWhoseFolderWentIsClearedWhenTheListIsRead() {
    // English is active but only French's folder exists, so reading the list clears modelId and
    // stores null.
    _open({french}, english);
    QCOMPARE(_rowLabels(), QStringList({"French - (v1.0)"}));
    QVERIFY(!_settings().modelId);
    QTRY_COMPARE(_stored()["modelId"], Json(nullptr));
  }

  // The folder of the active language goes while the screen is open: the microphone test that finds
  // it gone clears it, so the list, the switch and the stored settings all agree.
  void anActiveLanguageFoundGoneByTheMicrophoneTestIsCleared() {
    _open({english}, english);
    _recorder->device = true;
    QCOMPARE(_rowLabels(), QStringList({"English - (v1.0) [bold]"}));
    // English's folder is removed after the screen has listed it; only the microphone test finds
    // it gone.
    QDir(QDir(_speech->basePath()).filePath(english)).removeRecursively();
    QTest::mouseClick(_page()->microphoneCheckButton(), Qt::LeftButton);
    QTRY_COMPARE(_snackbars(), QStringList({"Unable to find the downloaded Voice Language files"}));
    QVERIFY(_fake->prompts().empty());
    QVERIFY(!_settings().modelId);
    QTRY_COMPARE(_stored()["modelId"], Json(nullptr));
    // The row disappears as well, so the list, the switch and the store agree.
    QTRY_COMPARE(_rowLabels(), QStringList());
  }

  // The microphone's stream ends by itself during the test: the meter stops and says so, with the
  // reason below, and a late level changes nothing.
  void theMicrophoneTestShowsAStreamThatEndedByItself() {
    // Real dialogs are used so the MicrophoneCheckView exists in the window.
    _open({english}, english, false);
    _recorder->device = true;
    QTest::mouseClick(_page()->microphoneCheckButton(), Qt::LeftButton);
    MicrophoneCheckView* view = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (view = _window->findChild<MicrophoneCheckView*>()) != nullptr; }));
    QTRY_COMPARE(_recorder->state(), AudioRecorder::State::recording);
    _recorder->say("partial:hello");
    // A level arrives only after the first recognition event, so the wait allows up to 2000 ms.
    QTRY_VERIFY_WITH_TIMEOUT(view->meter()->level().has_value(), 2000);
    QVERIFY(view->meter()->fill() > 0);
    // The level reads on the bar's grey and on its green alike.
    const auto meterContrast = [&] { return TestSupport::textContrast(view->meter()->grab().toImage(), view->meter()->rect()); };
    // By levelFill, -20 fills 0.5 of the bar and -1 fills 0.975, so the text is checked over both
    // colours.
    view->setLevel(-20);
    QVERIFY2(meterContrast() >= 4.5, qPrintable(QString::number(meterContrast())));
    view->setLevel(-1);
    QVERIFY2(meterContrast() >= 4.5, qPrintable(QString::number(meterContrast())));
    _recorder->endStream();
    QTRY_VERIFY(view->meter()->isStopped());
    QCOMPARE(view->meter()->text(), QStringLiteral("Stopped"));
    QCOMPARE(view->meter()->fill(), 0.0);
    QVERIFY2(meterContrast() >= 4.5, qPrintable(QString::number(meterContrast())));
    QCOMPARE(view->stoppedReason(), QStringLiteral("The microphone stopped"));
    // The reason shows in the dialog as it stands, not below its fold.
    auto* scroll = _windowPrompts->topPanel()->findChild<QScrollArea*>();
    QVERIFY(scroll);
    // A maximum of 0 means the content fits, so the reason shows without scrolling.
    QTRY_COMPARE(scroll->verticalScrollBar()->maximum(), 0);
    // A level after the stream has ended must leave the fill at 0.
    view->setLevel(-3);
    QCOMPARE(view->meter()->fill(), 0.0);
    _save(QStringLiteral("voice-microphone-test-stopped.png"));
    QPushButton* ok = nullptr;
    // The OK button is found by its translated text.
    for (QPushButton* b : _windowPrompts->topPanel()->findChildren<QPushButton*>())
      if (b->text() == tr_(QStringLiteral("ok"))) ok = b;
    QVERIFY(ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    QTRY_VERIFY(!_controller()->isMicrophoneCheckRunning());
  }

  // Without a vendor service in the build nothing is asked, and the user learns why.
  void aBuildWithoutVendorServiceSaysItCannotDownload() {
    // No languages, so the download button is the only path. An empty ApiHelper::Config makes the
    // click stop with a snackbar and no request; the real config is restored for later tests.
    _open({}, std::nullopt);
    const qsizetype asked = _server.requests().size();
    _speech->setApiConfig(ApiHelper::Config{});
    QTest::mouseClick(_page()->downloadButton(), Qt::LeftButton);
    QTRY_COMPARE(_snackbars(), QStringList({"This build cannot download Voice Languages: no vendor web service is set"}));
    QCOMPARE(_server.requests().size(), asked);
    _speech->setApiConfig({_server.apiUrl(), QStringLiteral("test-api-key"), QStringLiteral("ApiKey")});
  }

  // Dismissing the dialog stops the recorder, ends the check and leaves the speech service
  // inactive. The heard text is the partial result without its "partial:" prefix.
  void closingTheMicrophoneTestStopsRecording() {
    _open({english}, english);
    QStringList heard;
    connect(_controller(), &SettingsVoiceScrollController::microphoneTextChanged, this,
            [&heard](const QString& text) { heard << text; });
    QTest::mouseClick(_page()->microphoneCheckButton(), Qt::LeftButton);
    QVERIFY(_waitForOpenPrompt(PromptKind::custom, 1));
    QCOMPARE(_recorder->state(), AudioRecorder::State::recording);
    _recorder->say("partial:testing one two");
    QTRY_COMPARE(heard, QStringList({"testing one two"}));
    _fake->answerTop(FakePromptAnswer::dismiss());
    QTRY_COMPARE(_recorder->state(), AudioRecorder::State::stopped);
    QTRY_VERIFY(!_controller()->isMicrophoneCheckRunning());
    QCOMPARE(_speech->activeState(), SpeechRecognizerActiveState::inactive);
  }

  // The pictures, with the window's own prompts.
  void picturesOfTheDownloadDialogAndTheMicrophoneTest() {
    // Six chunks 250 ms apart keep the download running long enough to photograph its progress.
    _open({english}, english, false);
    _server.enqueue(offer());
    _server.enqueue(archive("hello world", 6, 250));
    QTest::mouseClick(_page()->downloadButton(), Qt::LeftButton);
    VoiceLanguageOfferList* list = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (list = _window->findChild<VoiceLanguageOfferList*>()) != nullptr; }));
    // Every offer label must be plain text, so a language name is never read as rich text.
    for (QLabel* name : list->findChildren<QLabel*>()) QCOMPARE(name->textFormat(), Qt::PlainText);
    _save(QStringLiteral("voice-download-dialog.png"));
    QTest::mouseClick(list->downloadButton(spanish), Qt::LeftButton);
    QLabel* progress = nullptr;
    QVERIFY(QTest::qWaitFor([&] {
      progress = _window->findChild<QLabel*>(QStringLiteral("voiceScrollDownloadProgress"));
      // The wait ends on a progress text that is not yet 100%, so the picture shows a download in
      // progress.
      return progress && progress->text().startsWith(QStringLiteral("Download ")) && !progress->text().contains(QStringLiteral("100"));
    }, 5000));
    _save(QStringLiteral("voice-download-progress.png"));
    QTRY_COMPARE_WITH_TIMEOUT(_page()->languageRows().size(), 2, 5000);

    QTest::mouseClick(_page()->microphoneCheckButton(), Qt::LeftButton);
    MicrophoneCheckView* view = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (view = _window->findChild<MicrophoneCheckView*>()) != nullptr; }));
    // Before any level arrives, the meter reads "0 dB" with an empty bar.
    QCOMPARE(view->meter()->text(), QStringLiteral("0 dB"));
    QCOMPARE(view->meter()->fill(), 0.0);
    _recorder->say("partial:good evening and welcome");
    QTRY_COMPARE(view->recognizedText(), QStringLiteral("good evening and welcome"));
    QTRY_VERIFY_WITH_TIMEOUT(view->meter()->level().has_value(), 2000);
    QVERIFY(view->meter()->fill() > 0);
    _save(QStringLiteral("voice-microphone-test.png"));
    QPushButton* ok = nullptr;
    for (QPushButton* b : _windowPrompts->topPanel()->findChildren<QPushButton*>())
      if (b->text() == tr_(QStringLiteral("ok"))) ok = b;
    QVERIFY(ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    QTRY_COMPARE(_recorder->state(), AudioRecorder::State::stopped);
  }

  void theBackButtonStandsInTheListWhenWideAndInTheTitleBarWhenNarrow() {
    // backs lists the page's visible buttons whose object name contains "back". At exactly 960 px
    // only the wide one shows, since the narrow one needs less than 960; at 640 px only the narrow
    // one shows.
    _open({english}, english);
    // One way back at each width: the frame adds no arrow of its own beside the page's.
    const auto backs = [this] {
      QStringList shown;
      for (auto* button : _navigator->currentPage()->findChildren<QAbstractButton*>())
        if (button->isVisible() && button->objectName().contains(QLatin1String("back"), Qt::CaseInsensitive))
          shown << button->objectName();
      return shown;
    };
    QVERIFY(_page()->wideBackButton()->isVisible());
    QVERIFY(!_page()->narrowBackButton()->isVisible());
    _window->resize(960, 720);
    QTRY_COMPARE(backs(), QStringList{QStringLiteral("voiceScrollBack")});
    _window->resize(640, 720);
    QTRY_VERIFY(!_page()->wideBackButton()->isVisible());
    QVERIFY(_page()->narrowBackButton()->isVisible());
    QCOMPARE(backs(), QStringList{QStringLiteral("voiceScrollNarrowBack")});
    QTest::mouseClick(_page()->narrowBackButton(), Qt::LeftButton);
    QTRY_COMPARE(_navigator->currentRoute(), QStringLiteral("/editor"));
    // Going back to /editor unregisters the screen's controller.
    QVERIFY(!ServiceRegistry::instance().isRegistered<SettingsVoiceScrollController>());
    _window->resize(1000, 720);
  }
};

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TstSettingsVoiceScroll)
#include "tst_settings_voice_scroll.moc"
