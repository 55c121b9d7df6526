#pragma once
// The role of the device whose prompter a paired controller drives: it opens the run the
// controller asks for, reports its screen, lays out the scripts asked for, runs every forwarded
// input, and streams its scroll state back whenever it changes.
#include <optional>
#include <qcoro/qcorotask.h>
#include "app_export.h"
#include "modules/prompter/remote_prompter_interface.h"
#include "services/remote_manager/remote_message.h"

class ClientRequestChangeScriptCommand;
class ClientRequestSetupCommand;

class APP_EXPORT HostPrompterInterface : public RemotePrompterInterface {
  Q_OBJECT
 public:
  static constexpr int reopenDelayMs = 500;

  // Takes the service's server command listener.
  HostPrompterInterface(PrompterController* controller, RemoteManagerService* service);

  // A controller's run: an open prompter closes first, then "/prompter" opens as host.
  static QCoro::Task<> setupPrompter(ClientRequestSetupCommand command);
  void serverResponseDimension(double width, double height);
  void changeScript(const ClientRequestChangeScriptCommand& request);
  // The server command listener; throws on a command it cannot read (the frame is dropped).
  void onCommand(const QString& data);

  std::optional<PrompterActions> processInput(const BaseCommand& command,
                                              const std::optional<QList<PrompterActions>>& allowPerformLocally) override;
  void toScript(int index) override;
  void syncTickValues(bool isPaused, int speedIndex, bool isMoveDownward, double pos) override;
  void onScreenResized(std::function<void()> callback) override;
  void cleanup() override;
  bool setupScript(int scriptIndex, const std::optional<Json>& hostResult = std::nullopt) override;

  const RemoteTickValues& lastSentTickValues() const { return _lastSent; }

 private:
  bool _hasConnections() const;
  void _send(const BaseCommand& command);

  RemoteTickValues _lastSent;
};

// An input command from a peer, read strictly: every enumeration name must be known.
APP_EXPORT CommandPtr decodeRemoteInputCommand(const Json& json);
