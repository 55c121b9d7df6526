#pragma once
// The editor screen's controller and the owner of the open document: new, open and import, save,
// export, close, documents from and to other devices; the scripts as tabs, the live script editors
// and their unsaved marks, the properties sheets, find and replace, and the hand-off to the prompter.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <unordered_map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include "app_export.h"
#include "core/json_util.h"
#include "core/prompts.h"
#include "globals/controllers/global_controller.h"
#include "modules/editor/document_import.h"
#include "modules/editor/editor_remote_link.h"
#include "modules/editor/editor_tab_controller.h"
#include "services/remote_manager/remote_manager_service.h"

class QTextDocument;
class QTextEdit;
class UniversalDocument;
class UniversalScript;

class APP_EXPORT EditorController : public QObject {
  Q_OBJECT
 public:
  static constexpr int progressTimeoutDefaultMs = 60000;

  // The services are found in the registry when not given.
  explicit EditorController(GlobalController* global = nullptr, RemoteManagerService* remote = nullptr,
                            QObject* parent = nullptr);
  ~EditorController() override;

  void onInit();
  // Drops the open document without a question.
  void onClose();

  QCoro::Task<> newDocument();
  QCoro::Task<> openDocument();
  QCoro::Task<> openHostDocument();
  QCoro::Task<> loadDemoDocument(bool templateOnly = false);
  QCoro::Task<> closeDocument();
  QCoro::Task<> saveDocument();
  QCoro::Task<> saveAsDocument(std::optional<QString> redirectFromSaveWithFile = std::nullopt);
  // "txt", "rtf" or "docx": the active script only.
  QCoro::Task<> exportDocument(QString extension);
  // Host side, for a document sent over link (a QObject destroyed when the link goes): none when
  // opened, else the translated reason for refusing. Over unsaved changes one such question is
  // asked at a time, and it is withdrawn, as declined, when its link goes.
  QCoro::Task<std::optional<QString>> openDocumentFromRemote(Json payload, QObject* link = nullptr);
  // Whether a sent document's question is open now.
  bool isRemoteQuestionOpen() const { return _remoteQuestion.has_value(); }
  // For the drawer: whether the editor may be left, asking first when something is unsaved.
  QCoro::Task<bool> confirmLeave();
  QCoro::Task<> launchEaster();

  // Scripts. The first script of a document is added without a question; later ones ask a name.
  QCoro::Task<> addScript(std::optional<QString> documentData = std::nullopt, bool markDirty = true);
  QCoro::Task<> renameScript();
  QCoro::Task<> removeScript();
  // The properties sheets over the active script's level and over the document's level.
  QCoro::Task<> scriptProperties();
  QCoro::Task<> documentProperties();
  // Tabs of the open document; none while no document is open.
  ScriptTabController* tabController() const { return _tabController; }

  // The prompter on a document (the open one, or the host's); without an offset the active
  // editor's cursor is handed over when the cursor is synchronised.
  void startPrompter(const UniversalDocument* document, std::optional<int> editorCursorOffset = std::nullopt);
  QCoro::Task<> startPrompterOnHost();
  // Called by the prompter when it closes: shows that script and puts its cursor at offset.
  void syncFromPrompter(int scriptIndex, int offset);

  // Find and replace on the active script.
  void formFindReplaceFindText(const QString& text, int currentIndex);
  void formFindReplaceCycleResults(int currentIndex, bool forward);
  void formFindReplaceHighlightText(int index);
  void formFindReplaceReplaceText(const QString& replacement, int currentIndex);
  // One undo step; the form asks first.
  void formFindReplaceReplaceAllText(const QString& replacement);
  void formFindReplaceReset();
  const QString& findText() const { return _findText; }
  const QList<int>& findResults() const { return _findResults; }

  bool isDocumentOpenedFromRemote(const std::optional<QString>& location) const;
  GlobalController* globalController() const { return _global; }

  UniversalDocument* activeDocument() const { return _document.get(); }
  const std::optional<QString>& documentPath() const { return _documentPath; }
  bool documentDirty() const { return _documentDirty; }
  bool activeDocumentDirty() const;
  void setDocumentDirty(bool dirty);
  void onEditorDocumentChanged(const QString& scriptId, bool changed);
  void editorDocumentFocusListener(bool hasFocus);
  const QString& lastExportBaseName() const { return _lastExportBaseName; }
  const std::optional<QString>& remotePath() const { return _remotePath; }
  const std::optional<QString>& remoteCachePath() const { return _remoteCachePath; }
  const QString& cacheRemoteDirectory() const { return _cacheRemoteDirectory; }

  // The live editor of a script (replacing an earlier one of that index); the prompter start, find
  // and replace and the cursor hand-back work through it.
  void registerEditorDocumentController(int scriptIndex, QTextEdit* editor);
  QTextEdit* editor(int scriptIndex) const;

  // The link to the remote service; by default an adapter over the registered service.
  void setRemoteLink(EditorRemoteLink* link);
  EditorRemoteLink* remoteLink() const { return _link; }

  // Starts the prompter on a document; the default pushes "/prompter" with the document text.
  std::function<void(const UniversalDocument& document, int editorCursorOffset)> prompterStarter;
  int progressTimeoutMs = progressTimeoutDefaultMs;
  // How long an import may take before its progress dialog (with Cancel) shows.
  int importProgressDelayMs = DocumentImport::progressDelayMsDefault;

  // The script's text with embeds as U+FFFC and the final line break.
  static QString plainTextOf(const UniversalScript& script);
  // Split at "\n", "\r\n" or a lone "\r"; no empty last line for the final break.
  static QStringList linesOf(const QString& text);

 Q_SIGNALS:
  // Empty: the whole screen; else the parts listening to these identifiers.
  void updated(const QStringList& ids);
  // The open document is about to be dropped: views let go of its scripts.
  void documentClosing();
  // A script is about to be removed: its view lets go of its content.
  void scriptRemoving(const QString& scriptId);
  // What the find form shows: whether a result is on display, the match count and the current one.
  void findStateChanged(bool performed, int count, int index);

 private:
  QCoro::Task<bool> _confirmIfDirty(QString key);
  QCoro::Task<bool> _confirmRemoteDocument(QPointer<QObject> link);
  QCoro::Task<bool> _openDocument(std::optional<QString> content, std::optional<QString> path,
                                  std::optional<QString> remotePath);
  // Inside the catch of a failed open: logs the fault and shows the load error with the file's name
  // and the reason; a cancelled import says nothing.
  void _reportLoadFailure(const std::optional<QString>& path);
  void _resetActiveDocument(std::optional<QString> cacheCopy, std::unique_ptr<UniversalDocument> document,
                            std::optional<QString> documentPath, std::optional<QString> remotePath, bool keepDocument);
  QCoro::Task<std::optional<QString>> _savePickFile(std::optional<QString> exportExtension,
                                                    std::optional<QString> redirectFromSaveWithFile);
  QCoro::Task<bool> _saveDocument(QString location);
  QCoro::Task<> _sendSavedToRemote(QString location);
  QCoro::Task<> _sendToHost(QString location);
  bool _isHostConnected();
  bool _isRemoteProfile() const;
  void _adjustTabController(int index);
  void _disposeTabController();
  void _tabControllerListener();
  void _removeScriptAt(int index);
  QTextEdit* _activeEditor() const;
  QTextDocument* _activeScriptDocument() const;
  // A new search for the last search's text, its first match selected.
  void _findAgain();
  // Selects a result; false when it had gone stale and a new search took its place. A fresh
  // result (of the search just made) is never searched for again.
  bool _highlight(int index, bool fresh = false);
  void _handlePropertiesChanged(const QString& key);
  QCoro::Task<> _showProperties(bool scriptLevel);
  // Whether a step scheduled for document serial still applies: that document is still open.
  bool _stillOpen(quint64 serial) const { return _document && serial == _documentSerial; }
  void _log(const QString& text) const;
  // An expected error (the machine's state, not a fault of ours) is logged without a stack.
  void _logError(const QString& text, bool expected = false) const;

  QPointer<GlobalController> _global;
  QPointer<RemoteManagerService> _remote;
  QPointer<EditorRemoteLink> _link;
  QString _cacheRemoteDirectory;
  std::unique_ptr<UniversalDocument> _document;
  std::optional<QString> _documentPath;
  bool _documentDirty = false;
  // By script id; a document may hold a hundred thousand scripts, each set on every open and save.
  std::unordered_map<QString, bool> _scriptDirtyFlags;
  QHash<int, QPointer<QTextEdit>> _editors;
  QPointer<ScriptTabController> _tabController;
  // Counts the documents opened in this controller, so that delayed steps know theirs.
  quint64 _documentSerial = 0;
  // The document the running prompter was started on (0: another device's).
  quint64 _prompterDocumentSerial = 0;
  QString _findText;
  QList<int> _findResults;
  QString _lastExportBaseName;
  std::optional<QString> _remotePath;
  std::optional<QString> _remoteCachePath;
  // The remote's own file was a native document, so a native save may go back over it.
  bool _remoteIsNative = false;
  // The question about a sent document while it is open.
  std::optional<PromptHandle> _remoteQuestion;
};
