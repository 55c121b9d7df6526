#pragma once
// The "/remote" screen: the Host Mode card (not in the remote profile) and the Controller Mode
// card, each showing and toggling the state of the remote service.
#include <QPointer>
#include <QWidget>
#include "app_export.h"

class QLabel;
class QLineEdit;
class QToolButton;
class RemoteController;
class RemoteToggleButton;

class APP_EXPORT RemotePage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int margin = 12;
  static constexpr int hostIdFieldWidth = 240;  // an address, a port and the pairing code

  explicit RemotePage(RemoteController* controller, QWidget* parent = nullptr);

  // The route's page: the screen inside its page frame.
  static QWidget* createFramed(RemoteController* controller);

  // For tests and the frame: the parts a user acts on and reads.
  QWidget* hostCard() const { return _hostCard; }
  QLabel* hostActiveValue() const { return _hostActive; }
  QLabel* hostIdValue() const { return _hostId; }
  QLabel* controlledByValue() const { return _controlledBy; }
  QToolButton* copyButton() const { return _copy; }
  RemoteToggleButton* hostToggle() const { return _hostToggle; }
  QLabel* clientConnectedValue() const { return _clientConnected; }
  QLineEdit* hostIdField() const { return _hostIdField; }
  RemoteToggleButton* clientToggle() const { return _clientToggle; }
  QLabel* clientHint() const { return _clientHint; }

 private:
  QWidget* _buildHostCard();
  QWidget* _buildClientCard();
  void _refresh();
  void _refreshConnections();

  QPointer<RemoteController> _controller;
  QWidget* _hostCard = nullptr;
  QLabel* _hostActive = nullptr;
  QLabel* _hostId = nullptr;
  QLabel* _controlledBy = nullptr;
  QToolButton* _copy = nullptr;
  RemoteToggleButton* _hostToggle = nullptr;
  QLabel* _clientConnected = nullptr;
  QLineEdit* _hostIdField = nullptr;
  RemoteToggleButton* _clientToggle = nullptr;
  QLabel* _clientHint = nullptr;
};
