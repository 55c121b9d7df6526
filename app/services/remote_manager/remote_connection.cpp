/*
 * Holds the per-link logic the host shares across transports: refusing a link, adding it to or
 * removing it from the service's list, checking the client information a controller sends, and
 * asking every link to close. Refusing a link or storing its information signals the service's
 * update hub, so the connections widget redraws.
 */
#include "services/remote_manager/remote_connection.h"

#include <stdexcept>
#include "services/remote_manager/remote_manager_service.h"
#include "services/remote_manager/remote_message.h"

RemoteConnection::RemoteConnection(RemoteManagerService* service, QString id)
    : RemoteBase(service, service), _id(std::move(id)) {}

void RemoteConnection::setRefused() {
  // Refusing twice does nothing, so the widget is signalled only once.
  if (_refused) return;
  _refused = true;
  // "Controlled By" lists only the paired links.
  if (_service) _service->updateHub().update(QString::fromLatin1(RemoteManagerService::widgetIdServerConnectionsDirty));
}

void RemoteConnection::registerConnection() {
  if (_service) _service->_registerConnection(this);
}

void RemoteConnection::unregisterConnection() {
  if (_service) _service->_unregisterConnection(this);
}

void RemoteConnection::updateClientInfo(const Json& payload) {
  // A missing key yields nullopt, but a present non-text value throws: {"clientId": 5} fails as a
  // bad form, not as missing.
  auto text = [&payload](const char* key) -> std::optional<QString> {
    if (!payload.contains(key)) return std::nullopt;
    if (!payload[key].is_string()) throw std::invalid_argument(std::string("\"") + key + "\" is not a text");
    return fromStd(payload[key].get<std::string>());
  };
  const auto clientId = text("clientId");
  const auto instanceId = text("instanceId");
  const auto profileMode = text("profileMode");
  if (!clientId || !instanceId) throw std::invalid_argument("\"clientId\" and \"instanceId\" are required");
  // The instanceId must hold 1 to 64 characters; the clientId has only the upper bound and may be
  // empty.
  if (instanceId->isEmpty() || instanceId->size() > 64) throw std::invalid_argument("bad \"instanceId\"");
  // An address is never longer; the text goes into the host's log lines.
  if (clientId->size() > 64) throw std::invalid_argument("bad \"clientId\"");
  _clientId = *clientId;
  _instanceId = *instanceId;
  _profileMode = profileMode.value_or(QStringLiteral("main"));
  _hasClientInfo = true;
  if (_service) _service->updateHub().update(QString::fromLatin1(RemoteManagerService::widgetIdServerConnectionsDirty));
}

void RemoteConnection::clear(RemoteManagerService* service) {
  if (!service) return;
  // The ids are copied first, and each link is looked up again before sending, so a link that went
  // away in the meantime is skipped.
  QStringList ids;
  for (RemoteConnection* c : service->serverConnections()) ids.append(c->id());
  for (const QString& id : ids)
    if (RemoteConnection* c = service->connectionById(id)) c->send(QString::fromLatin1(RemoteFrames::closeRequestDispose));
}
