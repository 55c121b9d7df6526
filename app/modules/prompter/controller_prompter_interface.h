#pragma once
// The role of the device that drives a paired host: it asks the host for the run and its scripts,
// lays them out with the host's result, runs closing, bookmark jumps and script changes itself,
// forwards every other input, and follows the host's scroll state.
#include <optional>
#include "app_export.h"
#include "modules/prompter/remote_prompter_interface.h"
#include "services/remote_manager/remote_message.h"

class ServerResponseChangeScriptCommand;
class UniversalScript;
class ServerResponseDimensionCommand;

class APP_EXPORT ControllerPrompterInterface : public RemotePrompterInterface {
  Q_OBJECT
 public:
  static constexpr int changeScriptDelayMs = 250;
  static constexpr int readyDelayMs = 250;

  // Takes the service's client command and tick-values listeners.
  ControllerPrompterInterface(PrompterController* controller, RemoteManagerService* service);

  void clientRequestSetup(const QString& universalDocument, int editorCursorOffset, const QString& fullScreenMode,
                          const QString& voiceScroll);
  void applyServerDimension(const ServerResponseDimensionCommand& response);
  void changeScript(const ServerResponseChangeScriptCommand& response);
  void setHostDeviceSize(double width, double height);
  // The client command listener; throws on a command it cannot read (the frame is dropped).
  void onCommand(const QString& data);
  void onTickValues(const RemoteTickValues& values);

  std::optional<PrompterActions> processInput(const BaseCommand& command,
                                              const std::optional<QList<PrompterActions>>& allowPerformLocally) override;
  void toScript(int index) override;
  void syncTickValues(bool, int, bool, double) override {}
  void onScreenResized(std::function<void()> callback) override;
  void cleanup() override;
  bool setupScript(int scriptIndex, const std::optional<Json>& hostResult = std::nullopt) override;

  // What runs on this device; everything else only on the host.
  static const QList<PrompterActions>& locallyAllowed();
  // At least the bytes of the host's answer to a change to script on a screen hostHeight high.
  static qint64 changeScriptAnswerBound(const UniversalScript& script, double hostHeight);

 protected:
  bool _linked() const override { return _connected(); }
  void _send(const BaseCommand& command) override;
  bool _voiceAsHost() const override { return false; }

 private:
  bool _connected() const;
  // Closes the prompter with the reason when a frame of that many bytes cannot travel.
  bool _travels(qint64 frameBytes);
};
