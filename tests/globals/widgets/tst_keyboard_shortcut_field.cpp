// The shortcut field: its capture rule over key presses as a person types them, the on-screen
// keyboard's formatter, and the field inside a real dialog of the window.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <QtTest>
#include "core/async.h"
#include "core/utils/logical_keys.h"
#include "core/utils/misc_helper.h"
#include "core/widget_prompts.h"
#include "core/window_manager.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/widgets/keyboard_shortcut_field.h"
#include "translations/app_translations.h"

namespace {
struct Press {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

struct FieldWindow {
  QWidget window;
  KeyboardShortcutField* field = nullptr;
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

Q_DECLARE_METATYPE(QList<Press>)

class TestKeyboardShortcutField : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppTranslations::setCurrentLocale(QLocale(QLocale::English, QLocale::UnitedStates)); }

  void capture_data() {
    QTest::addColumn<bool>("allowPrompterKeys");
    QTest::addColumn<QList<Press>>("presses");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("reports");
    const QString reserved = QStringLiteral("The entered shortcut key: %1 is reserved");
    QTest::newRow("Shift alone records nothing") << false << QList<Press>{{Qt::Key_Shift, Qt::ShiftModifier}} << "" << ""
                                                 << 0;
    QTest::newRow("Shift then A") << false
                                  << QList<Press>{{Qt::Key_Shift, Qt::ShiftModifier}, {Qt::Key_A, Qt::ShiftModifier}}
                                  << "Shift-A" << "" << 1;
    QTest::newRow("Control Alt F5") << false << QList<Press>{{Qt::Key_F5, Qt::ControlModifier | Qt::AltModifier}}
                                    << "Control-Alt-F5" << "" << 1;
    QTest::newRow("Up is a prompter key") << false << QList<Press>{{Qt::Key_Up}} << "" << reserved.arg("Arrow Up") << 0;
    QTest::newRow("Shift+Up too") << false << QList<Press>{{Qt::Key_Up, Qt::ShiftModifier}} << ""
                                  << reserved.arg("Shift-Arrow Up") << 0;
    QTest::newRow("Up where prompter keys are allowed") << true << QList<Press>{{Qt::Key_Up}} << "Arrow Up" << "" << 1;
    QTest::newRow("Tab is always reserved") << true << QList<Press>{{Qt::Key_Tab}} << "" << reserved.arg("Tab") << 0;
    QTest::newRow("a refused key keeps the shortcut before it")
        << false << QList<Press>{{Qt::Key_K}, {Qt::Key_Space}} << "K" << reserved.arg("Space") << 1;
    QTest::newRow("the next accepted key clears the error")
        << false << QList<Press>{{Qt::Key_Escape}, {Qt::Key_1, Qt::ControlModifier}} << "Control-1" << "" << 1;
  }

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

  void onScreenKeyboardTypesOneCapital() {
    KeyboardShortcutFieldOptions options;
    options.useSoftKeyboard = true;
    KeyboardShortcutField field(options);
    QCOMPARE(field.formatEditUpdate(QString(), QStringLiteral("a")), QStringLiteral("A"));
    QCOMPARE(field.shortcut()->logicalKeyId, LogicalKeys::fromQtKey(Qt::Key_A));
    QCOMPARE(field.formatEditUpdate(QStringLiteral("A"), QStringLiteral("Ab")), QStringLiteral("B"));
    // Two characters at once (a paste) are no key.
    QCOMPARE(field.formatEditUpdate(QString(), QStringLiteral("xy")), QString());
    QCOMPARE(field.shortcut()->logicalKeyId, LogicalKeys::fromQtKey(Qt::Key_B));
  }

  // In a dialog of the window, Tab, Return and an application shortcut all reach the field.
  void keysReachTheFieldInsideARealDialog() {
    GlobalController::setAppProfile(std::make_unique<AppProfile>());
    QWidget window;
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    WindowManager::instance().attach(&window);
    WidgetPrompts prompts(&window);
    Prompts::setInstance(&prompts);
    int saves = 0;
    auto* save = new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), &window);
    connect(save, &QShortcut::activated, &window, [&saves] { ++saves; });

    std::optional<KeyboardInputCommand> captured;
    KeyboardShortcutFieldOptions options;
    options.fieldLabel = QStringLiteral("Shortcut");
    options.onShortcutChanged = [&captured](std::optional<KeyboardInputCommand> s) { captured = s; };
    auto* field = new KeyboardShortcutField(options);
    bool closed = false;
    spawn([](KeyboardShortcutField* content, bool* done) -> QCoro::Task<> {
      co_await MiscHelper::showCustomDialog(content, QStringLiteral("Keys"), true, {}, QStringLiteral("cancel"),
                                            QStringLiteral("ok"), [](PromptContext& p) { p.close(); });
      *done = true;
    }(field, &closed));
    QTRY_VERIFY(prompts.topPanel() && field->isVisible());
    field->lineEdit()->setFocus();
    QTRY_VERIFY(field->lineEdit()->hasFocus());

    QTest::keyClick(field->lineEdit(), Qt::Key_Tab);
    QVERIFY(field->lineEdit()->hasFocus());
    QCOMPARE(field->errorText(), QStringLiteral("The entered shortcut key: Tab is reserved"));
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    QVERIFY(!closed);
    QCOMPARE(field->text(), QStringLiteral("Enter"));
    QTest::keyClick(field->lineEdit(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(saves, 0);
    QCOMPARE(captured->getKeyLabel(), QStringLiteral("Control-S"));

    prompts.closeTop();
    QTRY_VERIFY(closed);
    Prompts::setInstance(nullptr);
    WindowManager::instance().attach(nullptr);
    GlobalController::resetStaticForTesting();
  }
};

QTEST_MAIN(TestKeyboardShortcutField)
#include "tst_keyboard_shortcut_field.moc"
