// Documents that travel between this device and a paired one, and the built-in document.
#include <QFile>
#include <QTimer>
#include "core/async.h"
#include "core/navigator.h"
#include "core/utils/file_helper.h"
#include "core/utils/misc_helper.h"
#include "globals/models/universal_document.h"
#include "modules/editor/easter_document.h"
#include "modules/editor/editor_controller.h"
#include "modules/editor/editor_remote_link.h"
#include "modules/editor/progress_guard.h"
#include "translations/app_translations.h"

bool EditorController::_isHostConnected() {
  if (_link && _link->isConnected()) return true;
  MiscHelper::showSnackbar(tr_(QStringLiteral("editorErrorHostDocumentNotConnected")), MiscHelperSnackbarTypes::error);
  return false;
}

QCoro::Task<> EditorController::_sendToHost(QString location) {
  auto* guard = new ProgressGuard(_link, progressTimeoutMs, tr_(QStringLiteral("editorErrorHostDocumentNotConnected")),
                                  tr_(QStringLiteral("documentSendLocalDocumentToHostFailedMessage")), this);
  QPointer<EditorController> self(this);
  Json payload;
  try {
    payload = co_await FileHelper::readFileToPayload(location);
  } catch (...) {
    if (!self) co_return;
    _logError(QStringLiteral("EditorController send to host: ") + currentExceptionText());
    guard->fail(tr_(QStringLiteral("editorFileDialogErrorLoadDocument")));
    guard->deleteLater();
    co_return;
  }
  if (!self || !_link) co_return;
  QPointer<EditorRemoteLink> link(_link);
  connect(guard, &ProgressGuard::abandoned, this, [link, guard] {
    if (link) link->clearListeners();
    guard->deleteLater();
  });
  link->sendDocument(std::move(payload), [link, guard = QPointer<ProgressGuard>(guard)](std::optional<QString> error) {
    // Clearing the listeners destroys this closure: what it needs afterwards is copied first.
    const QPointer<ProgressGuard> progress = guard;
    const QPointer<EditorRemoteLink> remote = link;
    if (!progress || !progress->finish()) return;
    if (remote) remote->clearListeners();
    progress->deleteLater();
    if (!error)
      MiscHelper::showSnackbar(tr_(QStringLiteral("documentSendLocalDocumentToHostSuccessMessage")), MiscHelperSnackbarTypes::info);
    else
      MiscHelper::showSnackbar(*error, MiscHelperSnackbarTypes::error);
  });
}

QCoro::Task<> EditorController::openHostDocument() {
  QPointer<EditorController> self(this);
  if (!_isHostConnected()) co_return;
  const bool confirmed = co_await _confirmIfDirty(QStringLiteral("editorConfirmOpenDocumentFromDirty"));
  if (!confirmed || !self || !_link) co_return;
  // A host that never answers did not answer: it may well have a document open.
  auto* guard = new ProgressGuard(_link, progressTimeoutMs, tr_(QStringLiteral("editorErrorHostDocumentNotConnected")),
                                  tr_(QStringLiteral("editorErrorHostDidNotAnswer")), this);
  QPointer<EditorRemoteLink> link(_link);
  connect(guard, &ProgressGuard::abandoned, this, [link, guard] {
    if (link) link->clearListeners();
    guard->deleteLater();
  });
  link->requestDocument([this, self, link, guard = QPointer<ProgressGuard>(guard)](std::optional<QString> json, int,
                                                                                   std::optional<QString> error) {
    // Clearing the listeners destroys this closure: what it needs afterwards is copied first.
    EditorController* controller = this;
    const QPointer<EditorController> alive = self;
    const QPointer<ProgressGuard> progress = guard;
    const QPointer<EditorRemoteLink> remote = link;
    if (!progress || !progress->finish()) return;
    if (remote) remote->clearListeners();
    progress->deleteLater();
    if (!alive) return;
    if (!json) {
      MiscHelper::showSnackbar(error.value_or(tr_(QStringLiteral("editorErrorHostDocumentNotOpened"))), MiscHelperSnackbarTypes::error);
      return;
    }
    spawn([](QPointer<EditorController> target, QString content) -> QCoro::Task<> {
      if (target) co_await target->_openDocument(content, std::nullopt, std::nullopt);
    }(QPointer<EditorController>(controller), *json));
  });
}

QCoro::Task<bool> EditorController::_confirmRemoteDocument(QPointer<QObject> link) {
  if (!activeDocumentDirty()) co_return true;
  // A controller that sends again and again does not pile questions up: the first one stands.
  if (_remoteQuestion) co_return false;
  const bool linked = !link.isNull();
  QPointer<EditorController> self(this);
  const PromptHandle handle;
  _remoteQuestion = handle;
  QMetaObject::Connection withdraw;
  if (linked) withdraw = connect(link, &QObject::destroyed, this, [handle] { MiscHelper::closeDialog(handle); });
  const QString question = tr_(QStringLiteral("editorConfirmOpenDocumentFromDirty"));
  const auto answer = co_await MiscHelper::showConfirmDialog(question, std::nullopt, handle);
  if (!self) co_return false;
  QObject::disconnect(withdraw);
  _remoteQuestion.reset();
  // Nobody is left to open it for once the link has gone, whatever was answered.
  co_return answer.value_or(false) && (!linked || link);
}

QCoro::Task<std::optional<QString>> EditorController::openDocumentFromRemote(Json payload, QObject* link) {
  QPointer<EditorController> self(this);
  const QString refused = tr_(QStringLiteral("documentSendLocalDocumentToHostFailedMessage"));
  // Named, copied into the call: a temporary argument of a coroutine is destroyed twice by GCC 12.
  const QPointer<QObject> watched(link);
  const bool confirmed = co_await _confirmRemoteDocument(watched);
  if (!confirmed || !self) co_return refused;
  std::optional<QString> written;
  try {
    written = co_await FileHelper::writeFileFromPayloadToCache(payload);
  } catch (...) {
    // The peer's file was refused (its bytes or its name): one line, no stack.
    if (self) _logError(QStringLiteral("EditorController openDocumentFromRemote: ") + currentExceptionText(), true);
    co_return refused;
  }
  // A failed write may have left an older file of that name: it is not opened in its place.
  if (!written || !self) co_return refused;
  std::optional<QString> remotePath;
  if (payload.contains("path") && payload["path"].is_string()) remotePath = fromStd(payload["path"].get<std::string>());
  const bool opened = co_await _openDocument(std::nullopt, written, remotePath);
  if (!self) co_return opened ? std::nullopt : std::optional<QString>(refused);
  if (!opened) {
    // What cannot be opened is not kept: a controller sending broken files cannot fill the disk.
    if (StorageLocation::isInsideFolder(*written, _cacheRemoteDirectory)) QFile::remove(*written);
    co_return refused;
  }
  QTimer::singleShot(200, this, [] {
    Navigator* navigator = Navigator::instance();
    if (navigator && navigator->currentRoute() != QStringLiteral("/editor") && navigator->hasRoute(QStringLiteral("/editor")))
      navigator->replace(QStringLiteral("/editor"));
  });
  co_return std::nullopt;
}

QCoro::Task<> EditorController::launchEaster() {
  QPointer<EditorController> self(this);
  const QString text = EasterDocument::text();
  const bool opened = co_await _openDocument(text, std::nullopt, std::nullopt);
  if (!opened || !self) co_return;
  QTimer::singleShot(500, this, [this] {
    if (_document) startPrompter(_document.get());
  });
}
