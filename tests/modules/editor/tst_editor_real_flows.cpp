// The editor's file flows through the real parts a user meets: Qt's own file dialog (driven as a
// person would: a name typed, the dialog accepted), the prompts shown in the window, and the
// window's close question.
#include <QFileSystemModel>
#include <QSignalSpy>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QtTest>
#include "core/async.h"
#include "core/service_registry.h"
#include "core/widget_prompts.h"
#include "core/window_manager.h"
#include "core/utils/qt_file_picker.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/models/universal_document.h"
#include "globals/models/universal_script.h"
#include "modules/editor/editor_controller.h"
#include "support/real_file_dialog.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

// Runs the save, open and close flows against Qt's own file dialog and the real window prompts;
// the slots share one editor, and a later slot uses the document that an earlier one opened.
class TstEditorRealFlows : public QObject {
  Q_OBJECT

 private:
  QWidget* _window = nullptr;
  std::unique_ptr<WidgetPrompts> _prompts;
  // _global is a member, so it is built with the test object and outlives _editor, which points to
  // it.
  GlobalController _global;
  std::unique_ptr<EditorController> _editor;

  // Returns the first button in the top prompt panel whose text matches, or nullptr when no panel
  // is open.
  QPushButton* _promptButton(const QString& label) const {
    if (!_prompts->topPanel()) return nullptr;
    for (auto* button : _prompts->topPanel()->findChildren<QPushButton*>())
      if (button->text() == label) return button;
    return nullptr;
  }
  // Appends the text to the first script's text document, then tells the controller that the
  // script changed, so that the document counts as dirty.
  void _typeInScript(const QString& text) {
    UniversalScript& script = *_editor->activeDocument()->scripts[0];
    QTextCursor cursor(script.document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    _editor->onEditorDocumentChanged(script.id, true);
  }
  // In test mode this is a test-only documents location.
  QString _documents() const { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

 private Q_SLOTS:
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    // The folder is created so the dialog has an existing directory to start in.
    QDir().mkpath(_documents());
    // The dialog a desktop without a platform theme shows; the same one everywhere in tests.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    AppTranslations::setCurrentLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    GlobalController::resetStaticForTesting();
    auto profile = std::make_unique<AppProfile>();
    profile->appTitle = QStringLiteral("Kestrivane");
    GlobalController::setAppProfile(std::move(profile));

    _window = new QWidget;
    _window->resize(960, 720);
    _window->show();
    QVERIFY(QTest::qWaitForWindowExposed(_window));
    WindowManager::instance().attach(_window);
    _prompts = std::make_unique<WidgetPrompts>(_window);
    Prompts::setInstance(_prompts.get());
    FilePicker::setInstance(nullptr);  // Qt's own dialog
    // The editor is created only after the prompts are registered and is given _global.
    _editor = std::make_unique<EditorController>(&_global);
    _editor->onInit();
  }

  void cleanupTestCase() {
    // The close guard captures the editor, so it is cleared before the editor is reset.
    WindowManager::instance().setCloseGuard({});
    _editor.reset();
    Prompts::setInstance(nullptr);
    _prompts.reset();
    WindowManager::instance().attach(nullptr);
    delete _window;
    GlobalController::resetStaticForTesting();
  }

  void dialogStartsInDocumentsWithNamedTypeFilters() {
    bool done = false;
    std::optional<QString> chosen;
    // The coroutine captures done and chosen by reference; they stay alive because the test waits
    // on done before returning.
    auto pick = [&]() -> QCoro::Task<> {
      FileSaveRequest request;
      request.title = QStringLiteral("Save");
      request.suggestedName = QStringLiteral("MyDocument.kvnd");
      request.extensions = {QStringLiteral("kvnd")};
      chosen = co_await FilePicker::instance().pickSave(request);
      done = true;
    };
    spawn(pick());
    QFileDialog* dialog = TestSupport::shownFileDialog();
    QVERIFY(dialog);
    QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(_documents()).canonicalPath());
    QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("Kestrivane document (*.kvnd)")});
    QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(), QStringLiteral("MyDocument.kvnd"));
    // A rejected dialog makes pickSave give back no path, which the checks below confirm.
    dialog->reject();
    QTRY_VERIFY(done);
    QVERIFY(!chosen);
    // With two extensions there is first one filter that covers both, then one filter for each
    // extension in order.
    QCOMPARE(QtFilePicker::nameFilters({QStringLiteral("kvnd"), QStringLiteral("txt")}),
             QStringList({QStringLiteral("Supported files (*.kvnd *.txt)"), QStringLiteral("Kestrivane document (*.kvnd)"),
                          QStringLiteral("Plain text (*.txt)")}));
  }

  // Qt's own texts in the dialog (labels, buttons, column heads) follow the interface's language.
  void theDialogSpeaksTheInterfacesLanguage_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("cancel");
    // The expected strings are Qt's own translations, with & marking the mnemonic letter.
    QTest::newRow("French") << QLocale(QLocale::French, QLocale::France) << QStringLiteral("&Nom de fichier :")
                            << QStringLiteral("Annuler");
    QTest::newRow("Spanish") << QLocale(QLocale::Spanish, QLocale::Spain) << QStringLiteral("&Nombre de fichero:")
                             << QStringLiteral("Cancelar");
    QTest::newRow("English again") << QLocale(QLocale::English, QLocale::UnitedStates) << QStringLiteral("File &name:")
                                   << QStringLiteral("Cancel");
  }
  void theDialogSpeaksTheInterfacesLanguage() {
    QFETCH(QLocale, locale);
    QFETCH(QString, fileName);
    QFETCH(QString, cancel);
    // The locale is set before the pick so that the dialog is built in it.
    AppTranslations::setCurrentLocale(locale);
    bool done = false;
    auto pick = [&]() -> QCoro::Task<> {
      FileSaveRequest request;
      request.title = QStringLiteral("Save");
      request.suggestedName = QStringLiteral("MyDocument.kvnd");
      request.extensions = {QStringLiteral("kvnd")};
      co_await FilePicker::instance().pickSave(request);
      done = true;
    };
    spawn(pick());
    QFileDialog* dialog = TestSupport::shownFileDialog();
    QVERIFY(dialog);
    auto* label = dialog->findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    QVERIFY(label);
    QStringList buttons;
    for (auto* b : dialog->findChildren<QPushButton*>()) buttons << b->text();
    QCOMPARE(label->text(), fileName);
    QVERIFY2(buttons.contains(cancel), qPrintable(buttons.join(QLatin1Char(','))));
    dialog->reject();
    QTRY_VERIFY(done);
    // The locale is set back so that the English labels the later slots look for still match.
    AppTranslations::setCurrentLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  }

  void saveAsThroughTheDialogWritesTheDocumentAndOpenReadsItBack() {
    QCoro::waitFor(_editor->newDocument());
    _typeInScript(QStringLiteral("Good evening, and welcome."));
    QVERIFY(_editor->activeDocumentDirty());

    const QString path = QDir(_documents()).filePath(QStringLiteral("evening.kvnd"));
    // Removing any file left by an earlier run means the exists check below proves this save wrote
    // it.
    QFile::remove(path);
    bool saved = false;
    auto save = [&]() -> QCoro::Task<> {
      co_await _editor->saveAsDocument();
      saved = true;
    };
    spawn(save());
    // The name is typed without an extension, yet the expected path ends in .kvnd, so the save
    // flow adds the extension.
    QVERIFY(TestSupport::typeInFileDialog(QStringLiteral("evening")));
    QTRY_VERIFY(saved);
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(TestSupport::readFile(path), _editor->activeDocument()->toText());
    QCOMPARE(_editor->documentPath(), path);
    QVERIFY(!_editor->activeDocumentDirty());
    // The bytes are kept so the reopened document can be compared with exactly what was written.
    const QByteArray written = TestSupport::readFile(path);

    QCoro::waitFor(_editor->closeDocument());
    QVERIFY(!_editor->activeDocument());
    bool opened = false;
    auto open = [&]() -> QCoro::Task<> {
      co_await _editor->openDocument();
      opened = true;
    };
    spawn(open());
    QVERIFY(TestSupport::typeInFileDialog(path));
    QTRY_VERIFY(opened);
    QVERIFY(_editor->activeDocument());
    QCOMPARE(_editor->documentPath(), path);
    // The document read back must give the same bytes it was saved with.
    QCOMPARE(_editor->activeDocument()->toText(), written);
    QVERIFY(EditorController::plainTextOf(*_editor->activeDocument()->scripts[0]).contains(QStringLiteral("welcome")));
  }

  void closingTheWindowAsksFirstAndCancelKeepsItOpen() {
    ServiceRegistry& registry = ServiceRegistry::instance();
    EditorController* editor = _editor.get();
    // Closing the window runs this guard, which asks the editor's confirmLeave and keeps the
    // window open when that answers false.
    WindowManager::instance().setCloseGuard([editor]() -> QCoro::Task<bool> { co_return co_await editor->confirmLeave(); });
    Q_UNUSED(registry);
    // This relies on the document that the save-and-open slot left open, because Qt Test runs the
    // slots in the order they are declared.
    _typeInScript(QStringLiteral(" More."));
    QVERIFY(_editor->activeDocumentDirty());

    _window->close();
    QTRY_VERIFY(_promptButton(tr_("cancel")));
    QVERIFY(_window->isVisible());
    QTest::mouseClick(_promptButton(tr_("cancel")), Qt::LeftButton);
    // The window must still be open once the question has ended with Cancel.
    QTRY_VERIFY(!WindowManager::instance().isAskingToClose());
    QVERIFY(_window->isVisible());
    QVERIFY(_editor->activeDocumentDirty());

    _window->close();
    // The second close is answered with OK, and the window closes even though the document is
    // still unsaved.
    QTRY_VERIFY(_promptButton(tr_("ok")));
    QTest::mouseClick(_promptButton(tr_("ok")), Qt::LeftButton);
    QTRY_VERIFY(!_window->isVisible());
  }
};

QTEST_MAIN(TstEditorRealFlows)
#include "tst_editor_real_flows.moc"
