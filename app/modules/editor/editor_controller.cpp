#include "modules/editor/editor_controller.h"
#include "globals/models/voice_scroll.h"
#include "modules/prompter/prompter_controller.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <QFile>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <stdexcept>
#include "core/async.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/utils/file_helper.h"
#include "core/utils/load_error.h"
#include "core/utils/misc_helper.h"
#include "globals/controllers/app_logger.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/models/universal_document.h"
#include "globals/models/universal_script.h"
#include "modules/editor/document_import.h"
#include "modules/editor/editor_remote_link.h"
#include "modules/editor/editor_tab_controller.h"
#include "modules/editor/widgets/editor_document.h"
#include "services/remote_manager/remote_manager_service.h"
#include "translations/app_translations.h"

namespace {
const QString idDirty = QStringLiteral("widgetIdActiveDocumentDirty");
}  // namespace

EditorController::EditorController(GlobalController* global, RemoteManagerService* remote, QObject* parent)
    : QObject(parent), _global(global), _remote(remote) {
  // The prompter works on its own copy: the document travels as its JSON text.
  prompterStarter = [this](const UniversalDocument& document, int offset) {
    const AppSettings* settings = _global ? &_global->appSettings : nullptr;
    PrompterController::navigate(offset, settings ? settings->fullScreenMode : FullScreenMode::no, false,
                                 QString::fromUtf8(document.toText()),
                                 settings ? settings->voiceScroll.toJsonText() : VoiceScroll().toJsonText());
  };
}

EditorController::~EditorController() { onClose(); }

void EditorController::onInit() {
  ServiceRegistry& registry = ServiceRegistry::instance();
  if (!_global) _global = registry.tryFind<GlobalController>();
  if (!_remote) _remote = registry.tryFind<RemoteManagerService>();
  if (!_link) _link = new RemoteServiceLink(_remote, this);
  try {
    _cacheRemoteDirectory = FileHelper::getCacheRemoteDirectory();
  } catch (const std::exception& e) {
    // The editor works without it; only documents sent from other devices cannot be received
    // (the start has told the user why).
    try {
      _cacheRemoteDirectory = FileHelper::cacheRemoteDirectoryPath();
    } catch (const std::exception&) {
      _cacheRemoteDirectory.clear();  // no documents folder at all: nothing is inside it
    }
    _logError(QStringLiteral("EditorController onInit: ") + QString::fromUtf8(e.what()), true);
  }
}

void EditorController::onClose() { _resetActiveDocument(std::nullopt, nullptr, std::nullopt, std::nullopt, false); }

void EditorController::setRemoteLink(EditorRemoteLink* link) { _link = link; }

bool EditorController::activeDocumentDirty() const {
  if (_documentDirty) return true;
  for (const auto& [id, dirty] : _scriptDirtyFlags)
    if (dirty) return true;
  return false;
}

void EditorController::setDocumentDirty(bool dirty) {
  _documentDirty = dirty;
  Q_EMIT updated({idDirty});
}

void EditorController::onEditorDocumentChanged(const QString& scriptId, bool changed) {
  _scriptDirtyFlags[scriptId] = changed;
  Q_EMIT updated({idDirty});
}

void EditorController::registerEditorDocumentController(int scriptIndex, QTextEdit* editor) {
  _log(QStringLiteral("EditorController registerEditorDocumentController: scriptIndex=") + QString::number(scriptIndex));
  _editors.insert(scriptIndex, editor);
}

QTextEdit* EditorController::editor(int scriptIndex) const { return _editors.value(scriptIndex); }

bool EditorController::isDocumentOpenedFromRemote(const std::optional<QString>& location) const {
  return location && StorageLocation::isInsideFolder(*location, _cacheRemoteDirectory);
}

bool EditorController::_isRemoteProfile() const {
  return GlobalController::hasAppProfile() && GlobalController::appProfile().profileMode == ProfileModes::remote;
}

void EditorController::_log(const QString& text) const {
  if (AppLogger* logger = GlobalController::appLogger()) logger->d(text);
}

void EditorController::_logError(const QString& text, bool expected) const {
  AppLogger* logger = GlobalController::appLogger();
  if (!logger) qWarning("%s", qPrintable(text));
  else if (expected) logger->eExpected(text);
  else logger->e(text);
}

QCoro::Task<bool> EditorController::_confirmIfDirty(QString key) {
  if (!activeDocumentDirty()) co_return true;
  QPointer<EditorController> self(this);
  const auto answer = co_await MiscHelper::showConfirmDialog(tr_(key));
  co_return self && answer.value_or(false);
}

void EditorController::_resetActiveDocument(std::optional<QString> cacheCopy, std::unique_ptr<UniversalDocument> document,
                                            std::optional<QString> documentPath, std::optional<QString> remotePath,
                                            bool keepDocument) {
  if (!keepDocument) {
    if (_document) Q_EMIT documentClosing();
    _disposeTabController();
    _editors.clear();
    if (_document) {
      _document->close();
      _document.reset();
      // Only a copy inside the cache folder is ours to delete, and never the file about to be shown.
      if (_remoteCachePath && _remoteCachePath != cacheCopy && _remoteCachePath != documentPath &&
          StorageLocation::isInsideFolder(*_remoteCachePath, _cacheRemoteDirectory))
        QFile::remove(*_remoteCachePath);
    }
    _document = std::move(document);
    ++_documentSerial;
    formFindReplaceReset();
  }
  _documentPath = std::move(documentPath);
  _remotePath = std::move(remotePath);
  _remoteCachePath = std::move(cacheCopy);
  if (!_remotePath) _remoteIsNative = false;
  _documentDirty = false;
  // The same document keeps its scripts' entries, which are only cleared.
  if (!keepDocument) _scriptDirtyFlags.clear();
  if (_document) {
    _scriptDirtyFlags.reserve(_document->scripts.size());
    for (const auto& script : _document->scripts) {
      _scriptDirtyFlags[script->id] = false;
      // The state the marks compare with: undoing back to it clears a script's mark again.
      if (QTextDocument* content = script->loadedDocument()) content->setModified(false);
    }
  }
  if (_scriptDirtyFlags.size() != (_document ? _document->scripts.size() : 0)) {
    // Entries of scripts the document no longer holds.
    std::unordered_map<QString, bool> current;
    if (_document)
      for (const auto& script : _document->scripts) current.emplace(script->id, false);
    _scriptDirtyFlags = std::move(current);
  }
  if (!keepDocument && _document) _adjustTabController(_document->activeScriptIndex.value_or(0));
}

QCoro::Task<bool> EditorController::_openDocument(std::optional<QString> content, std::optional<QString> path,
                                                  std::optional<QString> remotePath) {
  QPointer<EditorController> self(this);
  try {
    if (!path && !content) throw std::runtime_error("path == null && content == null");
    QString kind;
    if (path) {
      kind = StorageLocation::extensionOf(*path);
      if (kind.isEmpty()) throw LoadError(LoadErrorKind::notDocument, "The location has no extension");
    }
    std::unique_ptr<UniversalDocument> document;
    std::optional<QString> documentPath;
    const bool isImport = path && (kind == QStringLiteral("txt") || kind == QStringLiteral("rtf") || kind == QStringLiteral("docx"));
    if (isImport) {
      // Read on a worker, so that a large file holds neither the screen nor its Cancel button.
      const std::shared_ptr<Properties> properties = _global ? _global->appSettings.properties : nullptr;
      DocumentImport import(*path, kind, properties ? std::optional<QFont>(EditorDocument::editorFont(*properties)) : std::nullopt);
      ImportedContent imported = co_await import.result(importProgressDelayMs);
      if (!self) co_return false;
      document = UniversalDocument::empty(_global ? _global->appSettings.properties : nullptr);
      // Added before the reset, so that refused content leaves the open document as it was.
      document->addScript(std::move(imported.document), std::move(imported.operations));
      document->activeScriptIndex = 0;
    } else {
      // A file is read as its UTF-8 bytes, which the document's reader takes as they are.
      QByteArray bytes;
      if (path) bytes = std::move(*(co_await FileHelper::openFile(*path, true, FileHelper::maxNativeDocumentBytes)).bytes);
      if (!self) co_return false;
      if (path) bytes = FileHelper::checkedUtf8(std::move(bytes), *path);
      try {
        const auto parents = UniversalDocument::ScriptParents::document;  // linked right below
        document = path ? UniversalDocument::fromText(bytes, parents) : UniversalDocument::fromText(*content, parents);
      } catch (const std::invalid_argument& e) {
        throw LoadError(LoadErrorKind::notDocument, e.what());
      }
      // The document's sheet edits its own level: the scripts must inherit from that object, not
      // from the copies of it the file carries. The document keeps the settings it was saved with.
      document->linkLevels(nullptr);
      documentPath = path;
      if (!document->activeScriptIndex && !document->scripts.empty()) document->activeScriptIndex = 0;
    }
    const std::optional<QString> cacheCopy = isDocumentOpenedFromRemote(path) ? path : std::nullopt;
    const bool remoteNative = remotePath.has_value() && !isImport;
    _resetActiveDocument(cacheCopy, std::move(document), documentPath, remotePath, false);
    _remoteIsNative = remoteNative;
    Q_EMIT updated({});
    co_return true;
  } catch (...) {
    if (self) _reportLoadFailure(path);
  }
  co_return false;
}

void EditorController::_reportLoadFailure(const std::optional<QString>& path) {
  const QString where = path ? *path + QStringLiteral(": ") : QString();
  // What another device sent is its own to get right: a refusal is one line of the log, no stack.
  const bool received = isDocumentOpenedFromRemote(path);
  QString message = tr_(QStringLiteral("editorFileDialogErrorLoadDocument"));
  try {
    throw;
  } catch (const LoadError& e) {
    if (e.kind() == LoadErrorKind::cancelled) {
      _log(QStringLiteral("EditorController _openDocument: ") + where + QString::fromUtf8(e.what()));
      return;
    }
    _logError(QStringLiteral("EditorController _openDocument: ") + where + QString::fromUtf8(e.what()), received);
    // Where the file came from a peer, its name is the one the peer gave, not the cache's.
    if (path) message += QLatin1Char('\n') + e.reasonFor(StorageLocation::lastComponent(*path));
  } catch (...) {
    _logError(QStringLiteral("EditorController _openDocument: ") + where + currentExceptionText(), received);
  }
  MiscHelper::showSnackbar(message, MiscHelperSnackbarTypes::error);
}

QCoro::Task<> EditorController::newDocument() {
  QPointer<EditorController> self(this);
  const bool confirmed = co_await _confirmIfDirty(QStringLiteral("editorConfirmNewDocumentFromDirty"));
  if (!confirmed || !self) co_return;
  auto document = UniversalDocument::empty(_global ? _global->appSettings.properties : nullptr);
  document->addScript();
  document->activeScriptIndex = 0;
  _resetActiveDocument(std::nullopt, std::move(document), std::nullopt, std::nullopt, false);
  Q_EMIT updated({});
}

QCoro::Task<> EditorController::openDocument() {
  QPointer<EditorController> self(this);
  const bool remoteProfile = _isRemoteProfile();
  if (remoteProfile) {
    if (!_isHostConnected()) co_return;
  } else {
    const bool confirmed = co_await _confirmIfDirty(QStringLiteral("editorConfirmOpenDocumentFromDirty"));
    if (!confirmed || !self) co_return;
  }
  const auto picked = co_await FileHelper::openFilePicker(GlobalController::supportedFileExtensions(),
                                                          tr_(QStringLiteral("editorFileDialogOpenTitle")));
  if (!picked || !self) co_return;
  if (remoteProfile) co_await _sendToHost(*picked);
  else co_await _openDocument(std::nullopt, picked, std::nullopt);
}

QCoro::Task<> EditorController::loadDemoDocument(bool templateOnly) {
  QPointer<EditorController> self(this);
  const bool confirmed = co_await _confirmIfDirty(QStringLiteral("editorConfirmOpenDocumentFromDirty"));
  if (!confirmed || !self || !_global) co_return;
  const QString text = templateOnly ? _global->getDecryptedDemoDocumentTemplate() : _global->getDemoDocument();
  co_await _openDocument(text, std::nullopt, std::nullopt);
}

QCoro::Task<> EditorController::closeDocument() {
  QPointer<EditorController> self(this);
  const bool confirmed = co_await _confirmIfDirty(QStringLiteral("editorConfirmCloseDocumentFromDirty"));
  if (!confirmed || !self) co_return;
  _resetActiveDocument(std::nullopt, nullptr, std::nullopt, std::nullopt, false);
  Q_EMIT updated({});
#ifdef __GLIBC__
  // The document's editors and copies were freed in many small blocks that glibc keeps unless asked.
  QTimer::singleShot(0, this, [] { malloc_trim(0); });
#endif
}

QCoro::Task<bool> EditorController::confirmLeave() {
  co_return co_await _confirmIfDirty(QStringLiteral("editorConfirmCloseDocumentFromDirty"));
}

