#pragma once
// The editor screen's controller and the owner of the open document: new, open and import, save,
// export, close, documents from and to other devices, and the prompter's hand-back.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include "app_export.h"
#include "core/json_util.h"
#include "globals/controllers/global_controller.h"
#include "modules/editor/editor_remote_link.h"
#include "services/remote_manager/remote_manager_service.h"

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
  // Host side: none when opened, else the translated reason for refusing.
  QCoro::Task<std::optional<QString>> openDocumentFromRemote(Json payload);
  // For the drawer: whether the editor may be left, asking first when something is unsaved.
  QCoro::Task<bool> confirmLeave();
  QCoro::Task<> launchEaster();
  void syncFromPrompter(int scriptIndex, int offset);

  bool isDocumentOpenedFromRemote(const std::optional<QString>& location) const;

  UniversalDocument* activeDocument() const { return _document.get(); }
  const std::optional<QString>& documentPath() const { return _documentPath; }
  bool documentDirty() const { return _documentDirty; }
  bool activeDocumentDirty() const;
  void setDocumentDirty(bool dirty);
  void onEditorDocumentChanged(const QString& scriptId, bool hasUndo);
  void setActiveScriptIndex(int index);
  const QString& lastExportBaseName() const { return _lastExportBaseName; }
  const std::optional<QString>& remotePath() const { return _remotePath; }
  const std::optional<QString>& remoteCachePath() const { return _remoteCachePath; }
  const QString& cacheRemoteDirectory() const { return _cacheRemoteDirectory; }

  // The live editor of a script; the cursor hand-back moves its cursor.
  void registerEditor(int scriptIndex, QTextEdit* editor);
  QTextEdit* editor(int scriptIndex) const;

  // The link to the remote service; by default an adapter over the registered service.
  void setRemoteLink(EditorRemoteLink* link);
  EditorRemoteLink* remoteLink() const { return _link; }

  // Starts the prompter on a document; the default pushes "/prompter" with the document text.
  std::function<void(const UniversalDocument& document, int editorCursorOffset)> prompterStarter;
  int progressTimeoutMs = progressTimeoutDefaultMs;

  // The script's text with embeds as U+FFFC and the final line break.
  static QString plainTextOf(const UniversalScript& script);
  // Split at "\n", "\r\n" or a lone "\r"; no empty last line for the final break.
  static QStringList linesOf(const QString& text);

 Q_SIGNALS:
  // Empty: the whole screen; else the parts listening to these identifiers.
  void updated(const QStringList& ids);
  // The open document is about to be dropped: views let go of its scripts.
  void documentClosing();

 private:
  QCoro::Task<bool> _confirmIfDirty(QString key);
  QCoro::Task<bool> _openDocument(std::optional<QString> content, std::optional<QString> path,
                                  std::optional<QString> remotePath);
  void _resetActiveDocument(std::optional<QString> cacheCopy, std::unique_ptr<UniversalDocument> document,
                            std::optional<QString> documentPath, std::optional<QString> remotePath, bool keepDocument);
  QCoro::Task<std::optional<QString>> _savePickFile(std::optional<QString> exportExtension,
                                                    std::optional<QString> redirectFromSaveWithFile);
  QCoro::Task<bool> _saveDocument(QString location);
  QCoro::Task<> _sendSavedToRemote(QString location);
  QCoro::Task<> _sendToHost(QString location);
  bool _isHostConnected();
  bool _isRemoteProfile() const;
  void _log(const QString& text) const;
  void _logError(const QString& text) const;

  QPointer<GlobalController> _global;
  QPointer<RemoteManagerService> _remote;
  QPointer<EditorRemoteLink> _link;
  QString _cacheRemoteDirectory;
  std::unique_ptr<UniversalDocument> _document;
  std::optional<QString> _documentPath;
  bool _documentDirty = false;
  std::map<QString, bool> _scriptDirtyFlags;
  QHash<int, QPointer<QTextEdit>> _editors;
  QString _lastExportBaseName;
  std::optional<QString> _remotePath;
  std::optional<QString> _remoteCachePath;
  // The remote's own file was a native document, so a native save may go back over it.
  bool _remoteIsNative = false;
};
