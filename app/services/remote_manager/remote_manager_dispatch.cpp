// What the host and the controller do with each frame. Everything from the peer is checked before
// use; a frame that fails is logged and dropped, and the link stays open.
#include <QPointer>
#include <algorithm>
#include <QTimer>
#include "core/async.h"
#include "core/utils/file_helper.h"
#include "core/utils/misc_helper.h"
#include "globals/controllers/app_logger.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/models/remote_commands.h"
#include "globals/models/universal_document.h"
#include <limits>
#include "services/remote_manager/remote_client.h"
#include "services/remote_manager/remote_connection.h"
#include "services/remote_manager/remote_manager_service.h"
#include "translations/app_translations.h"

namespace {
std::optional<QString> optionalText(const Json& payload, const char* key) {
  if (!payload.contains(key) || payload[key].is_null()) return std::nullopt;
  if (!payload[key].is_string()) throw std::invalid_argument(std::string("\"") + key + "\" is not a text");
  return fromStd(payload[key].get<std::string>());
}

QString requiredText(const Json& payload, const char* key) {
  const std::optional<QString> text = optionalText(payload, key);
  if (!text) throw std::invalid_argument(std::string("\"") + key + "\" is missing");
  return *text;
}

// {key: value, ...} as the log shows maps.
QString logMap(const Json& payload) {
  QStringList entries;
  for (auto it = payload.begin(); it != payload.end(); ++it)
    entries.append(fromStd(it.key()) + QStringLiteral(": ") +
                   (it.value().is_string() ? fromStd(it.value().get<std::string>()) : dumpJson(it.value())));
  return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QString profileName() {
  return profileModeName(GlobalController::hasAppProfile() ? GlobalController::appProfile().profileMode : ProfileModes::main);
}

// A file's name and path are one line: one with a line break (or another control character)
// would show as two in the title, the log and a file dialog.
void refuseLineBreaks(const Json& payload, const char* key) {
  const std::optional<QString> text = optionalText(payload, key);
  if (!text) return;
  for (const QChar c : *text)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.unicode() == 0x85 || c == QChar::LineSeparator ||
        c == QChar::ParagraphSeparator)
      throw std::invalid_argument(std::string("Invalid file payload: \"") + key + "\" holds a line break or a control character");
}

bool is(const RemoteMessage& message, const char* action) { return message.action == QLatin1String(action); }

// A peer's text for a snackbar: its first line, trimmed, at most `chars` characters.
QString oneLine(const QString& text, int chars) {
  const QString line = text.trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
  return line.size() <= chars ? line : line.left(chars - 1) + QChar(0x2026);
}
}  // namespace

void RemoteManagerService::_logFrameError(const QString& where, const QString& error) {
  _logPeerError(where + QStringLiteral(": frame dropped, error: ") + error);
}

void RemoteManagerService::_logPeerLine(bool error, const QString& text) {
  if (!_logger) return;
  const qint64 now = _clock();
  if (_peerLogWindowStart < 0 || now - _peerLogWindowStart >= _timings.failureWindowMs) {
    if (_peerLogSkipped > 0)
      _logger->eExpected(QStringLiteral("ERROR -> %1 more lines about peers were not logged").arg(_peerLogSkipped));
    _peerLogWindowStart = now;
    _peerLogLines = 0;
    _peerLogSkipped = 0;
  }
  if (_peerLogLines == RemoteLimits::peerErrorsLogged) {
    ++_peerLogSkipped;
    return;
  }
  ++_peerLogLines;
  // A parser's message can quote a whole frame.
  const QString line = text.size() > RemoteLimits::peerErrorChars ? text.left(RemoteLimits::peerErrorChars) + QStringLiteral("...") : text;
  if (error) _logger->eExpected(QStringLiteral("ERROR -> ") + line);
  else _logger->d(QStringLiteral("DEBUG -> ") + line);
  if (_peerLogLines == RemoteLimits::peerErrorsLogged)
    _logger->eExpected(QStringLiteral("ERROR -> further lines about peers are counted, not logged, for a while"));
}

void RemoteManagerService::_onServerAfterConnect(RemoteConnection* connection) {
  connection->send(RemoteMessage{QString::fromLatin1(RemoteActions::clientInfoRequest), Json::object()}.toJson());
  // A link that never says who it is could later pass for the first connection: it goes, counted
  // from its first byte, handshake included.
  const qint64 since = connection->admittedAtMs() < 0 ? 0 : std::max<qint64>(0, steadyClock()() - connection->admittedAtMs());
  const int left = int(std::max<qint64>(0, _timings.clientInfoTimeoutMs - since));
  QTimer::singleShot(left, connection, [this, connection] {
    if (connection->hasClientInfo()) return;
    _logPeerError(QStringLiteral("SERVER: id: ") + connection->id() + QStringLiteral(", error: no client information"));
    connection->setRefused();
    connection->close(RemoteCloseCodes::policyViolation, QString::fromLatin1(RemoteCloseReasons::noClientInfo));
  });
}

void RemoteManagerService::_onServerIncomingMessage(RemoteConnection* connection, const QString& frame) {
  if (connection->isRefused()) return;
  try {
    RemoteMessage message = RemoteMessage::fromJson(frame);
    _serverDispatch(connection, message);
  } catch (const std::exception& e) {
    _logFrameError(QStringLiteral("SERVER: _onIncomingMessage"), QString::fromUtf8(e.what()));
  }
}

void RemoteManagerService::_serverDispatch(RemoteConnection* connection, RemoteMessage& message) {
  if (is(message, RemoteActions::clientInfoResponse)) {
    _serverClientInfo(connection, message.payload);
    return;
  }
  // Nothing else is acted on from a link that is not the paired controller.
  if (!_serverActive || !isAccepted(connection)) return;
  if (is(message, RemoteActions::documentRequest)) {
    spawn(_serverDocumentRequest(connection->id()));
  } else if (is(message, RemoteActions::remoteSendDocumentRequest)) {
    spawn(_serverRemoteSendDocument(connection->id(), std::move(message.payload)));
  } else if (is(message, RemoteActions::prompterCommand)) {
    _serverPrompterCommand(message.payload);
  }
}

void RemoteManagerService::_serverClientInfo(RemoteConnection* connection, const Json& payload) {
  if (connection->hasClientInfo()) return;  // said once; a second answer could change who it is
  // The pairing code is the gate: what a controller reports of its address is not checked
  // against where its link comes from, which on a device with two networks can differ.
  connection->updateClientInfo(payload);
  _logPeerLine(false, QStringLiteral("SERVER: _onIncomingMessage actionClientInfoResponse: remoteMessage.payload: ") +
                          logMap(payload) + QStringLiteral(", serverConnections.length: ") + QString::number(_connections.size()) +
                          QLatin1Char(' ') + getServerConnectionsClientInfo());
  // The controller is the link that paired, not whoever repeats what it said: its instance id
  // and the code travel in clear at each pairing.
  if (pairedConnection()) {
    _askToLeave(connection, QStringLiteral("remoteErrorHostAlreadyControlled"), RemoteCloseReasons::alreadyControlled);
  } else if (connection->instanceId() == _instanceId) {
    _askToLeave(connection, QStringLiteral("remoteErrorCannotConnectToHostItself"), RemoteCloseReasons::hostItself);
  } else {
    _pairedConnection = connection;
    connection->onPaired();
    connection->send(RemoteMessage{QString::fromLatin1(RemoteActions::clientInfoAccepted), Json::object()}.toJson());
    // "Controlled By" and the indicator name the controller now.
    _updateHub.update(QString::fromLatin1(widgetIdServerConnectionsDirty));
    Q_EMIT serverConnectionsChanged();
    Q_EMIT stateChanged();
  }
}

void RemoteManagerService::_askToLeave(RemoteConnection* connection, const QString& reasonKey, const char* closeReason) {
  connection->setRefused();
  const QString reason = tr_(reasonKey);  // in the host's language
  const int closeAfter = _timings.refusedCloseMs;
  QTimer::singleShot(_timings.shouldDisconnectMs, connection, [connection, reason, closeAfter, closeReason] {
    Json payload = Json::object();
    payload["reason"] = toStd(reason);
    connection->send(RemoteMessage{QString::fromLatin1(RemoteActions::clientShouldDisconnect), payload}.toJson());
    // The controller leaves on the request; one that does not is closed all the same.
    QTimer::singleShot(closeAfter, connection, [connection, closeReason] {
      connection->close(RemoteCloseCodes::policyViolation, QString::fromLatin1(closeReason));
    });
  });
}

void RemoteManagerService::_serverPrompterCommand(const Json& payload) {
  const QString data = requiredText(payload, "data");
  const Json command = parseJson(data);
  if (!command.is_object() || !command.contains("type") || !command["type"].is_string())
    throw std::invalid_argument("command without a text \"type\"");
  if (command["type"].get<std::string>() == "clientRequestSetup") {
    const ClientRequestSetupCommand setup = ClientRequestSetupCommand::fromJson(command);
    if (!enumTryFromName<FullScreenMode>(setup.fullScreenMode) || setup.editorCursorOffset < -1)
      throw std::invalid_argument("bad set-up request");
    if (hooks().setupPrompter) hooks().setupPrompter(setup);
    return;
  }
  if (serverPrompterCommandListener) {
    const auto listener = serverPrompterCommandListener;  // the listener may clear its own slot
    listener(data);
  }
}

QCoro::Task<> RemoteManagerService::_serverDocumentRequest(QString connectionId) {
  QPointer<RemoteManagerService> self(this);
  co_await delay(_timings.answerDelayMs);
  // The document is copied only for a link still there to take it: requests that pile up behind
  // a controller that does not read hold no copies while they wait.
  if (!self || !connectionById(connectionId)) co_return;
  Json payload = Json::object();
  payload["jsonDocument"] = nullptr;
  payload["editorCursorOffset"] = -1;
  if (hooks().hostDocument)
    if (const auto document = hooks().hostDocument()) {
      payload["jsonDocument"] = toStd(document->first);
      payload["editorCursorOffset"] = document->second;
    }
  RemoteMessage answer{QString::fromLatin1(RemoteActions::documentResponse), std::move(payload)};
  QString frame = answer.toJson();
  if (!RemoteFrames::fitsPeer(RemoteFrames::utf8Bytes(frame))) {
    // The controller would close the link on a frame this large: it is told instead, in its own
    // language, and an older one hears that there is no document.
    _logPeerError(QStringLiteral("SERVER: DocumentRequest: the document was not sent: %1 bytes").arg(RemoteFrames::utf8Bytes(frame)));
    answer.payload = Json::object();
    answer.payload["jsonDocument"] = nullptr;
    answer.payload["editorCursorOffset"] = -1;
    answer.payload["tooLarge"] = true;
    frame = answer.toJson();
  }
  if (RemoteConnection* c = connectionById(connectionId)) c->send(frame);
}

QCoro::Task<> RemoteManagerService::_serverRemoteSendDocument(QString connectionId, Json payload) {
  QPointer<RemoteManagerService> self(this);
  std::optional<QString> error = tr_(QStringLiteral("documentSendLocalDocumentToHostFailedMessage"));
  try {
    // Refused before any question is asked: a payload of the wrong form or with a bad file name.
    refuseLineBreaks(payload, "path");
    refuseLineBreaks(payload, "name");
    requiredText(payload, "path");
    FileHelper::payloadFileName(payload);
    if (!payload.contains("bytes") || !payload["bytes"].is_string()) throw std::invalid_argument("\"bytes\" is not a text");
    if (hooks().openDocumentFromRemote)
      error = co_await hooks().openDocumentFromRemote(std::move(payload), connectionById(connectionId));
  } catch (const std::exception& e) {
    if (self) _logFrameError(QStringLiteral("SERVER: RemoteSendDocumentRequest"), QString::fromUtf8(e.what()));
  }
  if (!self) co_return;
  co_await delay(_timings.answerDelayMs);
  if (!self) co_return;
  Json answer = Json::object();
  answer["errorMessage"] = error ? Json(toStd(*error)) : Json(nullptr);
  _sendTo(connectionId, {QString::fromLatin1(RemoteActions::remoteSendDocumentResponse), answer});
}

void RemoteManagerService::_onClientIncomingMessage(const QString& frame) {
  if (RemoteFrames::isTickValues(frame)) {
    const std::optional<RemoteTickValues> values = RemoteFrames::decodeTickValues(frame);
    if (!values) {
      _logFrameError(QStringLiteral("CLIENT: _onClientIncomingMessage"), QStringLiteral("bad tick values"));
      return;
    }
    if (_clientTickValuesListener) _clientTickValuesListener(*values);
    return;
  }
  try {
    const RemoteMessage message = RemoteMessage::fromJson(frame);
    spawn(_clientDispatch(message));
  } catch (const std::exception& e) {
    _logFrameError(QStringLiteral("CLIENT: _onClientIncomingMessage"), QString::fromUtf8(e.what()));
  }
}

QCoro::Task<> RemoteManagerService::_clientDispatch(RemoteMessage message) {
  QPointer<RemoteManagerService> self(this);
  try {
    const Json& payload = message.payload;
    if (is(message, RemoteActions::clientInfoRequest)) {
      // The address the link leaves from: the one the host sees, whichever network carries it.
      QString address = _client ? _client->localAddress() : QString();
      if (address.isEmpty()) {
        const auto [found, error] = co_await getId();
        if (!self) co_return;
        if (error) {
          if (_logger) _logger->eExpected(QStringLiteral("ERROR -> CLIENT: _onClientIncomingMessage: getId, error: ") + error->message);
          co_return;
        }
        address = found;
      }
      Json answer = Json::object();
      answer["clientId"] = toStd(address);
      answer["instanceId"] = toStd(_instanceId);
      answer["profileMode"] = toStd(profileName());
      if (_client) _clientSend({QString::fromLatin1(RemoteActions::clientInfoResponse), answer});
    } else if (is(message, RemoteActions::clientInfoAccepted)) {
      if (_clientConnecting) _clientAccepted = true;  // the connect under way publishes it
    } else if (is(message, RemoteActions::clientShouldDisconnect)) {
      const QString reason = oneLine(requiredText(payload, "reason"), RemoteLimits::reasonChars);
      // A connect still waiting for the verdict answers the reason itself.
      if (_clientConnecting && !_clientConnected) {
        _clientRefusal = reason;
        co_return;
      }
      if (const RemoteResult error = disconnectClient())
        MiscHelper::showSnackbar(QStringLiteral("ERROR: ") + error->displayText(), MiscHelperSnackbarTypes::error);
      else
        MiscHelper::showSnackbar(reason, MiscHelperSnackbarTypes::error);
    } else if (is(message, RemoteActions::documentResponse)) {
      const std::optional<QString> document = optionalText(payload, "jsonDocument");
      if (payload.contains("tooLarge") && !payload["tooLarge"].is_boolean()) throw std::invalid_argument("bad \"tooLarge\"");
      const bool tooLarge = payload.value("tooLarge", false);
      std::optional<int> offset;
      if (payload.contains("editorCursorOffset") && !payload["editorCursorOffset"].is_null()) {
        if (!payload["editorCursorOffset"].is_number_integer()) throw std::invalid_argument("bad \"editorCursorOffset\"");
        const auto value = payload["editorCursorOffset"].get<std::int64_t>();
        if (value < -1 || value > std::numeric_limits<int>::max()) throw std::invalid_argument("bad \"editorCursorOffset\"");
        offset = int(value);
      }
      if (documentListener) {
        const auto listener = documentListener;
        listener(tooLarge ? std::nullopt : document, offset,
                 tooLarge ? std::optional<QString>(documentTooLargeError().message) : std::nullopt);
      }
    } else if (is(message, RemoteActions::remoteSendDocumentResponse)) {
      const std::optional<QString> error = optionalText(payload, "errorMessage");
      if (remoteSendDocumentListener) {
        const auto listener = remoteSendDocumentListener;
        listener(error);
      }
    } else if (is(message, RemoteActions::serverSaveRemoteDocumentRequest)) {
      co_await _clientSaveBack(payload);
    } else if (is(message, RemoteActions::prompterCommand)) {
      const QString data = requiredText(payload, "data");
      if (_clientPrompterCommandListener) {
        const auto listener = _clientPrompterCommandListener;
        listener(data);
      }
    }
  } catch (const std::exception& e) {
    if (self) _logFrameError(QStringLiteral("CLIENT: _onClientIncomingMessage"), QString::fromUtf8(e.what()));
  }
}

QCoro::Task<> RemoteManagerService::_clientSaveBack(Json payload) {
  const QString path = requiredText(payload, "path");
  // Only over a file this device sent to this host on this link; the host never chooses where
  // else to write, and a host met later cannot write over what was sent to another.
  if (!_sentDocumentPaths.contains(path)) {
    _logPeerError(QStringLiteral("CLIENT: save request for a path not sent on this link: refused"));
    co_return;
  }
  // What comes back is the host's native copy: it never replaces a text, RTF or Word file, and
  // bytes that are no document replace nothing.
  const QString kind = StorageLocation::extensionOf(path);
  if (kind == QLatin1String("txt") || kind == QLatin1String("rtf") || kind == QLatin1String("docx")) {
    _logPeerError(QStringLiteral("CLIENT: save request over a file that is not a native document: refused"));
    co_return;
  }
  try {
    const std::unique_ptr<UniversalDocument> decoded = UniversalDocument::fromText(FileHelper::payloadBytes(payload));
  } catch (const std::exception& e) {
    _logPeerError(QStringLiteral("CLIENT: save request whose bytes are no document: refused, error: ") +
                  QString::fromUtf8(e.what()));
    co_return;
  }
  QPointer<RemoteManagerService> self(this);
  const std::optional<QString> written = co_await FileHelper::writeFileFromPayload(payload, path);
  if (self && written)
    MiscHelper::showSnackbar(tr_(QStringLiteral("documentSaveRemoteDocumentSuccessMessage")), MiscHelperSnackbarTypes::info);
}
