// The properties form over real levels, used as a person would: clicks, menus, the real custom
// dialog and snackbars over a real window; and pictures of it at the Settings and Script levels.
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QAbstractScrollArea>
#include <QtTest>
#include "core/async.h"
#include "core/service_registry.h"
#include "core/utils/app_fonts.h"
#include "core/utils/theme_applier.h"
#include "core/values/app_themes.h"
#include "core/widget_prompts.h"
#include "core/widgets/line_limited_label.h"
#include "core/widgets/snackbar.h"
#include "core/window_manager.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/widgets/app_scaffold.h"
#include "globals/widgets/app_switch.h"
#include "globals/widgets/color_picker_button.h"
#include "globals/widgets/material_color_picker.h"
#include "globals/widgets/popup_menu_button.h"
#include "globals/widgets/settings_content.h"
#include "globals/widgets/settings_header.h"
#include "globals/widgets/settings_row.h"
#include "globals/widgets/settings_value.h"
#include "globals/widgets/stop_slider.h"
#include "globals/widgets/stop_slider.h"
#include "support/picture_contrast.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

namespace {
struct Chain {
  std::shared_ptr<Properties> settings = Properties::defaults();
  std::shared_ptr<Properties> document = std::make_shared<Properties>(QStringLiteral("Document"), settings);
  std::shared_ptr<Properties> script = std::make_shared<Properties>(QStringLiteral("Script"), document);
};

// The editor's sheets: top insets of 12 for headers, 8 above and below rows.
SettingsContentOptions sheetOptions(QStringList* changes) {
  // scriptName is what a script level's main header shows, as in "Script: Intro Properties". When
  // changes is null no callback is set, so sheets built with nullptr report nothing.
  SettingsContentOptions o;
  o.scriptName = QStringLiteral("Intro");
  o.headerPadding = QMargins(0, 12, 0, 0);
  o.rowPadding = QMargins(0, 8, 0, 8);
  if (changes) o.onPropertyChanged = [changes](const QString& key) { *changes << key; };
  return o;
}

// Reads only the value stored on this level, never one inherited from above. An unset key, or a
// value holding another alternative, gives T's default, so own<double> on an unset key gives 0.0.
template <typename T>
T own(const Properties& level, const char* key) {
  const PropertyValue v = level.ownValue(QString::fromLatin1(key));
  return std::holds_alternative<T>(v) ? std::get<T>(v) : T{};
}

// A level holds a key itself exactly when its own value is not std::monostate, so an inherited
// value counts as not own.
bool isOwn(const Properties& level, const char* key) {
  return !std::holds_alternative<std::monostate>(level.ownValue(QString::fromLatin1(key)));
}

// Finds the editing widget of a key's value cell: the control itself when it is a W, else the
// first W among its children, as sliders sit inside a wrapper with a caption. Gives nullptr when
// the form has no cell for the key.
template <typename W>
W* controlOf(SettingsContent& form, const char* key) {
  SettingsValue* value = form.value(QString::fromLatin1(key));
  if (!value) return nullptr;
  if (auto* w = qobject_cast<W*>(value->control())) return w;
  return value->control()->findChild<W*>();
}
}  // namespace

// All tests share one real window and one WidgetPrompts made in initTestCase. cleanup closes every
// open prompt and snackbar after each test, so a dialog or message left by one test never answers
// for the next.
class TestSettingsContent : public QObject {
  Q_OBJECT

  QWidget* _window = nullptr;
  // Owned here but also installed as the global Prompts instance, which is why cleanupTestCase
  // uninstalls it before this pointer is reset.
  std::unique_ptr<WidgetPrompts> _prompts;

  // Shows the form in the test window, filling it.
  void _host(SettingsContent& form, QSize size = {1000, 760}) {
    // The form is a stack object in each test, so it is a child of _window only until it goes out
    // of scope and its destructor detaches it.
    _window->resize(size);
    form.setParent(_window);
    form.setGeometry(_window->rect());
    form.show();
  }

  // Opens a drop-down as a user does and clicks the entry standing for value.
  bool _choose(PopupMenuButton* button, const QString& value) {
    // Entries are matched on their data, not their text, e.g. "[CUSTOM]" or "24". Returns false
    // when the click opened no menu or no entry matches; in the latter case the menu is closed so
    // no popup is left for the next step.
    QTest::mouseClick(button, Qt::LeftButton);
    QMenu* menu = button->menu();
    if (!menu || !QTest::qWaitForWindowExposed(menu)) return false;
    for (QAction* action : menu->actions())
      if (action->data().toString() == value) {
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        return true;
      }
    menu->close();
    return false;
  }

  // Null while no panel is open, so callers poll it with QTRY_VERIFY until the custom value dialog
  // appears; the field is found by its object name.
  QLineEdit* _customField() const {
    QWidget* panel = _prompts->topPanel();
    return panel ? panel->findChild<QLineEdit*>(QStringLiteral("customValueField")) : nullptr;
  }

  // Clicks the first button on the top panel whose text equals label, and fails the current test
  // when none matches.
  void _press(const QString& label) {
    for (auto* button : _prompts->topPanel()->findChildren<QPushButton*>())
      if (button->text() == label) return QTest::mouseClick(button, Qt::LeftButton);
    QFAIL(qPrintable("no button " + label));
  }

  // Joins the texts of all labels in the current snackbar with '|', so a check can look for a
  // message with contains. Gives an empty string when no snackbar shows.
  QString _snackbarText() const {
    Snackbar* bar = _prompts->currentSnackbar();
    if (!bar) return {};
    QStringList texts;
    for (QLabel* label : bar->findChildren<QLabel*>()) texts << label->text();
    return texts.join('|');
  }

  // Dismisses snackbars one at a time and waits until each is no longer current, since dismissal
  // may finish after the call returns. A queued snackbar that becomes current is dismissed in
  // turn.
  void _clearSnackbars() {
    while (Snackbar* bar = _prompts->currentSnackbar()) {
      bar->dismiss();
      QTRY_VERIFY(_prompts->currentSnackbar() != bar);
    }
  }

 private Q_SLOTS:
  // Order matters here. Test mode keeps standard paths apart from the user's own, and the English
  // locale fixes the texts the tests compare. The profile and theme exist before any form is
  // built. The window is shown and made active before WindowManager and the prompts attach to it,
  // since prompts and menus open over it.
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    AppTranslations::setCurrentLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    AppFonts::registerAll();
    GlobalController::resetStaticForTesting();
    AppProfile::Inputs in;
    GlobalController::setAppProfile(std::make_unique<AppProfile>(AppProfile::build(in, {})));
    ThemeApplier::apply(AppThemes::getThemeData());
    _window = new QWidget;
    _window->resize(1000, 760);
    _window->show();
    QVERIFY(QTest::qWaitForWindowExposed(_window));
    _window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(_window));
    WindowManager::instance().attach(_window);
    _prompts = std::make_unique<WidgetPrompts>(_window);
    Prompts::setInstance(_prompts.get());
  }

  // Teardown runs in reverse of setup: the global prompt pointer is cleared before the object it
  // points to is destroyed, and the window is deleted only after the manager lets go of it.
  void cleanupTestCase() {
    Prompts::setInstance(nullptr);
    _prompts.reset();
    WindowManager::instance().attach(nullptr);
    delete _window;
    ServiceRegistry::instance().clear();
    GlobalController::resetStaticForTesting();
  }

  // Runs after every test function, including failed ones, so dialogs left open by a failed check
  // are closed before the next test.
  void cleanup() {
    while (_prompts->openCount() > 0) _prompts->closeTop();
    _clearSnackbars();
  }

  // At the root level built from defaults there is no level above to restore to, so there is no
  // main header, no scroll area, no parent name and no restore button. Given the 17 display rows
  // and 2 control rows counted in disabledSectionsShowOnlyTheirNotice, 23 rows leave 4 for the
  // editor section.
  void settingsLevelHasNoMainHeaderAndNoRestoreButtons() {
    auto settings = Properties::defaults();
    SettingsContent form(settings);
    _host(form);
    QVERIFY(!form.mainHeader());
    QVERIFY(!form.scrollArea());
    QVERIFY(!form.parentLevelName());
    QStringList headers;
    for (SettingsHeader* h : form.sectionHeaders()) headers << h->shownText();
    QCOMPARE(headers, QStringList({"EDITOR DISPLAY", "PROMPTER DISPLAY", "PROMPTER CONTROL"}));
    QCOMPARE(form.rows().size(), 23);
    for (const QString& key : Properties::storedNames()) {
      QVERIFY2(form.value(key), qPrintable(key));
      QVERIFY2(!form.value(key)->restoreButton(), qPrintable(key));
    }
  }

  // The document owns 80 for the prompter font size, so that row's restore button is enabled. The
  // editor font size is only inherited, so its button just names the source and stays disabled.
  void documentLevelRestoresToTheSettingsValue() {
    Chain chain;
    chain.document->setPrompterFontSize(80.0);
    QStringList changes;
    SettingsContent form(chain.document, sheetOptions(&changes));
    _host(form);
    QVERIFY(form.mainHeader());
    QCOMPARE(form.mainHeader()->shownText(), QStringLiteral("Document Properties"));
    QVERIFY(!form.mainHeader()->divider());
    QPushButton* restore = form.value("prompterFontSize")->restoreButton();
    QCOMPARE(restore->text(), QStringLiteral("Restore to Settings's Default"));
    QVERIFY(restore->isEnabled());
    QPushButton* inherited = form.value("editorFontSize")->restoreButton();
    QCOMPARE(inherited->text(), QStringLiteral("Value from Settings's Default"));
    QVERIFY(!inherited->isEnabled());
    auto* size = controlOf<PopupMenuButton>(form, "prompterFontSize");
    QCOMPARE(size->shownText(), QStringLiteral("80"));

    // Restoring removes the document's own value, and the callback reports the key exactly once.
    QTest::mouseClick(restore, Qt::LeftButton);
    QCOMPARE(changes, QStringList({"prompterFontSize"}));
    QVERIFY(!isOwn(*chain.document, "prompterFontSize"));
    QCOMPARE(size->shownText(), QStringLiteral("64"));  // the parent's value, at once
    QCOMPARE(restore->text(), QStringLiteral("Value from Settings's Default"));
    QVERIFY(!restore->isEnabled());
    QCOMPARE(own<double>(*chain.settings, "prompterFontSize"), 64.0);  // the parent is never written
  }

  void scriptLevelNamesTheDocument() {
    Chain chain;
    // Only the cue marker switch is set on the script, so that row offers a restore while every
    // other row shows an inherited value.
    chain.script->setPrompterShowCueMarker(true);
    SettingsContent form(chain.script, sheetOptions(nullptr));
    _host(form);
    QCOMPARE(form.mainHeader()->shownText(), QStringLiteral("Script: Intro Properties"));
    // Sheet levels get a scroll area of their own, unlike the root.
    QVERIFY(form.scrollArea());
    // Neither the script nor the document holds the size: it comes from Settings, yet the button names Document.
    QCOMPARE(chain.script->prompterCueMarkerSize().inheritedFrom, std::optional<QString>("Settings"));
    QCOMPARE(form.value("keyPrompterCueMarkerSize")->restoreButton()->text(),
             QStringLiteral("Value from Document's Default"));
    QCOMPARE(form.value("prompterShowCueMarker")->restoreButton()->text(),
             QStringLiteral("Restore to Document's Default"));
    QVERIFY(controlOf<AppSwitch>(form, "prompterShowCueMarker")->isChecked());
  }

  // A sheet's form is walked by Tab through its rows' controls: the scroll area holding them is no
  // stop, so its frame never lies over their first letters, and a stop out of view is scrolled to.
  void theSheetsScrollAreaIsNoStop() {
    Chain chain;
    SettingsContent form(chain.script, sheetOptions(nullptr));
    _host(form);
    QVERIFY(form.scrollArea());
    _window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(_window));
    // Focus starts on the form with a Tab reason, then each of twelve Tab presses must land on
    // some widget. If focus ever rests on a QAbstractScrollArea, the failure message names its
    // class.
    form.setFocus(Qt::TabFocusReason);
    QList<QWidget*> stops;
    for (int i = 0; i < 12; ++i) {
      // The key goes to whatever holds focus, falling back to the window, as a real key press
      // would.
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : _window, Qt::Key_Tab);
      QWidget* now = QApplication::focusWidget();
      QVERIFY(now);
      QVERIFY2(!qobject_cast<QAbstractScrollArea*>(now), now->metaObject()->className());
      stops << now;
    }
    QWidget* last = stops.last();
    // The twelfth stop's rectangle, mapped into the viewport, must overlap the visible part, which
    // shows the area scrolled to follow focus.
    const QRect shown(last->mapTo(form.scrollArea()->viewport(), QPoint(0, 0)), last->size());
    QVERIFY2(form.scrollArea()->viewport()->rect().intersects(shown), "the focused row is out of view");
  }

  // Each kind of control, used by the pointer: the stored key reported, the value stored at this
  // level only, and restoring the row reports the same key.
  void changesAndRestoresReportTheStoredKey_data() {
    // Each row names a stored key, an action and the JSON the script level then holds. The action
    // is a click, menu:<entry data>, or stop:<index> on a slider. Opacity stops 1 and 11 store 0
    // and 10, and speed stops 1 and 10 store 0 and 9, so at these stops the stored number is one
    // below the stop index.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("stored");
    QTest::newRow("switch") << "keyPrompterShowSpeedIndicator" << "click" << "false";
    QTest::newRow("font name") << "prompterFontName" << "menu:Lora" << "\"Lora\"";
    QTest::newRow("font size") << "editorFontSize" << "menu:48" << "48.0";
    QTest::newRow("font height") << "prompterFontHeight" << "menu:1.5" << "1.5";
    QTest::newRow("cue image") << "keyPrompterCueMarkerImage" << "menu:Forward" << "\"Forward\"";
    QTest::newRow("progress type") << "keyPrompterProgressIndicatorType" << "menu:remainingTime" << "\"remainingTime\"";
    QTest::newRow("position") << "keyPrompterCueMarkerVerticalPosition" << "stop:0" << "0.0";
    QTest::newRow("size") << "keyPrompterCueMarkerSize" << "stop:7" << "128.0";
    QTest::newRow("opacity last stop") << "keyPrompterIndicatorOpacity" << "stop:11" << "10";
    QTest::newRow("opacity second stop") << "keyPrompterIndicatorOpacity" << "stop:1" << "0";
    QTest::newRow("speed last stop") << "prompterInitialSpeedIndex" << "stop:10" << "9";
    QTest::newRow("speed second stop") << "prompterInitialSpeedIndex" << "stop:1" << "0";
    // Stop 2 on the margin's start stores 10 as item1; item2 is written alongside it as 100.
    QTest::newRow("margin start") << "prompterHorizontalMargin" << "stop:2" << "{\"item1\":10.0,\"item2\":100.0}";
  }

  void changesAndRestoresReportTheStoredKey() {
    QFETCH(QString, key);
    QFETCH(QString, action);
    QFETCH(QString, stored);
    Chain chain;
    chain.settings->setPrompterInitialSpeedIndex(4);  // so that the speed's first stops change something
    // An inherited opacity of 6 likewise makes stops 1 and 11, which store 0 and 10, both differ
    // from the value already in effect.
    chain.settings->setPrompterIndicatorOpacity(6);
    QStringList changes;
    SettingsContent form(chain.script, sheetOptions(&changes));
    _host(form);
    SettingsValue* value = form.value(key);
    QVERIFY(value);
    // Sheets scroll, so the row is brought into view before its control is clicked.
    form.scrollArea()->ensureWidgetVisible(form.row(key));

    if (action == QLatin1String("click")) {
      QTest::mouseClick(value->control(), Qt::LeftButton);
    } else if (action.startsWith(QLatin1String("menu:"))) {
      QVERIFY(_choose(qobject_cast<PopupMenuButton*>(value->control()), action.mid(5)));
    } else {
      auto* slider = value->control()->findChild<StopSlider*>();
      const int stop = action.mid(5).toInt();
      // Clicks at the x of the wanted stop, half way down the slider, as a user taps a stop.
      QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(qRound(slider->stopX(stop)), slider->height() / 2));
    }
    QCOMPARE(changes, QStringList({key}));
    // Reads the script's own JSON for the key. For example, the "font size" row expects 48.0 after
    // picking 48 from the menu. The document must stay unwritten.
    const Json ownJson = chain.script->toJson()[toStd(key)];
    QCOMPARE(fromStd(ownJson.dump()), stored);
    QVERIFY(!isOwn(*chain.document, qPrintable(key)));
    QVERIFY(value->restoreButton()->isEnabled());

    // Restoring fires the callback a second time with the same key. It leaves the script without
    // an own value, which disables the button.
    QTest::mouseClick(value->restoreButton(), Qt::LeftButton);
    QCOMPARE(changes, QStringList({key, key}));
    QVERIFY(!isOwn(*chain.script, qPrintable(key)));
    QVERIFY(!value->restoreButton()->isEnabled());
  }

  void slidersShowTheirStoredValues() {
    auto settings = Properties::defaults();
    settings->setPrompterCueMarkerVerticalPosition(50.0);
    settings->setPrompterInitialSpeedIndex(0);
    settings->setPrompterHorizontalMargin(HorizontalMargin{12.5, 87.5});
    SettingsContent form(settings);
    _host(form);
    // The caption above each slider holds its shown value and is found by its object name,
    // sliderCaption.
    auto caption = [&](const char* key) { return form.value(key)->control()->findChild<QLabel*>("sliderCaption")->text(); };
    QCOMPARE(caption("keyPrompterCueMarkerVerticalPosition"), QStringLiteral("50 (Middle)"));
    // Speed index 0 is shown as 1, so the caption counts speeds from one.
    QCOMPARE(caption("prompterInitialSpeedIndex"), QStringLiteral("1"));
    QCOMPARE(caption("keyPrompterIndicatorOpacity"), QStringLiteral("6"));
    // 12.5 and 87.5 are shown rounded to 13 and 88, joined by an en dash.
    QCOMPARE(caption("prompterHorizontalMargin"), QString::fromUtf8("13 \u2013 88"));
    // The opacity thumb stands at the stored whole number, between two stops.
    auto* opacity = form.value("keyPrompterIndicatorOpacity")->control()->findChild<StopSlider*>();
    QVERIFY(opacity->thumbCenter(0).x() > opacity->stopX(6) && opacity->thumbCenter(0).x() < opacity->stopX(7));
    // Keys step on from the stop that stored the value: 6 -> 7.
    opacity->setFocus();
    // Right steps one stop on from where the stored value sits, so 6 becomes 7, then 8.
    QTest::keyClick(opacity, Qt::Key_Right);
    QCOMPARE(settings->prompterIndicatorOpacity().value, 7);
    QTest::keyClick(opacity, Qt::Key_Right);
    QCOMPARE(settings->prompterIndicatorOpacity().value, 8);
    // Home jumps to the first stop, which stores 0, so two Right presses are needed to reach 1.
    QTest::keyClick(opacity, Qt::Key_Home);
    QCOMPARE(settings->prompterIndicatorOpacity().value, 0);
    QTest::keyClick(opacity, Qt::Key_Right);  // the second stop stores 0 too
    QTest::keyClick(opacity, Qt::Key_Right);
    QCOMPARE(settings->prompterIndicatorOpacity().value, 1);

    // While an end of the margin range is dragged, both ends show their values as whole numbers
    // above the thumbs; let go, the labels go.
    auto* margin = form.value("prompterHorizontalMargin")->control()->findChild<StopSlider*>();
    QVERIFY(margin && margin->isRange());
    QVERIFY(margin->shownValueLabels().isEmpty());
    // Pressing on the start thumb begins a drag without moving it, and that alone shows both value
    // labels.
    QTest::mousePress(margin, Qt::LeftButton, {}, margin->thumbCenter(0).toPoint());
    QCOMPARE(margin->shownValueLabels(), QStringList({"15", "88"}));  // 12.5 snapped to 15; 87.5 rounded up
    // The move is sent as a raw event carrying the held left button, because a drag reads the
    // buttons held during the move. Stops are 5 apart on the margin, since stop 2 stores 10 and
    // stop 4 stores 20, so moving to stop 4 stores 20 as the start while the button is still down.
    const QPointF at(margin->stopX(4), margin->thumbCenter(0).y());
    QMouseEvent move(QEvent::MouseMove, at, margin->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(margin, &move);
    QCOMPARE(margin->shownValueLabels(), QStringList({"20", "88"}));
    QCOMPARE(settings->prompterHorizontalMargin().value.item1, 20.0);
    // Release ends the drag, and the labels are hidden again.
    QTest::mouseRelease(margin, Qt::LeftButton, {}, at.toPoint());
    QVERIFY(margin->shownValueLabels().isEmpty());
  }

  void customValueDialog_data() {
    // Rows give the typed text, the expected snackbar error and the menu's shown text afterwards.
    // Rejected input keeps the old shown value: 64 for the prompter size, 16 for the editor size,
    // "No Change" for a height. The size bounds are inclusive, so 128 passes while 128.01 and 0.5
    // fail. A height of 0 is accepted and then shows "No Change".
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("error");  // empty: accepted
    QTest::addColumn<QString>("shown");
    const QString size = QStringLiteral("Custom Font Size must be between 1 and 128");
    const QString height = QStringLiteral("Custom Font Height must be between 0 and 8");
    QTest::newRow("size 0.5") << "prompterFontSize" << "0.5" << size << "64";
    QTest::newRow("size 128") << "prompterFontSize" << "128" << "" << "128";
    QTest::newRow("size 128.01") << "prompterFontSize" << "128.01" << size << "64";
    QTest::newRow("size empty") << "editorFontSize" << "" << size << "16";
    QTest::newRow("size point") << "editorFontSize" << "." << size << "16";
    // The field stops taking digits after 12.34, and the menu shows one decimal, so 12.345 ends up
    // shown as 12.3.
    QTest::newRow("size 12.345 is cut") << "editorFontSize" << "12.345" << "" << "12.3";
    QTest::newRow("height 0") << "prompterFontHeight" << "0" << "" << "No Change";
    QTest::newRow("height 8") << "prompterFontHeight" << "8" << "" << "8";
    QTest::newRow("height 8.5") << "prompterFontHeight" << "8.5" << height << "No Change";
  }

  void customValueDialog() {
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QFETCH(QString, error);
    QFETCH(QString, shown);
    auto settings = Properties::defaults();
    QStringList changes;
    SettingsContentOptions options;
    options.onPropertyChanged = [&changes](const QString& k) { changes << k; };
    // Owned by the scroll area, so that a failed check still takes both away.
    auto scroll = std::make_unique<QScrollArea>(_window);
    // The form gets a plain scroll area here only so the row can be scrolled into view, as a
    // Settings-level form has none of its own.
    auto* form = new SettingsContent(settings, options);
    scroll->setWidgetResizable(true);
    scroll->setGeometry(_window->rect());
    scroll->setWidget(form);
    scroll->show();
    scroll->ensureWidgetVisible(form->row(key));
    auto* menu = qobject_cast<PopupMenuButton*>(form->value(key)->control());
    // The JSON is taken before the dialog, so a rejected value can be shown to leave the level
    // untouched.
    const QString before = fromStd(settings->toJson()[toStd(key)].dump());

    QVERIFY(_choose(menu, QStringLiteral("[CUSTOM]")));
    QTRY_VERIFY(_customField());
    QLineEdit* field = _customField();
    QTRY_VERIFY(field->hasFocus());
    QCOMPARE(field->selectedText(), field->text());  // all of the current value, ready to be typed over
    // Backspace deletes the selected text, so the typed characters replace the old value; the
    // "size empty" row types nothing after it.
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, typed);
    if (typed == QLatin1String("12.345")) QCOMPARE(field->text(), QStringLiteral("12.34"));
    _press(QStringLiteral("OK"));
    QCOMPARE(_prompts->openCount(), 0);  // closed before the value is checked
    // Waits for whichever outcome arrives: a reported change on success or an error snackbar on
    // failure.
    QTRY_VERIFY(!changes.isEmpty() || !_snackbarText().isEmpty());
    if (error.isEmpty()) {
      QCOMPARE(changes, QStringList({key}));
      QVERIFY(_snackbarText().isEmpty());
    } else {
      QVERIFY(changes.isEmpty());
      QVERIFY2(_snackbarText().contains(error), qPrintable(_snackbarText()));
      QCOMPARE(_prompts->currentSnackbar()->type(), MiscHelperSnackbarTypes::error);
      QCOMPARE(fromStd(settings->toJson()[toStd(key)].dump()), before);
    }
    QCOMPARE(menu->shownText(), shown);
  }

  void cancelOrEnterInTheCustomDialog() {
    auto settings = Properties::defaults();
    settings->setPrompterFontSize(15.25);
    SettingsContent form(settings);
    _host(form);
    auto* menu = qobject_cast<PopupMenuButton*>(form.value("prompterFontSize")->control());
    // 15.25 is shown as 15.3 with one decimal and matches no menu entry, so no entry is marked as
    // the shown one.
    QCOMPARE(menu->shownText(), QStringLiteral("15.3"));
    QVERIFY(!menu->shownEntry());

    QVERIFY(_choose(menu, QStringLiteral("[CUSTOM]")));
    QTRY_VERIFY(_customField());
    // The dialog opens filled with the shown text, not the full stored 15.25.
    QCOMPARE(_customField()->text(), QStringLiteral("15.3"));
    _press(QStringLiteral("Cancel"));
    // Cancel stores nothing, so the full 15.25 survives.
    QCOMPARE(settings->prompterFontSize().value, 15.25);

    // askCustomValue opens the same dialog directly. It is started through spawn, so the test goes
    // on to drive the dialog while it waits for an answer.
    spawn(form.askCustomValue(QStringLiteral("prompterFontSize")));
    QTRY_VERIFY(_customField());
    QTRY_VERIFY(_customField()->hasFocus());
    QCOMPARE(_customField()->selectedText(), QStringLiteral("15.3"));
    QTest::keyClick(_customField(), Qt::Key_Backspace);
    QTest::keyClicks(_customField(), QStringLiteral("40"));
    // Return confirms as OK does. The value may arrive after the key press returns, so the check
    // polls.
    QTest::keyClick(_customField(), Qt::Key_Return);
    QTRY_COMPARE(settings->prompterFontSize().value, 40.0);
    QCOMPARE(_prompts->openCount(), 0);
  }

  void colourRowsPickThroughTheDialog() {
    auto settings = Properties::defaults();
    QStringList changes;
    SettingsContentOptions options;
    options.onPropertyChanged = [&changes](const QString& k) { changes << k; };
    SettingsContent form(settings, options);
    _host(form);
    // The default editor background is white, and the picker opens with that colour's shade
    // preselected.
    auto* button = qobject_cast<ColorPickerButton*>(form.value("editorBackgroundColor")->control());
    QCOMPARE(button->color(), QColor(Qt::white));
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(_prompts->topPanel());
    auto* picker = _prompts->topPanel()->findChild<MaterialColorPicker*>();
    QVERIFY(picker);
    QCOMPARE(picker->selectedShade(), std::optional<int>(1));  // white, in the black group
    QTest::mouseClick(picker->groupStrip(), Qt::LeftButton, {}, picker->groupRect(5).center());  // indigo
    // Choosing a shade is enough to store the colour and report the key, with no confirm button
    // pressed. The stored value is ARGB, so 0xFF1A237E is fully opaque.
    QTest::mouseClick(picker->shadeStrip(), Qt::LeftButton, {}, picker->shadeRect(9).center());
    QTRY_COMPARE(changes, QStringList({"editorBackgroundColor"}));
    QCOMPARE(settings->editorBackgroundColor().value.value, 0xFF1A237Eu);
    QCOMPARE(button->color(), QColor::fromRgba(0xFF1A237E));
  }

  // Hiding the editor section removes its header and rows. Disabling a prompter section keeps its
  // header but replaces its rows with one italic, label-only notice that has no value cell.
  void disabledSectionsShowOnlyTheirNotice() {
    SettingsContentOptions options;
    options.hideEditorSection = true;
    options.prompterDisplayDisabled = true;
    SettingsContent form(Properties::defaults(), options);
    _host(form);
    QStringList headers;
    for (SettingsHeader* h : form.sectionHeaders()) headers << h->shownText();
    QCOMPARE(headers, QStringList({"PROMPTER DISPLAY", "PROMPTER CONTROL"}));
    const QList<SettingsRow*> rows = form.rows();
    QCOMPARE(rows.size(), 3);  // the notice, then the two control rows
    QVERIFY(rows[0]->isLabelOnly());
    QVERIFY(!rows[0]->valueBox());
    QCOMPARE(rows[0]->label(), QStringLiteral("(Host will use the launched Document's Prompter Display settings)"));
    QVERIFY(rows[0]->labelView()->font().italic());
    QVERIFY(!form.value("prompterFontName"));
    QVERIFY(!form.value("editorFontName"));
    QVERIFY(form.value("prompterInitialSpeedIndex"));

    options.prompterDisplayDisabled = false;
    options.prompterControlDisabled = true;
    form.setOptions(options);
    // Flushes deferred deletions, so the rows replaced by setOptions are gone before they are
    // counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(form.rows().size(), 18);  // 17 display rows and the control notice
    QCOMPARE(form.rows().last()->label(), QStringLiteral("(Host will use the launched Document's Prompter Control settings)"));
  }

  void followsTheLevelItsOwnerHandsIt() {
    Chain first, second;
    QStringList changes;
    SettingsContent form(first.script, sheetOptions(&changes));
    _host(form);
    form.setProperties(second.script);  // another script became active
    // Edits made after the switch go to the level the form was handed last.
    QTest::mouseClick(form.value("prompterShowCueMarker")->control(), Qt::LeftButton);
    QCOMPARE(second.script->prompterShowCueMarker().value, true);
    QVERIFY(!isOwn(*first.script, "prompterShowCueMarker"));
    QVERIFY(form.value("prompterShowCueMarker")->restoreButton()->isEnabled());

    // The settings were reset: a new root, shown without header or restore buttons.
    auto reset = Properties::defaults();
    reset->setPrompterFontSize(30.0);
    form.setProperties(reset);
    // Flushes deferred deletions, so the rows and header built for the script level are gone
    // before they are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!form.mainHeader());
    QVERIFY(!form.value("prompterFontSize")->restoreButton());
    QCOMPARE(qobject_cast<PopupMenuButton*>(form.value("prompterFontSize")->control())->shownText(), QStringLiteral("30"));
    QVERIFY(_choose(qobject_cast<PopupMenuButton*>(form.value("prompterFontSize")->control()), QStringLiteral("24")));
    QCOMPARE(reset->prompterFontSize().value, 24.0);
    // The other chain's settings stay at the default 64, so the form wrote only to the level it
    // now shows.
    QCOMPARE(second.settings->prompterFontSize().value, 64.0);
  }

  // Pictures of the settings screen's form (page background, primary text colour) and of the
  // script sheet's form with a restored value, in both themes, wide and narrow.
  void pictures_data() {
    QTest::addColumn<bool>("script");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("name");
    // Eight rows cover every mix of level, theme and width. 1100 counts as wide and 560 as narrow,
    // e.g. properties-form-script-narrow-dark.png.
    for (bool script : {false, true})
      for (bool dark : {false, true})
        for (int width : {1100, 560}) {
          const QString name = QStringLiteral("properties-form-%1-%2-%3.png")
                                   .arg(script ? "script" : "settings", width > 800 ? "wide" : "narrow", dark ? "dark" : "light");
          QTest::newRow(qPrintable(name)) << script << dark << width << name;
        }
  }

  void pictures() {
    QFETCH(bool, script);
    QFETCH(bool, dark);
    QFETCH(int, width);
    QFETCH(QString, name);
    // The theme is set for each row and put back to the default at the end.
    ThemeApplier::apply(AppThemes::getThemeData(AppThemeName::blue, dark ? Brightness::dark : Brightness::light));
    Chain chain;
    // Values are spread over all three levels, so the script sheet shows its own values, the
    // document's 72 once restored, and the settings' cue image inherited.
    chain.document->setPrompterFontSize(72.0);
    chain.script->setPrompterFontName(QStringLiteral("Merriweather"));
    chain.script->setPrompterFontSize(15.25);
    chain.script->setPrompterCueMarkerColor(ArgbColor{0xFFFF5722});
    chain.script->setPrompterHorizontalMargin(HorizontalMargin{10, 90});
    chain.script->setPrompterShowCueMarker(true);
    chain.settings->setPrompterCueMarkerImage(QStringLiteral("Double Arrow"));

    // The stage is owned by this unique_ptr until, for the settings picture, the scaffold takes it
    // as its body.
    auto ownedStage = std::make_unique<QWidget>();
    QWidget& stage = *ownedStage;
    auto* column = new QVBoxLayout(&stage);
    SettingsContent* form = nullptr;
    QWidget* frame = nullptr;
    // Side insets are 48 on wide pictures and 24 on narrow ones, used only by the settings screen.
    const int edge = width > 800 ? 48 : 24;
    if (script) {
      // The editor's sheet: the canvas colour, 48 at the sides and 12 above and below.
      stage.setAutoFillBackground(true);
      column->setContentsMargins(48, 12, 48, 12);
      form = new SettingsContent(chain.script, sheetOptions(nullptr), &stage);
      column->addWidget(form, 1);
      frame = &stage;
    } else {
      // The settings screen: the form in the page frame, on the page background.
      SettingsContentOptions o;
      o.headerPadding = QMargins(edge, 24, edge, 0);
      o.rowPadding = QMargins(edge, 8, edge, 8);
      o.usePrimaryTextColor = true;
      form = new SettingsContent(chain.settings, o);
      column->setContentsMargins(0, 0, 0, 12);
      column->addWidget(form);
      column->addStretch(1);
    }
    std::unique_ptr<AppScaffold> scaffold;
    if (!script) {
      AppScaffoldOptions options;
      options.title = tr_(QStringLiteral("settings"));
      options.titleAlignment = Qt::AlignCenter;
      options.hideDrawer = true;
      options.body = ownedStage.release();  // the frame owns its body
      scaffold = std::make_unique<AppScaffold>(std::move(options));
      frame = scaffold.get();
    }
    // A restored value: the script's font size goes back to the document's.
    frame->resize(width, 800);
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    if (script) {
      // Restoring drops the script's own 15.25, so the document's 72 shows.
      QTest::mouseClick(form->value("prompterFontSize")->restoreButton(), Qt::LeftButton);
      QCOMPARE(qobject_cast<PopupMenuButton*>(form->value("prompterFontSize")->control())->shownText(), QStringLiteral("72"));
    }
    // Tall enough for the whole form, so that the picture shows every row.
    QWidget* body = form->scrollArea() ? form->scrollArea()->widget() : form;
    // Height is the main header (none at the root) plus the body's height for this width plus 24
    // spare. The frame then gets 24 more for a sheet, or the title bar and 12 for the settings
    // screen.
    const int formHeight = (form->mainHeader() ? form->mainHeader()->sizeHint().height() : 0) +
                           body->heightForWidth(form->width()) + 24;
    frame->resize(width, formHeight + (script ? 24 : AppScaffold::titleBarHeight + 12));
    QTest::qWait(50);
    // The sheet's own scroll area gets what it needs to show everything.
    for (int i = 0; i < 5 && form->scrollArea() && form->scrollArea()->verticalScrollBar()->maximum() > 0; ++i) {
      // Each round grows the frame by what the scroll bar can still scroll. The loop stops after
      // five rounds or once nothing is left to scroll.
      frame->resize(width, frame->height() + form->scrollArea()->verticalScrollBar()->maximum());
      QTest::qWait(20);
    }
    // Nothing is cut: every label shows whole, and every value box lies inside its row.
    for (SettingsRow* row : form->rows()) {
      QVERIFY2(!row->labelView()->isCut(row->labelView()->width()), qPrintable(row->label()));
      if (row->valueBox()) QVERIFY2(row->rect().contains(row->valueBox()->geometry()), qPrintable(row->label()));
    }
    if (form->scrollArea()) QVERIFY(form->scrollArea()->verticalScrollBar()->maximum() == 0);
    // The picture is saved as a test artifact, and only the script picture is also checked for
    // contrast.
    const QImage shot = frame->grab().toImage();
    QVERIFY(shot.save(TestSupport::artifactPath(name)));
    if (script) {
      // A value taken from the level above says so, disabled but readable.
      QPushButton* inherited = nullptr;
      // Takes the first visible, disabled restore button in stored-key order, which belongs to an
      // inherited value.
      for (const QString& key : Properties::storedNames())
        if (SettingsValue* value = form->value(key); !inherited && value && value->restoreButton() &&
                                                    value->restoreButton()->isVisible() && !value->restoreButton()->isEnabled())
          inherited = value->restoreButton();
      QVERIFY(inherited);
      const QRect area(inherited->mapTo(frame, QPoint(0, 0)), inherited->size());
      // The text contrast in the button's area must reach 4.5, so the disabled text stays
      // readable; a failure shows the measured ratio.
      const double contrast = TestSupport::textContrast(shot, area);
      QVERIFY2(contrast >= 4.5, qPrintable(QString::number(contrast)));
    }
    ThemeApplier::apply(AppThemes::getThemeData());
  }
};

// Creates the application and runs each private slot as a test. The .moc include supplies the
// meta-object code for the Q_OBJECT class defined in this .cpp.
QTEST_MAIN(TestSettingsContent)
#include "tst_settings_content.moc"
