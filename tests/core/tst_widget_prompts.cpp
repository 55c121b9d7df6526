#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>
#include "translations/app_translations.h"
#include "core/utils/focus_ring.h"
#include "core/utils/misc_helper.h"
#include "core/widget_prompts.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/prompt_dialog.h"
#include "core/widgets/snackbar.h"
#include "core/utils/theme_applier.h"
#include "core/values/app_themes.h"
#include "support/picture_contrast.h"
#include "support/test_support.h"

// Shows every kind of prompt in a real window, answers it as a user would and saves a picture of it.
class TstWidgetPrompts : public QObject {
  Q_OBJECT

 private:
  QWidget* _window = nullptr;
  std::unique_ptr<WidgetPrompts> _prompts;

  QWidget* _panel() const { return _prompts->topPanel(); }
  QWidget* _barrier() const { return _panel() ? _panel()->parentWidget() : nullptr; }
  // Buttons are found by their translation keys (or their own labels) and show their texts.
  QPushButton* _button(const QString& key) const {
    for (auto* button : _panel()->findChildren<QPushButton*>())
      if (button->text() == tr_(key)) return button;
    return nullptr;
  }
  static QStringList _texts(const QStringList& keys) {
    QStringList out;
    for (const QString& key : keys) out << tr_(key);
    return out;
  }
  QStringList _labels() const {
    QStringList out;
    for (auto* button : _panel()->findChildren<QPushButton*>()) out << button->text();
    return out;
  }
  QString _title() const {
    auto* title = _panel()->findChild<QLabel*>(QStringLiteral("promptTitle"));
    return title ? title->text() : QString();
  }
  void _save(const QString& name) {
    QTest::qWait(350);  // let slides finish
    QVERIFY(_window->grab().save(TestSupport::artifactPath(name)));
  }
  void _tapOutside() { QTest::mouseClick(_barrier(), Qt::LeftButton, {}, QPoint(6, 6)); }

 private Q_SLOTS:
  void initTestCase() {
    TestSupport::loadTranslations();
    GlobalController::resetStaticForTesting();
    auto profile = std::make_unique<AppProfile>();
    profile->appTitle = QStringLiteral("Kestrivane");
    GlobalController::setAppProfile(std::move(profile));

    _window = new QWidget;
    _window->resize(900, 640);
    auto* layout = new QVBoxLayout(_window);
    auto* page = new QTextEdit(_window);
    page->setPlainText(QStringLiteral("The current page stays behind the prompts.\n\n") +
                       QStringLiteral("Lorem ipsum dolor sit amet, consectetur adipiscing elit. ").repeated(40));
    layout->addWidget(page);
    layout->addWidget(new QPushButton(QStringLiteral("A page button"), _window));
    _window->show();
    QVERIFY(QTest::qWaitForWindowExposed(_window));
    _window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(_window));
    _prompts = std::make_unique<WidgetPrompts>(_window);
    Prompts::setInstance(_prompts.get());
  }

  void cleanupTestCase() {
    Prompts::setInstance(nullptr);
    _prompts.reset();
    delete _window;
    GlobalController::resetStaticForTesting();
  }

  void cleanup() {
    // A failed step may leave its prompt open; the next test starts on a clear window.
    while (_prompts->openCount()) _prompts->closeTop();
  }

  // Not by a tap outside; by OK, and from the keyboard as every dialog closes: Escape, or Return.
  void infoDialogClosesWithOkEscapeOrReturn() {
    auto task = MiscHelper::showInfoDialog(QStringLiteral("The document was saved.\nIt can be opened again from the file menu."));
    QVERIFY(_panel());
    QCOMPARE(_title(), QStringLiteral("Kestrivane"));
    QCOMPARE(_labels(), _texts({"ok"}));
    _save(QStringLiteral("prompt_info.png"));
    _tapOutside();
    QTest::qWait(50);
    QVERIFY(!task.isReady());
    QTest::mouseClick(_button(QStringLiteral("ok")), Qt::LeftButton);
    QTRY_VERIFY(task.isReady());
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
      auto keyed = MiscHelper::showInfoDialog(QStringLiteral("Voice scroll listens while the script is paused."));
      QTRY_VERIFY(_panel()->isAncestorOf(QApplication::focusWidget()));
      QTest::keyClick(QApplication::focusWidget(), key);
      QTRY_VERIFY2(keyed.isReady(), qPrintable(QKeySequence(key).toString()));
    }
  }

  // Closed by the keyboard or by a button, a prompt gives the keyboard back to the control that had
  // it when the prompt opened, and a prompt opened from another gives it back inside that one.
  void theKeyboardGoesBackToWhereItWas_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    QTest::newRow("Return") << int(Qt::Key_Return);
  }
  void theKeyboardGoesBackToWhereItWas() {
    QFETCH(int, key);
    auto* opener = _window->findChild<QPushButton*>();
    QVERIFY(opener);
    opener->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(opener->hasFocus());
    auto outer = MiscHelper::showConfirmDialog(QStringLiteral("Replace the open document?"));
    QTRY_VERIFY(_panel()->isAncestorOf(QApplication::focusWidget()));
    QPointer<QWidget> inOuter = QApplication::focusWidget();
    auto inner = MiscHelper::showInfoDialog(QStringLiteral("The document was saved."));
    QTRY_VERIFY(_panel()->isAncestorOf(QApplication::focusWidget()) && QApplication::focusWidget() != inOuter);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QTRY_VERIFY(inner.isReady());
    QTRY_COMPARE(QApplication::focusWidget(), inOuter.data());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QTRY_VERIFY(outer.isReady());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(opener));
  }

  void confirmAnswersTrueOrNone() {
    auto yes = MiscHelper::showConfirmDialog(QStringLiteral("Replace the open document?"), QStringLiteral("Open"));
    QCOMPARE(_title(), QStringLiteral("Open"));
    QCOMPARE(_labels(), _texts({"cancel", "ok"}));
    _save(QStringLiteral("prompt_confirm.png"));
    QTest::mouseClick(_button(QStringLiteral("ok")), Qt::LeftButton);
    QTRY_VERIFY(yes.isReady());
    QCOMPARE(QCoro::waitFor(yes), std::optional<bool>(true));

    auto no = MiscHelper::showConfirmDialog(QStringLiteral("Replace the open document?"));
    QTest::mouseClick(_button(QStringLiteral("cancel")), Qt::LeftButton);
    QTRY_VERIFY(no.isReady());
    QCOMPARE(QCoro::waitFor(no), std::optional<bool>());

    // A tap outside does not answer the question; Escape is Cancel.
    auto escaped = MiscHelper::showConfirmDialog(QStringLiteral("Replace the open document?"));
    _tapOutside();
    QTest::qWait(50);
    QVERIFY(!escaped.isReady());
    QTest::keyClick(_button(QStringLiteral("ok")), Qt::Key_Escape);
    QTRY_VERIFY(escaped.isReady());
    QCOMPARE(QCoro::waitFor(escaped), std::optional<bool>());

    // Return confirms; on a button reached with Tab, it presses that one.
    auto returned = MiscHelper::showConfirmDialog(QStringLiteral("Delete selected Voice Language?"));
    QTRY_VERIFY(_panel()->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(returned.isReady());
    QCOMPARE(QCoro::waitFor(returned), std::optional<bool>(true));
    auto tabbed = MiscHelper::showConfirmDialog(QStringLiteral("Delete selected Voice Language?"));
    _button(QStringLiteral("cancel"))->setFocus();
    QTest::keyClick(_button(QStringLiteral("cancel")), Qt::Key_Return);
    QTRY_VERIFY(tabbed.isReady());
    QCOMPARE(QCoro::waitFor(tabbed), std::optional<bool>());
  }

  // In dark mode too, a dialog's button labels read as texts and their outlines show.
  void darkDialogButtonsRead() {
    ThemeApplier::apply(AppThemes::getThemeData(AppThemeName::blue, Brightness::dark));
    auto shown = MiscHelper::showConfirmDialog(QStringLiteral("Replace the open document?"), QStringLiteral("Open"));
    QTRY_VERIFY(_panel() && _button(QStringLiteral("cancel")) && _button(QStringLiteral("cancel"))->isVisible());
    QPushButton* cancel = _button(QStringLiteral("cancel"));
    // Read where the button stands once the dialog has come in.
    auto area = [&] { return QRect(cancel->mapTo(_window, QPoint(0, 0)), cancel->size()); };
    auto labelContrast = [&] {
      return TestSupport::textContrast(_window->grab().toImage(), area().adjusted(6, 6, -6, -6));  // inside the outline
    };
    QTRY_VERIFY2(labelContrast() >= 4.5, qPrintable(QString::number(labelContrast())));
    const QImage picture = _window->grab().toImage();
    QVERIFY(picture.save(TestSupport::artifactPath(QStringLiteral("prompt_confirm_dark.png"))));
    const QRect button = area();
    const QColor ground = TestSupport::groundOf(picture, button);
    double edge = 1;
    for (int x = button.left(); x <= button.left() + 1; ++x)
      edge = std::max(edge, TestSupport::contrastRatio(picture.pixelColor(x, button.center().y()), ground));
    QVERIFY2(edge >= 3.0, qPrintable(QString::number(edge)));
    QTest::mouseClick(cancel, Qt::LeftButton);
    QTRY_VERIFY(shown.isReady());
    ThemeApplier::apply(AppThemes::getThemeData());
  }

  void inputSelectsTheTextAndAnswersTheField() {
    auto task = MiscHelper::showInputDialog(QStringLiteral("Chapter one"), QStringLiteral("Rename"),
                                            QStringLiteral("The name appears on the tab and in the file name."));
    auto* field = _panel()->findChild<QLineEdit*>(QStringLiteral("promptInput"));
    QVERIFY(field);
    QCOMPARE(field->selectedText(), QStringLiteral("Chapter one"));
    QTRY_VERIFY(field->hasFocus());
    _save(QStringLiteral("prompt_input.png"));
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::mouseClick(_button(QStringLiteral("ok")), Qt::LeftButton);
    QTRY_VERIFY(task.isReady());
    QCOMPARE(QCoro::waitFor(task), std::optional<QString>(QString()));

    // Return in the field confirms it.
    auto typed = MiscHelper::showInputDialog(QStringLiteral("Weather"), QStringLiteral("Rename"));
    auto* again = _panel()->findChild<QLineEdit*>(QStringLiteral("promptInput"));
    QTest::keyClick(again, Qt::Key_Return);
    QTRY_VERIFY(typed.isReady());
    QCOMPARE(QCoro::waitFor(typed), std::optional<QString>(QStringLiteral("Weather")));

    auto outside = MiscHelper::showInputDialog(QStringLiteral("x"), std::nullopt);
    QCOMPARE(_title(), QStringLiteral("Kestrivane"));
    _tapOutside();
    QTRY_VERIFY(outside.isReady());
    QCOMPARE(QCoro::waitFor(outside), std::optional<QString>());
  }

  void progressStaysUntilItsCallerClosesIt() {
    FocusRing::install();
    PromptHandle progress;
    auto task = MiscHelper::showProgressDialog(QStringLiteral("Downloading the voice language..."), nullptr, progress);
    QVERIFY(_labels().isEmpty());
    // Nothing in it takes the keyboard: the barrier holds the focus, and no frame is drawn around
    // the title or the whole window for it.
    QTRY_COMPARE(QApplication::focusWidget(), _barrier());
    QCoreApplication::processEvents();
    QVERIFY(!_window->findChild<QWidget*>(QStringLiteral("focusRing")));
    _save(QStringLiteral("prompt_progress.png"));
    _tapOutside();
    QTest::qWait(50);
    QVERIFY(!task.isReady());
    // A question that opened above the progress stays when the progress is closed by its caller.
    auto question = MiscHelper::showConfirmDialog(QStringLiteral("Keep the download?"));
    QWidget* questionPanel = _panel();
    MiscHelper::closeDialog(progress);
    QTRY_VERIFY(task.isReady());
    QVERIFY(!question.isReady());
    QCOMPARE(_prompts->openCount(), 1);
    QCOMPARE(_panel(), questionPanel);
    MiscHelper::closeDialog(progress);  // closed already: nothing else goes
    QCOMPARE(_prompts->openCount(), 1);
    QTest::mouseClick(_button(QStringLiteral("ok")), Qt::LeftButton);
    QTRY_VERIFY(question.isReady());

    // With a Cancel button the user may leave it: by the button, or by Escape.
    for (const bool byKey : {false, true}) {
      PromptHandle cancellable;
      auto waiting = MiscHelper::showProgressDialog(std::nullopt, nullptr, cancellable, tr_(QStringLiteral("cancel")));
      QCOMPARE(_labels(), _texts({"cancel"}));
      if (!byKey) _save(QStringLiteral("prompt_progress_cancel.png"));
      if (byKey) QTest::keyClick(_button(QStringLiteral("cancel")), Qt::Key_Escape);
      else QTest::mouseClick(_button(QStringLiteral("cancel")), Qt::LeftButton);
      QTRY_VERIFY(waiting.isReady());
    }
  }

  void textsFromOutsideShowAsTheyAre() {
    const QString message = QStringLiteral("<b>Update</b> <a href=\"http://x\">now</a> & <i>restart</i>");
    auto info = MiscHelper::showInfoDialog(message);
    const auto labels = _panel()->findChildren<QLabel*>();
    const bool shownAsWritten = std::any_of(labels.begin(), labels.end(), [&](QLabel* l) {
      return l->text() == message && l->textFormat() == Qt::PlainText;
    });
    QVERIFY(shownAsWritten);
    for (QLabel* l : labels) QVERIFY2(l->textFormat() == Qt::PlainText || l->text().isEmpty(), qPrintable(l->text()));
    QTest::mouseClick(_button(QStringLiteral("ok")), Qt::LeftButton);
    QTRY_VERIFY(info.isReady());

    MiscHelper::showSnackbar(QStringLiteral("Cannot open <i>notes</i>.kvnd"), MiscHelperSnackbarTypes::error);
    Snackbar* snackbar = _prompts->currentSnackbar();
    QVERIFY(snackbar);
    for (QLabel* l : snackbar->findChildren<QLabel*>())
      if (!l->text().isEmpty()) QCOMPARE(l->textFormat(), Qt::PlainText);
    snackbar->dismiss();
    QTRY_VERIFY(!_prompts->currentSnackbar());
  }

  void customDialogButtonsAndTitle() {
    auto bare = MiscHelper::showCustomDialog(new QLabel(QStringLiteral("No buttons here")), QString(), true, {},
                                             QStringLiteral("cancel"));
    QVERIFY(_labels().isEmpty());
    QCOMPARE(_title(), QString());
    _tapOutside();
    QTRY_VERIFY(bare.isReady());
    QCOMPARE(QCoro::waitFor(bare), PromptResult());

    int other = 0;
    auto* body = new QLabel(QStringLiteral("Line\n").repeated(60));  // taller than the window: scrolls
    auto full = MiscHelper::showCustomDialog(
        body, std::nullopt, false, {{QStringLiteral("Other"), [&](PromptContext&) { ++other; }}},
        QStringLiteral("cancel"), QStringLiteral("Save"), [](PromptContext& p) { p.close(QVariant(QStringLiteral("saved"))); });
    QCOMPARE(_title(), QStringLiteral("Kestrivane"));
    QCOMPARE(_labels(), QStringList({"Other", "cancel", "Save"}));  // labels given as they stand
    QVERIFY(_panel()->height() < _window->height());
    _save(QStringLiteral("prompt_custom.png"));
    _tapOutside();
    QTest::mouseClick(_button(QStringLiteral("Other")), Qt::LeftButton);
    QTest::qWait(50);
    QVERIFY(!full.isReady());
    QCOMPARE(other, 1);
    QTest::mouseClick(_button(QStringLiteral("Save")), Qt::LeftButton);
    QTRY_VERIFY(full.isReady());
    QCOMPARE(QCoro::waitFor(full)->toString(), QStringLiteral("saved"));

    // A form with nothing to type in (the microphone's meter, say) confirms with Return; one with a
    // field keeps Return for it.
    const auto save = [](PromptContext& p) { p.close(QVariant(QStringLiteral("saved"))); };
    auto meter = MiscHelper::showCustomDialog(new QLabel(QStringLiteral("-12 dB")), std::nullopt, true, {},
                                              std::nullopt, QStringLiteral("Save"), save);
    _button(QStringLiteral("Save"))->setFocus();
    QTest::keyClick(_button(QStringLiteral("Save")), Qt::Key_Return);
    QTRY_VERIFY(meter.isReady());
    QCOMPARE(QCoro::waitFor(meter)->toString(), QStringLiteral("saved"));
    auto* form = new QWidget;
    auto* field = new QLineEdit(form);
    auto typed = MiscHelper::showCustomDialog(form, std::nullopt, true, {}, std::nullopt, QStringLiteral("Save"), save);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    QCoreApplication::processEvents();
    QVERIFY(!typed.isReady());
    QTest::mouseClick(_button(QStringLiteral("Save")), Qt::LeftButton);
    QTRY_VERIFY(typed.isReady());
  }

  // A dialog whose body grows while it is open (the microphone check shows why it stopped under its
  // meter) grows with it: what was added shows without scrolling.
  void aDialogGrowsWithItsBody() {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->addWidget(new QLabel(QStringLiteral("Try speaking a few words into the microphone.")));
    column->addWidget(new QLabel(QStringLiteral("-12 dB")));
    auto* reason = new QLabel(QStringLiteral("The microphone stopped: the sound server went away. Restart the "
                                             "application to record again."));
    reason->setWordWrap(true);
    reason->hide();
    column->addWidget(reason);
    auto shown = MiscHelper::showCustomDialog(body, std::nullopt, true, {}, std::nullopt, tr_(QStringLiteral("ok")),
                                              [](PromptContext& p) { p.close(); });
    QTRY_VERIFY(body->isVisible());
    const int before = _panel()->height();
    auto* scroll = _panel()->findChild<QScrollArea*>();
    QVERIFY(scroll);
    reason->show();
    QTRY_VERIFY(_panel()->height() > before);
    QTRY_COMPARE(scroll->verticalScrollBar()->maximum(), 0);
    const QRect onPanel(reason->mapTo(_panel(), QPoint(0, 0)), reason->size());
    QVERIFY2(scroll->geometry().contains(onPanel), "the reason lies outside the dialog's body");
    _save(QStringLiteral("prompt_grown.png"));
    QTest::mouseClick(_button(QStringLiteral("ok")), Qt::LeftButton);
    QTRY_VERIFY(shown.isReady());
  }

  // Return presses the focused button in any dialog, one with a text view of its own too (the
  // licence's agreement): the button, not the view, answers.
  void returnPressesTheFocusedButtonWhateverTheDialogHolds() {
    const auto agree = [](PromptContext& p) { p.close(QVariant(QStringLiteral("agreed"))); };
    auto* text = new QTextBrowser;
    text->setPlainText(QStringLiteral("Terms.\n").repeated(40));
    auto agreed = MiscHelper::showCustomDialog(text, std::nullopt, false, {}, std::nullopt, QStringLiteral("I Agree"), agree);
    QTRY_VERIFY(_panel() && _panel()->isAncestorOf(QApplication::focusWidget()));
    // Return in the text is the text's; on the focused button it agrees.
    text->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), text);
    QTest::keyClick(text, Qt::Key_Return);
    QCoreApplication::processEvents();
    QVERIFY(!agreed.isReady());
    _button(QStringLiteral("I Agree"))->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(agreed.isReady());
    QCOMPARE(QCoro::waitFor(agreed)->toString(), QStringLiteral("agreed"));
  }

  // A dialog opens on a control Tab would reach, never on its title: on the confirming button when
  // the body is a text to read or a notice, on the body's own first control otherwise; Return then
  // answers without a Tab first where nothing in the body claims it.
  void firstFocusIsAControlNeverTheTitle_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("focused");  // object name, or the confirming button's label
    QTest::addColumn<bool>("returnAnswers");
    QTest::newRow("licence text") << "text" << "I Agree" << true;
    QTest::newRow("notice") << "label" << "I Agree" << true;
    QTest::newRow("form with a field") << "field" << "field" << false;
    QTest::newRow("form with a switch") << "check" << "check" << true;
  }
  void firstFocusIsAControlNeverTheTitle() {
    QFETCH(QString, body);
    QFETCH(QString, focused);
    QFETCH(bool, returnAnswers);
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    QWidget* part = nullptr;
    if (body == QLatin1String("text")) {
      auto* text = new QTextBrowser(form);
      text->setMarkdown(QStringLiteral("# Kestrivane\n\n") + QStringLiteral("Terms. ").repeated(200));
      part = text;
    } else if (body == QLatin1String("label")) {
      part = new QLabel(QStringLiteral("-12 dB"), form);
    } else {
      part = body == QLatin1String("field") ? static_cast<QWidget*>(new QLineEdit(form)) : new QCheckBox(QStringLiteral("Keep"), form);
      part->setObjectName(body);
    }
    column->addWidget(part);
    const auto agree = [](PromptContext& p) { p.close(QVariant(true)); };
    auto answered = MiscHelper::showCustomDialog(form, std::nullopt, false, {}, std::nullopt, QStringLiteral("I Agree"), agree);
    QTRY_VERIFY(_panel() && _panel()->isAncestorOf(QApplication::focusWidget()));
    QWidget* now = QApplication::focusWidget();
    QVERIFY2(now->focusPolicy() & Qt::TabFocus, now->metaObject()->className());
    auto* button = qobject_cast<QPushButton*>(now);
    QCOMPARE(button ? button->text() : now->objectName(), focused);
    QTest::keyClick(now, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(answered.isReady(), returnAnswers);
  }

  // A prompt shown and closed while another window is active (a file dialog just closing, the
  // progress of what it chose): the keyboard is back on the opener once the window is active again.
  void theKeyboardGoesBackAlsoWhenThePromptClosedInAnInactiveWindow() {
    auto* opener = _window->findChild<QPushButton*>();
    QVERIFY(opener);
    opener->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), opener);
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    auto progress = MiscHelper::showInfoDialog(QStringLiteral("Please Wait..."));
    QVERIFY(_panel());
    _prompts->closeTop();
    QTRY_VERIFY(progress.isReady());
    other.hide();
    _window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(_window));
    QTRY_COMPARE(QApplication::focusWidget(), opener);
  }

  // A message shown while a sheet is open stands clear of it, above it.
  void aSnackbarStandsClearOfAnOpenSheet() {
    auto* content = new QLabel(QStringLiteral("Sheet rows\n").repeated(12));
    auto sheet = MiscHelper::showBottomSheet(content, false, false);
    QWidget* panel = _panel();
    QTest::qWait(350);  // slid in
    MiscHelper::showSnackbar(QStringLiteral("The file could not be read."), MiscHelperSnackbarTypes::error);
    Snackbar* bar = _prompts->currentSnackbar();
    QVERIFY(bar);
    QTRY_COMPARE(bar->geometry().bottom(), panel->geometry().top() - 1 - Snackbar::margin);
    QVERIFY(!bar->geometry().intersects(panel->geometry()));
    _save(QStringLiteral("snackbar_over_sheet.png"));
    bar->dismiss();
    QTRY_VERIFY(!_prompts->currentSnackbar());
    _prompts->closeTop();
    QTRY_VERIFY(sheet.isReady());
  }

  void bottomSheetClosesOnTapAndDrag() {
    auto* content = new QLabel(QStringLiteral("Choose what the pedal does.\nPage down scrolls one screen."));
    auto tapped = MiscHelper::showBottomSheet(content);
    QVERIFY(qobject_cast<BottomSheet*>(_panel()));
    _save(QStringLiteral("prompt_sheet.png"));
    QCOMPARE(_panel()->geometry().bottom(), _window->rect().bottom());
    _tapOutside();
    QTRY_VERIFY(tapped.isReady());

    auto dragged = MiscHelper::showBottomSheet(new QLabel(QStringLiteral("Drag me down")), true, false);
    QTest::qWait(350);
    _tapOutside();
    QTest::qWait(50);
    QVERIFY(!dragged.isReady());
    QWidget* sheet = _panel();
    QTest::mousePress(sheet, Qt::LeftButton, {}, QPoint(20, 5));
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 5 + sheet->height()), sheet->mapToGlobal(QPointF(20, 5 + sheet->height())),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(sheet, &move);
    QTest::mouseRelease(sheet, Qt::LeftButton, {}, QPoint(20, 5 + sheet->height()));
    QTRY_VERIFY(dragged.isReady());
  }

  void snackbarsQueueAndSwipeAway() {
    MiscHelper::showSnackbar(QStringLiteral("The settings were saved."), MiscHelperSnackbarTypes::info);
    MiscHelper::showSnackbar(QStringLiteral("The file could not be read."), MiscHelperSnackbarTypes::error);
    Snackbar* first = _prompts->currentSnackbar();
    QVERIFY(first);
    QCOMPARE(first->type(), MiscHelperSnackbarTypes::info);
    _save(QStringLiteral("snackbar_info.png"));
    QCOMPARE(first->geometry().bottom(), _window->height() - 1 - Snackbar::margin);
    // Swiped sideways: gone at once, and the next one follows.
    QTest::mousePress(first, Qt::LeftButton, {}, QPoint(10, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(400, 10), first->mapToGlobal(QPointF(400, 10)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(first, &move);
    QTest::mouseRelease(first, Qt::LeftButton, {}, QPoint(400, 10));
    QTRY_VERIFY(_prompts->currentSnackbar() && _prompts->currentSnackbar()->type() == MiscHelperSnackbarTypes::error);
    _save(QStringLiteral("snackbar_error.png"));
    // The error one leaves by itself after its five seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!_prompts->currentSnackbar(), 7000);
  }
};

QTEST_MAIN(TstWidgetPrompts)
#include "tst_widget_prompts.moc"
