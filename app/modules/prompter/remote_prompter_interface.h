#pragma once
// What the host and the controller roles share: the prompter controller and the remote service
// they work between, and the operations that run on the local prompter alike in both roles.
#include <QObject>
#include <QPointer>
#include "app_export.h"
#include "modules/prompter/prompter_interface.h"

class PrompterController;
class RemoteManagerService;

class APP_EXPORT RemotePrompterInterface : public QObject, public PrompterInterface {
  Q_OBJECT
 public:
  RemotePrompterInterface(PrompterController* controller, RemoteManagerService* service);

  PrompterController* controller() const;
  RemoteManagerService* service() const;

  void jumpToPosition(double pos) override;
  void updateMarkDirty(const QStringList& ids = {}) override;
  void configure() override;
  ScriptState& scriptState() override;
  bool isScriptStateReady() const override;
  int activeScriptIndex() const override;
  ConfigureStates configureState() const override;
  void setConfigureState(ConfigureStates state) override;

  // The voice-scroll steps run on the local prompter; their exchange with the peer joins here.
  void voiceScrollActiveStateChanged(SpeechRecognizerActiveState state) override;
  void voiceScrollToggleMuteScript() override;
  void voiceScrollSendOrWaitReady() override;
  void voiceScrollToggleSpeechRecognizer(bool isPaused) override;
  void voiceScrollLeavingListeningState() override;
  void voiceScrollUpdateScreenLines() override;
  void voiceScrollProcessRecognition(const Json& data) override;

 protected:
  // A "voiceScrollEvent" command from the peer; nothing acts on it until the exchange is built.
  virtual void _handleVoiceScrollEvent(const Json& command);
  // Parses a command's JSON text; throws std::invalid_argument without an object with a text "type".
  static Json _parseCommand(const QString& data, QString* type);

  QPointer<PrompterController> _controller;
  QPointer<RemoteManagerService> _service;
};
