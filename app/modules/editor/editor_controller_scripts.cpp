// The scripts of the open document as tabs, their properties sheets, and the hand-off to the prompter.
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include "core/async.h"
#include "core/utils/misc_helper.h"
#include "globals/controllers/app_logger.h"
#include "globals/models/properties.h"
#include "globals/models/universal_document.h"
#include "globals/models/universal_script.h"
#include "globals/widgets/settings_content.h"
#include "modules/editor/editor_controller.h"
#include "modules/editor/editor_remote_link.h"
#include "modules/editor/editor_tab_controller.h"
#include "modules/editor/progress_guard.h"
#include "translations/app_translations.h"

namespace {
// The id passed to updated when only the dirty marks need refreshing, instead of an empty list
// that rebuilds everything.
const QString idDirty = QStringLiteral("widgetIdActiveDocumentDirty");
// The tab animation the add and remove steps wait for.
constexpr int tabAnimationMs = 300;

// Linear search by script id, returning -1 when absent. Indices shift when scripts are removed, so
// every await or timer finds its script again by id.
int indexOfScript(const UniversalDocument& document, const QString& id) {
  for (size_t i = 0; i < document.scripts.size(); ++i)
    if (document.scripts[i]->id == id) return int(i);
  return -1;
}
}  // namespace

// The tab controller is never resized. A new one is built for the current script count and starts
// at index. Disposing the old one first also empties _editors, and without a document no
// controller is left.
void EditorController::_adjustTabController(int index) {
  _disposeTabController();
  if (!_document) return;
  _tabController = new ScriptTabController(int(_document->scripts.size()), index, this);
  connect(_tabController, &ScriptTabController::indexChanged, this, &EditorController::_tabControllerListener);
}

// Its signals are cut before deleteLater, so a late indexChanged from the old controller cannot
// reach _tabControllerListener. deleteLater leaves the destruction to the event loop, so this also
// works while the old controller is emitting.
void EditorController::_disposeTabController() {
  if (!_tabController) return;
  _log(QStringLiteral("EditorController _disposeTabController"));
  _editors.clear();
  ScriptTabController* old = _tabController;
  _tabController = nullptr;
  disconnect(old, nullptr, this, nullptr);
  old->deleteLater();
}

// Find results are offsets into one script's text, so switching tabs drops them. An out-of-range
// index changes nothing.
void EditorController::_tabControllerListener() {
  if (!_document || !_tabController) return;
  const int index = _tabController->index();
  if (index < 0 || index >= int(_document->scripts.size())) return;
  _document->activeScriptIndex = index;
  formFindReplaceReset();
}

// Only gaining focus resets the search; losing it leaves the results in place.
void EditorController::editorDocumentFocusListener(bool hasFocus) {
  if (hasFocus) formFindReplaceReset();
}

// The first script is added without a question. Later ones ask for a name, proposing a generated
// one, and a cancelled dialog adds nothing. The new tab is shown only after the tab animation
// delay.
QCoro::Task<> EditorController::addScript(std::optional<QString> documentData, bool markDirty) {
  QPointer<EditorController> self(this);
  if (!_document) co_return;
  // _stillOpen(serial) later tells whether the same document is still open after the dialog or
  // timer.
  const quint64 serial = _documentSerial;
  std::optional<QString> name;
  if (!_document->scripts.empty()) {
    // The arguments are made first: temporaries inside an awaited call trip the compiler.
    const QString proposed = _document->generateScriptName();
    const std::optional<QString> title = tr_(QStringLiteral("dialogAddScriptTitle"));
    const auto answer = co_await MiscHelper::showInputDialog(proposed, title);
    // The document may have been replaced while the question was open.
    if (!self || !answer || !_stillOpen(serial)) co_return;
    // An empty answer leaves the name unset, the same as for the first script.
    if (!answer->isEmpty()) name = *answer;
  }
  std::shared_ptr<UniversalScript> script;
  try {
    script = _document->addScript(documentData, name);
  } catch (...) {
    _logError(QStringLiteral("EditorController addScript: ") + currentExceptionText());
    MiscHelper::showSnackbar(tr_(QStringLiteral("editorFileDialogErrorLoadDocument")), MiscHelperSnackbarTypes::error);
    co_return;
  }
  // The new script's own flag starts clean; markDirty only sets the document flag.
  _scriptDirtyFlags[script->id] = false;
  // The first script of an empty document becomes the active one.
  if (!_document->activeScriptIndex) _document->activeScriptIndex = 0;
  // The rebuilt tab controller stays on the current script; moving to the new tab waits for the
  // timer.
  _adjustTabController(*_document->activeScriptIndex);
  if (markDirty) _documentDirty = true;
  Q_EMIT updated({});
  // The id is captured rather than an index, so the timer still finds the new script if others
  // were removed meanwhile.
  QTimer::singleShot(tabAnimationMs, this, [this, serial, id = script->id] {
    if (!_stillOpen(serial) || !_tabController) return;
    const int index = indexOfScript(*_document, id);
    if (index >= 0) _tabController->animateTo(index);
  });
}

QCoro::Task<> EditorController::renameScript() {
  QPointer<EditorController> self(this);
  if (!_document || !_document->activeScriptIndex) co_return;
  const int index = *_document->activeScriptIndex;
  if (index < 0 || index >= int(_document->scripts.size())) co_return;
  const quint64 serial = _documentSerial;
  const QString id = _document->scripts[size_t(index)]->id;
  const QString current = _document->scripts[size_t(index)]->name;
  const std::optional<QString> title = tr_(QStringLiteral("dialogAddScriptTitle"));
  const auto answer = co_await MiscHelper::showInputDialog(current, title);
  if (!self || !answer || !_stillOpen(serial)) co_return;
  // The script is found again: another one may have been removed while the question was open.
  const int now = indexOfScript(*_document, id);
  if (now < 0) co_return;
  // An empty answer gets a generated name instead of leaving the script unnamed. The document is
  // marked dirty even when the name is unchanged.
  _document->scripts[size_t(now)]->name = answer->isEmpty() ? _document->generateScriptName() : *answer;
  _documentDirty = true;
  Q_EMIT updated({});
}

// Asks for confirmation, naming the script. With more than one script, the tab first slides to a
// neighbour and the removal waits for the animation.
QCoro::Task<> EditorController::removeScript() {
  QPointer<EditorController> self(this);
  if (!_document || !_document->activeScriptIndex) co_return;
  const int asked = *_document->activeScriptIndex;
  if (asked < 0 || asked >= int(_document->scripts.size())) co_return;
  const quint64 serial = _documentSerial;
  const QString id = _document->scripts[size_t(asked)]->id;
  QStringList values;
  values << _document->scripts[size_t(asked)]->name;
  const QString question = tr_(QStringLiteral("dialogRemoveScriptTitle"), values);
  const auto answer = co_await MiscHelper::showConfirmDialog(question);
  if (!self || !answer.value_or(false) || !_stillOpen(serial)) co_return;
  const int index = indexOfScript(*_document, id);
  if (index < 0) co_return;
  // The only script is removed at once; there is no neighbour to slide to.
  if (_document->scripts.size() < 2) {
    _removeScriptAt(index);
    co_return;
  }
  // The neighbour is the previous tab when the last one goes, and the next tab otherwise. With 3
  // scripts, removing index 2 slides to 1, and removing 0 slides to 1.
  if (_tabController) _tabController->animateTo(index == int(_document->scripts.size()) - 1 ? index - 1 : index + 1);
  QTimer::singleShot(tabAnimationMs, this, [this, serial, id] {
    if (!_stillOpen(serial)) return;
    const int at = indexOfScript(*_document, id);
    if (at >= 0) _removeScriptAt(at);
  });
}

// Every removal path ends here. It drops the script's dirty flag, picks the next active script,
// marks the document dirty, clears find results that pointed into the removed text, and rebuilds
// the views.
void EditorController::_removeScriptAt(int index) {
  if (!_document || index < 0 || index >= int(_document->scripts.size())) return;
  const QString id = _document->scripts[size_t(index)]->id;
  // The view lets go of the content before the script closes it.
  Q_EMIT scriptRemoving(id);
  _scriptDirtyFlags.erase(id);
  _document->removeScript(index);
  if (_document->scripts.empty()) {
    // With no script left, a controller for zero tabs is still built, and the active index is
    // cleared after it.
    _adjustTabController(0);
    _document->activeScriptIndex = std::nullopt;
  } else {
    // The next script slides into the removed index unless the last one went. With 3 scripts,
    // removing 1 keeps index 1, and removing 2 gives 1.
    const int next = index >= int(_document->scripts.size()) ? index - 1 : index;
    _adjustTabController(next);
    _document->activeScriptIndex = next;
  }
  _documentDirty = true;
  formFindReplaceReset();
  Q_EMIT updated({});
}

QCoro::Task<> EditorController::scriptProperties() { co_await _showProperties(true); }

QCoro::Task<> EditorController::documentProperties() { co_await _showProperties(false); }

// Shows the document's properties, or the active script's when scriptLevel is set. A script sheet
// with no valid active script shows nothing.
QCoro::Task<> EditorController::_showProperties(bool scriptLevel) {
  if (!_document) co_return;
  // The document level is the default, replaced below for a script sheet.
  std::shared_ptr<Properties> level = _document->properties;
  SettingsContentOptions options;
  if (scriptLevel) {
    const auto index = _document->activeScriptIndex;
    if (!index || *index < 0 || *index >= int(_document->scripts.size())) co_return;
    level = _document->scripts[size_t(*index)]->properties;
    options.scriptName = _document->scripts[size_t(*index)]->name;
  }
  // The sheet pads its content at the sides already.
  options.headerPadding = QMargins(0, 12, 0, 0);
  options.rowPadding = QMargins(0, 8, 0, 8);
  // A change made after the document was replaced belongs to a level nobody edits any more.
  const quint64 serial = _documentSerial;
  QPointer<EditorController> self(this);
  // The callback holds a QPointer and the serial rather than this, so a sheet outliving the
  // controller or the document calls nothing.
  options.onPropertyChanged = [self, serial](const QString& key) {
    if (self && self->_stillOpen(serial)) self->_handlePropertiesChanged(key);
  };
  QWidget* sheet = new SettingsContent(level, std::move(options));
  co_await MiscHelper::showBottomSheet(sheet);
}

// Any change marks the document dirty. Only the four editor look keys trigger a full rebuild.
void EditorController::_handlePropertiesChanged(const QString& key) {
  _documentDirty = true;
  // The key is compared with the stored names of the look properties. The list is built once, on
  // the first call.
  static const QStringList editorKeys{Properties::storedNameOf("editorFontName"), Properties::storedNameOf("editorFontSize"),
                                      Properties::storedNameOf("editorDefaultTextColor"),
                                      Properties::storedNameOf("editorBackgroundColor")};
  // The script views read their look again on a whole rebuild; other keys only touch the marks.
  if (editorKeys.contains(key)) Q_EMIT updated({});
  else Q_EMIT updated({idDirty});
}

// Checks that there is a document and a valid active script, then works out the cursor offset. It
// records which open document the run belongs to and hands both to prompterStarter. Nothing starts
// when prompterStarter is unset.
void EditorController::startPrompter(const UniversalDocument* document, std::optional<int> editorCursorOffset) {
  if (!document) {
    MiscHelper::showSnackbar(tr_(QStringLiteral("editorErrorDocumentNotOpened")), MiscHelperSnackbarTypes::error);
    return;
  }
  const auto index = document->activeScriptIndex;
  if (!index || *index < 0 || *index >= int(document->scripts.size())) {
    MiscHelper::showSnackbar(tr_(QStringLiteral("editorStartPrompterErrorNoScript")), MiscHelperSnackbarTypes::error);
    return;
  }
  // -1 is passed when cursor sync is off in the settings.
  int offset = -1;
  if (_global && _global->appSettings.syncEditorCursorWithPrompter.value_or(false)) {
    if (editorCursorOffset) offset = *editorCursorOffset;
    else if (QTextEdit* view = editor(*index)) offset = view->textCursor().anchor();
    else offset = 0;
  }
  _log(QStringLiteral("EditorController startPrompter: scriptIndex=") + QString::number(*index) + QStringLiteral(", offset=") +
       QString::number(offset));
  // Only a run on the open document may hand its cursor back to it.
  _prompterDocumentSerial = document == _document.get() ? _documentSerial : 0;
  if (prompterStarter) prompterStarter(*document, offset);
}

// Asks the host for its document and runs the prompter on a parsed copy. The open document is not
// replaced, so no dirty question is asked.
QCoro::Task<> EditorController::startPrompterOnHost() {
  if (!_isHostConnected() || !_link) co_return;
  // A host that never answers did not answer: it may well have a document open.
  auto* guard = new ProgressGuard(_link, progressTimeoutMs, tr_(QStringLiteral("editorErrorHostDocumentNotConnected")),
                                  tr_(QStringLiteral("editorErrorHostDidNotAnswer")), this);
  guard->setClosesOtherOverlays(true);
  QPointer<EditorRemoteLink> link(_link);
  connect(guard, &ProgressGuard::abandoned, this, [link, guard] {
    if (link) link->clearListeners();
    guard->deleteLater();
  });
  QPointer<EditorController> self(this);
  link->requestDocument([self, link, guard = QPointer<ProgressGuard>(guard)](std::optional<QString> json, int offset,
                                                                            std::optional<QString> error) {
    // Clearing the listeners destroys this closure: what it needs afterwards is copied first.
    const QPointer<EditorController> alive = self;
    const QPointer<ProgressGuard> progress = guard;
    const QPointer<EditorRemoteLink> remote = link;
    // The text and error are copied as well, because the delayed step below captures them after
    // this closure is gone.
    const std::optional<QString> text = json;
    const std::optional<QString> why = error;
    if (!progress || !progress->finish()) return;
    progress->deleteLater();
    if (!alive) return;
    // The timer's context is alive, so the delayed step never runs once the controller is
    // destroyed.
    QTimer::singleShot(500, alive, [alive, remote, text, offset, why] {
      // Unlike in openHostDocument, the listeners are cleared only here, 500 ms after the answer.
      if (remote) remote->clearListeners();
      if (!text) {
        MiscHelper::showSnackbar(why.value_or(tr_(QStringLiteral("editorErrorHostDocumentNotOpened"))), MiscHelperSnackbarTypes::error);
        return;
      }
      std::unique_ptr<UniversalDocument> document;
      try {
        // A host document that does not parse is logged and reported as not opened.
        document = UniversalDocument::fromText(*text);
      } catch (...) {
        alive->_logError(QStringLiteral("EditorController startPrompterOnHost: ") + currentExceptionText());
        MiscHelper::showSnackbar(tr_(QStringLiteral("editorErrorHostDocumentNotOpened")), MiscHelperSnackbarTypes::error);
        return;
      }
      // The app overrides touch only the parsed copy. Scripts without properties, or an app
      // without properties, are skipped.
      if (alive->_global) {
        const AppSettings& settings = alive->_global->appSettings;
        const std::shared_ptr<Properties>& app = settings.properties;
        for (const auto& script : document->scripts) {
          if (!app || !script->properties) continue;
          if (settings.overridePrompterDisplay.value_or(false)) script->properties->setSectionPrompterDisplayValues(*app);
          if (settings.overridePrompterControl.value_or(false)) {
            script->properties->setPrompterInitialSpeedIndex(app->prompterInitialSpeedIndex().value);
            script->properties->setPrompterInitialScrollPaused(app->prompterInitialScrollPaused().value);
          }
        }
      }
      // The host's offset is used when sync is on, instead of a local cursor.
      alive->startPrompter(document.get(), offset);
    });
  });
}

// Works in two delayed steps. After 100 ms the tab slides to the script. After 200 ms more, the
// cursor is put at the offset and the editor takes focus. The serial is read at the call, so only
// the run started on the still-open document applies.
void EditorController::syncFromPrompter(int scriptIndex, int offset) {
  const quint64 serial = _prompterDocumentSerial;
  // Each step looks again: the document the prompter ran on must still be open, the script still there.
  auto applies = [this, serial, scriptIndex] {
    return serial != 0 && _stillOpen(serial) && scriptIndex >= 0 && scriptIndex < int(_document->scripts.size());
  };
  QTimer::singleShot(100, this, [this, applies, scriptIndex, offset] {
    if (!applies()) return;
    if (_tabController) _tabController->animateTo(scriptIndex);
    QTimer::singleShot(200, this, [this, applies, scriptIndex, offset] {
      if (!applies()) return;
      _log(QStringLiteral("EditorController syncFromPrompter: scriptIndex=") + QString::number(scriptIndex) +
           QStringLiteral(", offset=") + QString::number(offset));
      QTextEdit* view = editor(scriptIndex);
      if (!view) return;
      QTextCursor cursor = view->textCursor();
      // characterCount counts the final paragraph separator, so for "abc" it is 4 and last is 3.
      // An offset of 10 clamps to 3, and -5 clamps to 0.
      const int last = std::max(0, view->document()->characterCount() - 1);
      cursor.setPosition(std::clamp(offset, 0, last));
      view->setTextCursor(cursor);
      view->ensureCursorVisible();
      // Focus comes last, after the cursor is placed and scrolled into view.
      view->setFocus(Qt::OtherFocusReason);
    });
  });
}
