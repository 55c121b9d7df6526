#pragma once
// What the editor asks of the remote-control service, as single-slot listeners: a new request
// replaces the listener of the one before. The adapter below serves it from the service.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include "app_export.h"
#include "core/json_util.h"

class RemoteManagerService;

class APP_EXPORT EditorRemoteLink : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // The host's document JSON text (none: it has none) and its cursor offset; or why the host
  // could not send it.
  using DocumentListener = std::function<void(std::optional<QString> documentJson, int cursorOffset, std::optional<QString> error)>;
  // None: the host opened the document; else its reason.
  using SendListener = std::function<void(std::optional<QString> error)>;

  virtual bool isConnected() const = 0;
  virtual void requestDocument(DocumentListener listener) = 0;
  virtual void sendDocument(Json payload, SendListener listener) = 0;
  // Sent to the controller, which writes it back to its own file; one too large for the link is
  // not sent, and the user is told.
  virtual void sendSaveRequest(Json payload) = 0;
  virtual void clearListeners() = 0;

 Q_SIGNALS:
  void connectionLost();
  // The connection to a host came or went: the Open Host entries change their icon.
  void stateChanged();
};

class APP_EXPORT RemoteServiceLink : public EditorRemoteLink {
  Q_OBJECT
 public:
  explicit RemoteServiceLink(RemoteManagerService* service, QObject* parent = nullptr);

  bool isConnected() const override;
  void requestDocument(DocumentListener listener) override;
  void sendDocument(Json payload, SendListener listener) override;
  void sendSaveRequest(Json payload) override;
  void clearListeners() override;

 private:
  QPointer<RemoteManagerService> _service;
  DocumentListener _documentListener;
  SendListener _sendListener;
};
