/*
 * Creates the editor's named QActions once, attaches them to a screen widget, and keeps their
 * texts, tooltips and enabled states current. _make records each action by key and in creation
 * order; when triggered, an action does nothing while any prompt is open, and actions flagged
 * afterMenu go through later when it is set. Document actions call EditorController coroutines
 * through a guarded pointer, formatting actions click the view's toolbar button, and navigation
 * actions only emit signals. refresh ties enablement to the active document, the profile mode and
 * the script count, and retranslate rebuilds labels with their shortcuts.
 */
#include "modules/editor/editor_actions.h"

#include <QAction>
#include <QKeySequence>
#include <QWidget>
#include "core/async.h"
#include "core/prompts.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/models/universal_document.h"
#include "modules/editor/editor_controller.h"
#include "modules/editor/widgets/editor_document.h"
#include "modules/editor/widgets/toolbar_icon_button.h"
#include "translations/app_translations.h"

namespace {
bool isRemoteProfile() {
  // Only a loaded app profile whose mode is remote counts; with no profile loaded, the app is
  // treated as not remote.
  return GlobalController::hasAppProfile() && GlobalController::appProfile().profileMode == ProfileModes::remote;
}

QList<QKeySequence> keys(std::initializer_list<QKeySequence> list) { return QList<QKeySequence>(list); }

// The platform's keys for a standard action; a platform that has none (Save As on some) gets the
// common desktop one, so that the action can always be reached.
QList<QKeySequence> standard(QKeySequence::StandardKey key, QKeySequence fallback) {
  QList<QKeySequence> found = QKeySequence::keyBindings(key);
  if (found.isEmpty()) found << fallback;
  return found;
}
}  // namespace

EditorActions::EditorActions(EditorController* controller, QWidget* owner) : QObject(owner), _controller(controller) {
  QPointer<EditorController> c(controller);
  // run wraps a controller coroutine: the guarded controller is checked when the action fires and
  // the task is spawned detached. Once the controller is deleted, these actions do nothing.
  auto run = [c](std::function<QCoro::Task<>(EditorController*)> task) {
    return [c, task] {
      if (c) spawn(task(c));
    };
  };
  // Formatting keys click the view's toolbar button of that name, so a key press does what the
  // button does. Nothing happens without a view or without that button.
  auto format = [this](const QString& name) {
    return [this, name] {
      if (!_view) return;
      if (ToolbarIconButton* button = _view->toolbarButton(name)) button->click();
    };
  };

  // Actions given true as the third argument are the ones handed to later when it is set.
  _make(create, run([](EditorController* e) { return e->newDocument(); }), true)
      ->setShortcuts(standard(QKeySequence::New, QKeySequence(Qt::CTRL | Qt::Key_N)));
  _make(open, run([](EditorController* e) { return e->openDocument(); }), true)
      ->setShortcuts(standard(QKeySequence::Open, QKeySequence(Qt::CTRL | Qt::Key_O)));
  _make(openHost, run([](EditorController* e) { return e->openHostDocument(); }), true);
  _make(saveAs, run([](EditorController* e) { return e->saveAsDocument(); }))
      ->setShortcuts(standard(QKeySequence::SaveAs, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)));
  _make(exportTxt, run([](EditorController* e) { return e->exportDocument(QStringLiteral("txt")); }));
  _make(exportRtf, run([](EditorController* e) { return e->exportDocument(QStringLiteral("rtf")); }));
  _make(exportWord, run([](EditorController* e) { return e->exportDocument(QStringLiteral("docx")); }));
  _make(loadDemo, run([](EditorController* e) { return e->loadDemoDocument(); }), true);
  _make(documentProperties, run([](EditorController* e) { return e->documentProperties(); }), true);
  _make(close, run([](EditorController* e) { return e->closeDocument(); }))
      ->setShortcuts(standard(QKeySequence::Close, QKeySequence(Qt::CTRL | Qt::Key_W)));
  _make(save, run([](EditorController* e) { return e->saveDocument(); }))
      ->setShortcuts(standard(QKeySequence::Save, QKeySequence(Qt::CTRL | Qt::Key_S)));
  _make(find, [this] { Q_EMIT findRequested(false); })
      ->setShortcuts(standard(QKeySequence::Find, QKeySequence(Qt::CTRL | Qt::Key_F)));
  _make(replace, [this] { Q_EMIT findRequested(true); })
      ->setShortcuts(standard(QKeySequence::Replace, QKeySequence(Qt::CTRL | Qt::Key_H)));
  _make(bold, format(QStringLiteral("bold")))
      ->setShortcuts(standard(QKeySequence::Bold, QKeySequence(Qt::CTRL | Qt::Key_B)));
  _make(italic, format(QStringLiteral("italic")))
      ->setShortcuts(standard(QKeySequence::Italic, QKeySequence(Qt::CTRL | Qt::Key_I)));
  _make(underline, format(QStringLiteral("underline")))
      ->setShortcuts(standard(QKeySequence::Underline, QKeySequence(Qt::CTRL | Qt::Key_U)));
  // F5 starts a show in presentation programs too.
  _make(startPrompter, [c] {
    if (c) c->startPrompter(c->activeDocument());
  })->setShortcut(QKeySequence(Qt::Key_F5));
  _make(nextScript, [this] { Q_EMIT scriptRequested(1); })
      ->setShortcuts(keys({QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)}));
  // Both Shift+Tab and Shift+Backtab are bound, since Shift with Tab may arrive as Key_Backtab.
  _make(previousScript, [this] { Q_EMIT scriptRequested(-1); })
      ->setShortcuts(keys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                           QKeySequence(Qt::CTRL | Qt::Key_PageUp)}));
  _make(addScript, run([](EditorController* e) { return e->addScript(); }));
  _make(renameScript, run([](EditorController* e) { return e->renameScript(); }));
  _make(removeScript, run([](EditorController* e) { return e->removeScript(); }));
  // Tab is a character of the script, so the keyboard leaves the text the way it leaves a pane.
  _make(nextPane, [this] { Q_EMIT paneRequested(true); })->setShortcut(QKeySequence(Qt::Key_F6));
  _make(previousPane, [this] { Q_EMIT paneRequested(false); })->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6));

  // Bound to the screen, not the window: two screens shown in one window would otherwise both
  // claim each key, and a key claimed twice reaches neither.
  for (QAction* a : std::as_const(_ordered)) a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // retranslate and refresh run only after every action exists, because they look up each key with
  // action.
  addTo(owner);
  retranslate();
  refresh();
}

void EditorActions::addTo(QWidget* screen) {
  if (!screen) return;
  for (QAction* a : std::as_const(_ordered)) screen->addAction(a);
  // The first screen becomes _screen, and later only an ancestor of it replaces it; a screen
  // nested inside the current one does not.
  if (!_screen || screen->isAncestorOf(_screen)) _screen = screen;
}

QAction* EditorActions::_make(const QString& key, std::function<void()> run, bool afterMenu) {
  auto* a = new QAction(this);
  a->setObjectName(key);
  // A triggered action checks for open prompts first, then either runs run at once or passes it to
  // later.
  connect(a, &QAction::triggered, this, [this, run = std::move(run), afterMenu] {
    // A key pressed while a prompt is open belongs to the prompt, never to the document behind it.
    if (Prompts::instance().openCount() > 0) return;
    if (afterMenu && later) later(run);
    else run();
  });
  _actions.insert(key, a);
  _ordered.append(a);
  return a;
}

void EditorActions::refresh() {
  // Without a controller there is no document, so only create, open, openHost and loadDemo can be
  // enabled.
  const UniversalDocument* document = _controller ? _controller->activeDocument() : nullptr;
  const bool remote = isRemoteProfile();
  // For example, a local profile with a two-script document and an active script enables
  // everything. A remote profile disables every action, including create, open, openHost and
  // loadDemo.
  const bool open = document && !remote;
  // The text-editing and pane actions need an active script, not just an open document.
  const bool script = open && document->activeScriptIndex.has_value();
  const bool several = open && document->scripts.size() > 1;
  for (const char* key : {create, EditorActions::open, openHost, loadDemo}) action(QString::fromLatin1(key))->setEnabled(!remote);
  for (const char* key : {save, saveAs, exportTxt, exportRtf, exportWord, documentProperties, close, addScript, startPrompter})
    action(QString::fromLatin1(key))->setEnabled(open);
  for (const char* key : {find, replace, bold, italic, underline, renameScript, removeScript, nextPane, previousPane})
    action(QString::fromLatin1(key))->setEnabled(script);
  for (const char* key : {nextScript, previousScript}) action(QString::fromLatin1(key))->setEnabled(several);
}

void EditorActions::retranslate() {
  auto label = [this](const char* key, const QString& text) {
    QAction* a = action(QString::fromLatin1(key));
    a->setText(text);
    // Each tooltip is the label followed by its first shortcut.
    a->setToolTip(withShortcut(text, a));
  };
  for (const char* key : {create, open, openHost, saveAs, exportTxt, exportRtf, exportWord, loadDemo, documentProperties,
                          addScript, renameScript, removeScript, startPrompter, bold, italic, underline})
    label(key, tr_(QString::fromLatin1(key)));
  label(close, tr_(QStringLiteral("editorClose")));
  label(save, tr_(QStringLiteral("editorSave")));
  label(find, tr_(QStringLiteral("editorFindReplaceFindButton")));
  label(replace, tr_(QStringLiteral("editorFindReplaceReplaceButton")));
  // Keys without a menu entry: their tooltip is the key itself.
  for (const char* key : {nextScript, previousScript, nextPane, previousPane}) {
    QAction* a = action(QString::fromLatin1(key));
    // A shortcut that is empty leaves an empty tooltip.
    a->setToolTip(a->shortcut().toString(QKeySequence::NativeText));
  }
}

// Only the first shortcut is shown: "Save" bound to Ctrl+S becomes "Save (Ctrl+S)" in the
// platform's native key notation; with no shortcut, the text is returned unchanged.
QString EditorActions::withShortcut(const QString& text, const QAction* action) {
  if (!action || action->shortcut().isEmpty()) return text;
  return text + QStringLiteral(" (") + action->shortcut().toString(QKeySequence::NativeText) + QLatin1Char(')');
}
