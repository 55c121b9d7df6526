// The shortcut field: its capture rule over key presses as a person types them, the on-screen
// keyboard's formatter, and the field inside a real dialog of the window.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyleHints>
#include <QVBoxLayout>
#include <QtTest>
#include "core/async.h"
#include "core/utils/logical_keys.h"
#include "core/utils/misc_helper.h"
#include "core/widget_prompts.h"
#include "core/widgets/line_limited_label.h"
#include "core/window_manager.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/widgets/keyboard_shortcut_field.h"
#include "translations/app_translations.h"

namespace {
// One key as a person presses it; the modifiers default to none, so rows can list plain keys as
// {Qt::Key_Up}.
struct Press {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// Hosts a field in a shown window and gives its line edit the focus, so that QTest::keyClick on
// the line edit reaches the field's capture rule.
struct FieldWindow {
  QWidget window;
  KeyboardShortcutField* field = nullptr;
  // Every value the field reports, in order; an empty optional is a report that the shortcut was
  // cleared, so the size counts reports of both kinds.
  QList<std::optional<KeyboardInputCommand>> reported;

  explicit FieldWindow(bool allowPrompterKeys, QList<KeyboardInputCommand> existing = {}) {
    KeyboardShortcutFieldOptions options;
    options.fieldLabel = QStringLiteral("Shortcut");
    options.allowPrompterKeys = allowPrompterKeys;
    options.existingShortcuts = std::move(existing);
    options.onShortcutChanged = [this](std::optional<KeyboardInputCommand> s) { reported << s; };
    field = new KeyboardShortcutField(std::move(options), &window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(field);
    window.resize(320, 160);
    window.show();
    field->lineEdit()->setFocus();
  }
};
}  // namespace

// Needed so that QList<Press> can be a column of the test data.
Q_DECLARE_METATYPE(QList<Press>)

class TestKeyboardShortcutField : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // The expected error texts below are the English ones, so the locale is fixed before any test
  // runs.
  void initTestCase() { AppTranslations::setCurrentLocale(QLocale(QLocale::English, QLocale::UnitedStates)); }

  void capture_data() {
    QTest::addColumn<bool>("allowPrompterKeys");
    QTest::addColumn<QList<Press>>("presses");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("reports");
    // Filled with the label the field shows: reserved.arg("Tab") gives "The entered shortcut key:
    // Tab is reserved".
    const QString reserved = QStringLiteral("The entered shortcut key: %1 is reserved");
    // A modifier pressed alone gives no text, no error and no report; the field goes on waiting
    // for the key it modifies.
    QTest::newRow("Shift alone records nothing") << false << QList<Press>{{Qt::Key_Shift, Qt::ShiftModifier}} << "" << ""
                                                 << 0;
    QTest::newRow("Shift then A") << false
                                  << QList<Press>{{Qt::Key_Shift, Qt::ShiftModifier}, {Qt::Key_A, Qt::ShiftModifier}}
                                  << "Shift-A" << "" << 1;
    QTest::newRow("Control Alt F5") << false << QList<Press>{{Qt::Key_F5, Qt::ControlModifier | Qt::AltModifier}}
                                    << "Control-Alt-F5" << "" << 1;
    // With prompter keys not allowed, Up is refused; the label in the message carries the
    // modifiers too, as the next row shows.
    QTest::newRow("Up is a prompter key") << false << QList<Press>{{Qt::Key_Up}} << "" << reserved.arg("Arrow Up") << 0;
    QTest::newRow("Shift+Up too") << false << QList<Press>{{Qt::Key_Up, Qt::ShiftModifier}} << ""
                                  << reserved.arg("Shift-Arrow Up") << 0;
    QTest::newRow("Up where prompter keys are allowed") << true << QList<Press>{{Qt::Key_Up}} << "Arrow Up" << "" << 1;
    // Tab is refused even where allowPrompterKeys is true.
    QTest::newRow("Tab is always reserved") << true << QList<Press>{{Qt::Key_Tab}} << "" << reserved.arg("Tab") << 0;
    // K is accepted and reported once; Space is then refused, the text stays "K" and no second
    // report follows.
    QTest::newRow("a refused key keeps the shortcut before it")
        << false << QList<Press>{{Qt::Key_K}, {Qt::Key_Space}} << "K" << reserved.arg("Space") << 1;
    // Escape is refused here because prompter keys are not allowed; Control-1 is then accepted,
    // its report is the only one and the error is empty again.
    QTest::newRow("the next accepted key clears the error")
        << false << QList<Press>{{Qt::Key_Escape}, {Qt::Key_1, Qt::ControlModifier}} << "Control-1" << "" << 1;
  }

  // Each press goes straight to the line edit; the test then checks the shown text, the error and
  // how many times the callback ran.
  void capture() {
    QFETCH(bool, allowPrompterKeys);
    QFETCH(QList<Press>, presses);
    QFETCH(QString, text);
    QFETCH(QString, error);
    QFETCH(int, reports);
    FieldWindow w(allowPrompterKeys);
    for (const Press& p : presses) QTest::keyClick(w.field->lineEdit(), p.key, p.modifiers);
    QCOMPARE(w.field->text(), text);
    QCOMPARE(w.field->errorText(), error);
    QCOMPARE(w.reported.size(), reports);
  }

  // Shift-W is already taken, so pressing it sets the error and leaves no shortcut without
  // reporting; plain W is accepted, and clear() reports an empty optional: two reports in all.
  void aShortcutInUseIsRefusedAndClearingReportsNone() {
    FieldWindow w(false, {KeyboardInputCommand(LogicalKeys::fromQtKey(Qt::Key_W), false, true, false)});
    QTest::keyClick(w.field->lineEdit(), Qt::Key_W, Qt::ShiftModifier);
    QCOMPARE(w.field->errorText(), QStringLiteral("Bookmark with shortcut: 'Shift-W' is already exist"));
    QVERIFY(!w.field->shortcut());
    QTest::keyClick(w.field->lineEdit(), Qt::Key_W);
    QCOMPARE(w.field->text(), QStringLiteral("W"));
    w.field->clear();
    QCOMPARE(w.reported.size(), 2);
    QVERIFY(!w.reported.last().has_value());
    QVERIFY(w.field->text().isEmpty());
  }

  // formatEditUpdate takes the old and the new edit text and returns what the field shows: only
  // the newly typed character, as a capital, so "A" then "Ab" shows "B".
  void onScreenKeyboardTypesOneCapital() {
    KeyboardShortcutFieldOptions options;
    options.useSoftKeyboard = true;
    // Built without a parent or window; formatEditUpdate is called directly.
    KeyboardShortcutField field(options);
    QCOMPARE(field.formatEditUpdate(QString(), QStringLiteral("a")), QStringLiteral("A"));
    QCOMPARE(field.shortcut()->logicalKeyId, LogicalKeys::fromQtKey(Qt::Key_A));
    QCOMPARE(field.formatEditUpdate(QStringLiteral("A"), QStringLiteral("Ab")), QStringLiteral("B"));
    // Two characters at once (a paste) are no key.
    QCOMPARE(field.formatEditUpdate(QString(), QStringLiteral("xy")), QString());
    QCOMPARE(field.shortcut()->logicalKeyId, LogicalKeys::fromQtKey(Qt::Key_B));
  }

  // What the on-screen keyboard types is read against what the field shows: Space shows as a
  // blank, and a letter typed after it is that letter.
  void onScreenTypingStartsFromTheFieldsText() {
    KeyboardShortcutFieldOptions options;
    options.useSoftKeyboard = true;
    options.allowPrompterKeys = true;
    QWidget window;
    auto* field = new KeyboardShortcutField(options, &window);
    (new QVBoxLayout(&window))->addWidget(field);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Sends what an on-screen keyboard commits: an input method event with no preedit text and the
    // typed text as its commit string.
    auto type = [field](const QString& text) {
      QInputMethodEvent event(QString(), {});
      event.setCommitString(text);
      QApplication::sendEvent(field->lineEdit(), &event);
    };
    type(QStringLiteral(" "));
    QCOMPARE(field->shortcut()->getKeyLabel(), QStringLiteral("Space"));
    // Space is shown as a blank, while its label is "Space".
    QCOMPARE(field->text(), QStringLiteral(" "));
    type(QStringLiteral("a"));
    // The "a" typed after the blank replaces it and shows as "A".
    QCOMPARE(field->text(), QStringLiteral("A"));
    QCOMPARE(field->shortcut()->getKeyLabel(), QStringLiteral("A"));
  }

  void helpAndErrorTextsStopAtEightLines() {
    KeyboardShortcutFieldOptions options;
    // Repeated 40 times so that at a width of 240 the text runs past maxLines and must be cut.
    options.helperText = QStringLiteral("Type in keyboard shortcut keys here. ").repeated(40);
    KeyboardShortcutField field(options);
    field.resize(240, field.sizeHint().height());
    QCOMPARE(field.helperLabel()->lines(240).size(), KeyboardShortcutField::maxLines);
    QVERIFY(field.helperLabel()->isCut(240));
    QCOMPARE(field.errorLabel()->maxLines(), KeyboardShortcutField::maxLines);
    // Tab with all three modifiers is refused; the message lists them in the order Control, Shift,
    // Alt.
    field.processLogicalKey(LogicalKeyIds::tab, true, true, true);
    QCOMPARE(field.errorLabel()->text(), QStringLiteral("The entered shortcut key: Control-Shift-Alt-Tab is reserved"));
  }

  // The field shows a cursor while it waits for a shortcut, and none once it has stopped.
  void theCursorShowsWhileTheFieldWaits() {
    QGuiApplication::styleHints()->setCursorFlashTime(0);  // no blinking: the cursor is drawn or not
    FieldWindow w(true);
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    QLineEdit* edit = w.field->lineEdit();
    QTRY_VERIFY(edit->hasFocus());
    // Counts the pixels in a band 9 px wide around the centre, over the middle third of the
    // height, whose grey level differs by more than 60 from a sample taken at a quarter of the
    // width; 0 means nothing is drawn there.
    auto inkInTheMiddle = [edit] {
      const QImage image = edit->grab().toImage();
      const QColor base = image.pixelColor(image.width() / 4, image.height() / 2);
      int ink = 0;
      for (int x = image.width() / 2 - 4; x <= image.width() / 2 + 4; ++x)
        for (int y = image.height() / 3; y < 2 * image.height() / 3; ++y)
          if (qAbs(qGray(image.pixel(x, y)) - qGray(base.rgb())) > 60) ++ink;
      return ink;
    };
    // Focused by setFocus without a Tab reason, the empty field starts out waiting and editable.
    QVERIFY(w.field->isRecording());
    QVERIFY(!edit->isReadOnly());
    // One accepted key ends the waiting.
    QTest::keyClick(edit, Qt::Key_K);
    QVERIFY(!w.field->isRecording());
    QTest::keyClick(edit, Qt::Key_Backspace);  // cleared, waiting again
    QVERIFY(w.field->isRecording());
    QVERIFY(w.field->text().isEmpty());
    QVERIFY(!edit->isReadOnly());
    // Reached by Tab, the empty field leaves Escape and Return to the dialog and shows no cursor.
    edit->clearFocus();
    QVERIFY(!w.field->isRecording());
    edit->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(edit->hasFocus());
    QVERIFY(!w.field->isRecording());
    QVERIFY(edit->isReadOnly());
    QCOMPARE(inkInTheMiddle(), 0);
  }

  // A real dialog of the window, driven by keys sent where the focus is. While the field waits,
  // Return and an application shortcut are recorded; once a shortcut is in, Escape leaves.
  void theDialogIsLeftWithTheKeyboardAlone_data() {
    QTest::addColumn<QList<Press>>("presses");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("confirmed");
    // Return is recorded, Control+S too (not the window's Save); then Escape closes.
    QTest::newRow("Return, Control+S, Escape")
        << QList<Press>{{Qt::Key_Return}, {Qt::Key_S, Qt::ControlModifier}, {Qt::Key_Escape}} << "Control-S" << ""
        << false;
    // Escape is recorded first, then Return confirms.
    QTest::newRow("Escape, Return") << QList<Press>{{Qt::Key_Escape}, {Qt::Key_Return}} << "Escape" << "" << true;
    // Tab is no shortcut: it says so and moves on to Cancel, and Return presses Cancel.
    QTest::newRow("K, Tab, Return on Cancel") << QList<Press>{{Qt::Key_K}, {Qt::Key_Tab}, {Qt::Key_Return}} << "K" << ""
                                              << false;
    // With nothing captured yet, Tab sets the reserved error, leaves the text empty and still
    // moves on to Cancel.
    QTest::newRow("Tab at once, Return on Cancel")
        << QList<Press>{{Qt::Key_Tab}, {Qt::Key_Return}} << "" << "The entered shortcut key: Tab is reserved" << false;
    // Back into the field by Shift+Tab: Escape closes; Backspace clears it and it waits again.
    QTest::newRow("K, Tab, Shift+Tab, Escape")
        << QList<Press>{{Qt::Key_K}, {Qt::Key_Tab}, {Qt::Key_Backtab, Qt::ShiftModifier}, {Qt::Key_Escape}} << "K" << ""
        << false;
    // Backspace clears K and the field waits again, so the first Return is recorded as "Enter" and
    // the second one presses OK.
    QTest::newRow("K, Backspace, Return, Return")
        << QList<Press>{{Qt::Key_K}, {Qt::Key_Backspace}, {Qt::Key_Return}, {Qt::Key_Return}} << "Enter" << "" << true;
  }

  void theDialogIsLeftWithTheKeyboardAlone() {
    QFETCH(QList<Press>, presses);
    QFETCH(QString, text);
    QFETCH(QString, error);
    QFETCH(bool, confirmed);
    // The app profile, window manager and prompts instance installed here are all reset at the end
    // of the test, so the next data row starts from the same state.
    GlobalController::setAppProfile(std::make_unique<AppProfile>());
    QWidget window;
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    WindowManager::instance().attach(&window);
    WidgetPrompts prompts(&window);
    Prompts::setInstance(&prompts);
    // Counts activations of the window's Ctrl+S; every row expects 0, so Control+S typed into the
    // field must never reach the window's shortcut.
    int saves = 0;
    auto* save = new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), &window);
    connect(save, &QShortcut::activated, &window, [&saves] { ++saves; });

    KeyboardShortcutFieldOptions options;
    options.fieldLabel = QStringLiteral("Shortcut");
    options.allowPrompterKeys = true;
    QString captured;
    // Holds the label of the last reported shortcut, or an empty string once the shortcut has been
    // cleared.
    options.onShortcutChanged = [&captured](std::optional<KeyboardInputCommand> s) {
      captured = s ? s->getKeyLabel() : QString();
    };
    auto* field = new KeyboardShortcutField(options);
    std::optional<PromptResult> answer;
    // The coroutine lambda is called at once with the field and &answer; answer gets a value only
    // when the dialog has returned, and the confirm handler closes it with true.
    spawn([](KeyboardShortcutField* content, std::optional<PromptResult>* done) -> QCoro::Task<> {
      *done = co_await MiscHelper::showCustomDialog(content, QStringLiteral("Keys"), true, {}, QStringLiteral("Cancel"),
                                                    QStringLiteral("OK"), [](PromptContext& p) { p.close(QVariant(true)); });
    }(field, &answer));
    // The dialog opens on the field (as its owner puts it there), waiting, its cursor showing.
    QTRY_VERIFY(prompts.topPanel() && field->isVisible());
    // The focus reason here is not Tab, so the field starts waiting, as checked below.
    field->lineEdit()->setFocus(Qt::PopupFocusReason);
    QTRY_VERIFY(field->lineEdit()->hasFocus());
    QVERIFY(field->isRecording());
    QVERIFY(!field->lineEdit()->isReadOnly());
    // Becomes null if the field is destroyed while the keys are sent.
    const QPointer<KeyboardShortcutField> alive(field);
    for (const Press& p : presses) {
      // Each key goes to whatever widget has the focus at that moment, so Tab and Shift+Tab move
      // where the next key lands.
      QWidget* focused = QApplication::focusWidget();
      QVERIFY(focused);
      QTest::keyClick(focused, p.key, p.modifiers);
      if (p.key == Qt::Key_Tab) {
        // The focus has left the field for the first button, and the field has stopped waiting.
        QVERIFY(alive && !alive->lineEdit()->hasFocus() && !alive->isRecording());
        // Tab moves on to Cancel first, so Return after it presses Cancel and the result stays
        // unconfirmed.
        QCOMPARE(qobject_cast<QPushButton*>(QApplication::focusWidget())->text(), QStringLiteral("Cancel"));
        QCOMPARE(alive->errorText(), error);
      }
    }
    // Waits for the coroutine to finish; the result's own has_value tells OK apart from Cancel or
    // Escape.
    QTRY_VERIFY(answer.has_value());
    QCOMPARE(answer->has_value(), confirmed);
    QCOMPARE(captured, text);
    QCOMPARE(saves, 0);
    Prompts::setInstance(nullptr);
    WindowManager::instance().attach(nullptr);
    GlobalController::resetStaticForTesting();
  }
};

// Creates the application object that the widgets need and runs every private slot as a test.
QTEST_MAIN(TestKeyboardShortcutField)
#include "tst_keyboard_shortcut_field.moc"
