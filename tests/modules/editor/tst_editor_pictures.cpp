// Pictures of the editor screen, light and dark, wide and narrow: a document of three scripts with
// bookmarks and a coloured selection, the find panel on its second of five matches, the bookmark
// dialog with its error, and the document properties sheet.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>
#include "core/async.h"
#include "core/service_registry.h"
#include "core/utils/fake_file_picker.h"
#include "core/utils/logical_keys.h"
#include "core/utils/theme_applier.h"
#include "core/values/app_themes.h"
#include "core/widget_prompts.h"
#include "core/widgets/line_limited_label.h"
#include "core/window_manager.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/models/bookmark_embed.h"
#include "globals/models/bookmark_shortcut.h"
#include "globals/models/properties.h"
#include "globals/models/universal_document.h"
#include "globals/widgets/keyboard_shortcut_field.h"
#include "globals/widgets/settings_content.h"
#include "globals/widgets/settings_header.h"
#include "globals/widgets/settings_row.h"
#include "globals/widgets/slide_panel.h"
#include "modules/editor/editor_controller.h"
#include "modules/editor/editor_page.h"
#include "modules/editor/widgets/bookmark_dialog.h"
#include "modules/editor/widgets/editor_document.h"
#include "modules/editor/widgets/popup_form_find_replace.h"
#include "modules/editor/widgets/popup_menu_button_bookmark.h"
#include "modules/editor/widgets/toolbar_icon_button.h"
#include "modules/editor/widgets/toolbar_text_color_button.h"
#include "support/picture_contrast.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

namespace {
// Builds one delta insert whose value is a bookmark block embed with the given label; a key gives
// it a keyboard shortcut made from that Qt key, and no key gives it no shortcut at all.
Json bookmark(const QString& label, std::optional<Qt::Key> key) {
  return Json{{"insert", BookmarkEmbed::blockEmbed(label, key ? std::optional(BookmarkShortcut::keyboard(
                                                                   LogicalKeys::fromQtKey(*key)))
                                                             : std::nullopt)}};
}
}  // namespace

// Each data row builds its own controller and framed page inside the one window that initTestCase
// creates, grabs four pictures from it and checks what they show; the window, prompts and picker
// are shared by all four rows.
class TestEditorPictures : public QObject {
  Q_OBJECT
 private:
  // Writes the three-script document into the temporary directory and returns its path, so that
  // the picker can hand it to the editor's open flow; each row writes the same file again under
  // the same name.
  QString _documentPath() {
    auto document = UniversalDocument::empty(Properties::defaults());
    Json opening = Json::array();
    // The H shortcut matters later: the bookmark dialog presses H, which this bookmark already
    // holds, and that is what gives the dialog its shortcut error.
    opening.push_back(bookmark(QStringLiteral("Headlines"), Qt::Key_H));
    // The find panel's "2/5" counter depends on this text, so changing any of these words can
    // change the number of matches that the row expects.
    opening.push_back(Json{{"insert", "\nGood evening, and welcome to the late news.\n"}});
    opening.push_back(Json{{"insert", "Our top story tonight: the river bridge "}});
    opening.push_back(Json{{"insert", "opens"}, {"attributes", Json{{"bold", true}}}});
    // The align attribute is set on an insert that ends in a line end, so the centred paragraph is
    // the one that the newline closes.
    opening.push_back(Json{{"insert", " after four years of building.\n"}, {"attributes", Json{{"align", "center"}}}});
    opening.push_back(Json{{"insert", "Thousands walked across it this morning before the first cars.\n"}});
    opening.push_back(bookmark(QStringLiteral("Interview with the mayor"), std::nullopt));
    opening.push_back(Json{{"insert", "\nThe mayor spoke to us on the bridge itself.\n"}});
    document->addScript(dumpJson(opening), QStringLiteral("Opening"));
    Json weather = Json::array();
    weather.push_back(bookmark(QStringLiteral("Forecast"), Qt::Key_F));
    weather.push_back(Json{{"insert", "\nSunshine for most of the region.\n"}});
    document->addScript(dumpJson(weather), QStringLiteral("Weather"));
    document->addScript(dumpJson(Json::array({Json{{"insert", "In sport, the home side won the cup final.\n"}}})),
                        QStringLiteral("Sport"));
    // The opening script must be the active one, because that is the script in which the row looks
    // for "tonight".
    document->activeScriptIndex = 0;
    const QString path = _dir.filePath(QStringLiteral("Evening News.kvnd"));
    TestSupport::writeFile(path, document->toText());
    return path;
  }
  // Returns the first visible button in the top prompt panel whose text matches, or nullptr when
  // no panel is open or no visible button has that label.
  QPushButton* _promptButton(const QString& label) const {
    if (!_prompts->topPanel()) return nullptr;
    for (auto* button : _prompts->topPanel()->findChildren<QPushButton*>())
      if (button->text() == label && button->isVisible()) return button;
    return nullptr;
  }
  // Waits briefly so pending paints land, then grabs the whole window into _shot, which
  // _verifyTextShows reads next; it returns whether the PNG could be written.
  bool _save(const QString& name) {
    QTest::qWait(60);
    _shot = _window->grab().toImage();
    return _shot.save(TestSupport::artifactPath(name));
  }
  // The script's text is drawn in the editor, and reads: a blank editor has nothing that stands out.
  void _verifyTextShows(QTextEdit* edit) {
    // The area is mapped into window coordinates because _shot is a grab of the whole window, not
    // of the viewport alone.
    const QRect area(edit->viewport()->mapTo(_window, QPoint(0, 0)), edit->viewport()->size());
    const double contrast = TestSupport::textContrast(_shot, area);
    // The text must reach a contrast of 4.5, and more than 1000 pixels must be inked at that
    // contrast, so a blank or washed-out viewport fails.
    QVERIFY2(contrast >= 4.5, qPrintable(QString::number(contrast)));
    QVERIFY2(TestSupport::inkedPixels(_shot, area, 4.5) > 1000, qPrintable(QString::number(TestSupport::inkedPixels(_shot, area, 4.5))));
  }

  QWidget* _window = nullptr;
  QImage _shot;
  // This is registered as the Prompts instance, so cleanupTestCase unregisters it before it is
  // destroyed.
  std::unique_ptr<WidgetPrompts> _prompts;
  // The picker answers the editor's open request with the path that _documentPath writes.
  FakeFilePicker _picker;
  QTemporaryDir _dir;

 private Q_SLOTS:
  // The order matters here: test paths and the locale are set before the controller reads them,
  // the static state is reset before a profile is set, and the window must be active before it is
  // attached and given prompts.
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    AppTranslations::setCurrentLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    GlobalController::resetStaticForTesting();
    AppProfile::Inputs in;
    GlobalController::setAppProfile(std::make_unique<AppProfile>(AppProfile::build(in, {})));
    ServiceRegistry::instance().put(std::make_unique<GlobalController>());
    _window = new QWidget;
    _window->show();
    QVERIFY(QTest::qWaitForWindowActive(_window));
    WindowManager::instance().attach(_window);
    _prompts = std::make_unique<WidgetPrompts>(_window);
    Prompts::setInstance(_prompts.get());
    FilePicker::setInstance(&_picker);
  }

  // Each global instance is cleared before the object it points to is destroyed, so no registered
  // pointer outlives its target.
  void cleanupTestCase() {
    FilePicker::setInstance(nullptr);
    Prompts::setInstance(nullptr);
    _prompts.reset();
    WindowManager::instance().attach(nullptr);
    delete _window;
    ServiceRegistry::instance().clear();
    GlobalController::resetStaticForTesting();
  }

  // The suffix names a width above 800 "wide", so 1100 gives "-wide" and 700 gives "-narrow".
  void pictures_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dark");
    QTest::newRow("wide light") << 1100 << false;
    QTest::newRow("wide dark") << 1100 << true;
    QTest::newRow("narrow light") << 700 << false;
    QTest::newRow("narrow dark") << 700 << true;
  }

  void pictures() {
    QFETCH(int, width);
    QFETCH(bool, dark);
    // For example, a width of 700 with dark set gives "-narrow-dark.png".
    const QString suffix = QStringLiteral("-%1-%2.png").arg(width > 800 ? "wide" : "narrow", dark ? "dark" : "light");
    // The theme is applied before the page is built, so the widgets are created in this row's
    // colours.
    ThemeApplier::apply(AppThemes::getThemeData(AppThemeName::blue, dark ? Brightness::dark : Brightness::light));
    auto* global = ServiceRegistry::instance().find<GlobalController>();
    // Properties are reset so that each row starts from the defaults, whatever an earlier row
    // changed.
    global->appSettings.properties = Properties::defaults();
    EditorController controller(global);
    controller.onInit();
    std::unique_ptr<QWidget> frame(EditorPage::createFramed(&controller));
    auto* page = frame->findChild<EditorPage*>();
    // The frame stays owned by the unique_ptr; giving it _window as parent only places it there,
    // and frame.reset() at the end removes it again.
    frame->setParent(_window);
    _window->resize(width, 720);
    frame->setGeometry(_window->rect());
    frame->show();
    // The answer is set before openDocument runs, because the open flow asks the picker for a
    // path.
    _picker.answer(_documentPath());
    QCoro::waitFor(controller.openDocument());
    QTRY_VERIFY(page->textEdit());
    // There is one tab for each of the three scripts.
    QCOMPARE(page->tabBar()->count(), 3);

    // A coloured selection: "tonight" in green, selected.
    EditorDocument* view = page->activeDocumentView();
    QTextEdit* edit = view->textEdit();
    // "tonight" is 7 characters long, so the anchor sits at its start and the cursor at its end,
    // which selects the whole word.
    const int at = edit->toPlainText().indexOf(QStringLiteral("tonight"));
    QTextCursor word = edit->textCursor();
    word.setPosition(at);
    word.setPosition(at + 7, QTextCursor::KeepAnchor);
    edit->setTextCursor(word);
    view->colorButton()->changeColor(QColor(0x43, 0xa0, 0x47));
    // The text gets focus so the selection is drawn as it is in an active editor.
    edit->setFocus();
    QVERIFY(_save(QStringLiteral("editor-three-scripts") + suffix));
    _verifyTextShows(edit);

    // The find panel on the second of five matches of "the".
    view->toolbarButton(QStringLiteral("findReplace"))->click();
    // The panel slides in, so the grab waits until it is fully in view rather than caught halfway.
    QTRY_COMPARE(page->findPanel()->status(), SlidePanelAnimation::Status::inView);
    PopupFormFindReplace* form = page->findForm();
    form->findField()->setText(QStringLiteral("the"));
    form->findButton()->click();
    // Find lands on the first match, and Next moves on to the second.
    form->nextButton()->click();
    QCOMPARE(form->counterText(), QStringLiteral("2/5"));
    // The replacement text is typed only so it shows in the picture; nothing is replaced.
    form->replaceField()->setText(QStringLiteral("a"));
    QVERIFY(_save(QStringLiteral("editor-find-panel") + suffix));
    _verifyTextShows(edit);
    page->findPanel()->togglePanelVisible();
    // The panel has to be out of view before the dialog opens, so that the panel does not appear
    // in the next picture.
    QTRY_COMPARE(page->findPanel()->status(), SlidePanelAnimation::Status::outOfView);

    // The bookmark dialog: a shortcut in use and an empty label, both refused.
    view->addBookmark();
    QTRY_VERIFY(_prompts->topPanel() && _prompts->topPanel()->findChild<BookmarkDialogContent*>());
    auto* content = _prompts->topPanel()->findChild<BookmarkDialogContent*>();
    QTest::keyClick(content->shortcutField()->lineEdit(), Qt::Key_H);
    QVERIFY(!content->shortcutField()->errorText().isEmpty());
    // OK is pressed while the label is still empty; the dialog refuses it and stays open, showing
    // the label error.
    QTest::mouseClick(_promptButton(tr_(QStringLiteral("ok"))), Qt::LeftButton);
    QVERIFY(!content->labelError()->text().isEmpty());
    QVERIFY(_save(QStringLiteral("editor-bookmark-dialog-error") + suffix));
    _prompts->closeTop();

    // The document properties sheet.
    spawn(controller.documentProperties());
    QTRY_VERIFY(_prompts->topPanel() && _prompts->topPanel()->findChild<SettingsContent*>());
    // The poll above only waits for the sheet to exist, and this fixed wait comes before the grab.
    QTest::qWait(400);
    QVERIFY(_save(QStringLiteral("editor-properties-sheet") + suffix));
    // 12 above each header and 8 above and below each row; none at the sides, where the sheet pads.
    auto* sheet = _prompts->topPanel()->findChild<SettingsContent*>();
    int headers = 0, rows = 0;
    for (SettingsHeader* header : sheet->findChildren<SettingsHeader*>()) {
      if (!header->isVisible()) continue;
      QCOMPARE(header->label()->geometry().topLeft(), QPoint(0, 12));
      ++headers;
    }
    for (SettingsRow* row : sheet->findChildren<SettingsRow*>()) {
      if (!row->isVisible()) continue;
      const QRect label = row->labelView()->geometry();
      // A row that has no value box is measured by its label alone.
      const QRect box = row->valueBox() ? row->valueBox()->geometry() : label;
      QCOMPARE(label.left(), 0);
      QCOMPARE(std::min(label.top(), box.top()), 8);
      // QRect::bottom is top + height - 1, so for example a row 40 high whose content ends at 31
      // leaves 40 - 1 - 31 = 8 below it.
      QCOMPARE(row->height() - 1 - std::max(label.bottom(), box.bottom()), 8);
      ++rows;
    }
    // These minimum counts keep the two loops from passing simply because they found nothing to
    // check.
    QVERIFY(headers >= 4 && rows > 20);
    _prompts->closeTop();
    // The panel must be fully closed before the frame and the controller go away.
    QTRY_COMPARE(_prompts->openCount(), 0);
    // The page is deleted here, while the controller it was built on still exists.
    frame.reset();
  }
};

QTEST_MAIN(TestEditorPictures)
#include "tst_editor_pictures.moc"
