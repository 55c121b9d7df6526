#pragma once
// What the host and the controller roles share: the prompter controller and the remote service
// they work between, and the operations that run on the local prompter alike in both roles.
#include <QObject>
#include <QPointer>
#include "app_export.h"
#include "modules/prompter/prompter_interface.h"
#include "modules/prompter/voice_scroll_mixin.h"

class PrompterController;
class RemoteManagerService;

class APP_EXPORT RemotePrompterInterface : public QObject, public PrompterInterface, public VoiceScrollMixin {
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

  // The voice-scroll steps, through the exchange with the peer.
  void voiceScrollActiveStateChanged(SpeechRecognizerActiveState state) override;
  void voiceScrollToggleMuteScript() override;
  QCoro::Task<> voiceScrollSendOrWaitReady() override;
  QCoro::Task<> voiceScrollToggleSpeechRecognizer(bool pausedState) override;
  QCoro::Task<> voiceScrollLeavingListeningState() override;
  QCoro::Task<> voiceScrollUpdateScreenLines(QMap<int, QString> screenLines) override;
  RecognitionAnswer voiceScrollProcessRecognition(const QMap<int, QString>& screenLines, const QList<int>& recognized,
                                                  const TokenPosition& lastPosition) override;

 protected:
  // A "voiceScrollEvent" command from the peer; throws for a frame that must be dropped.
  virtual void _handleVoiceScrollEvent(const Json& command);
  // The link to the peer, as each role has it.
  virtual bool _linked() const = 0;
  virtual void _send(const BaseCommand& command) = 0;

  PrompterController* _voiceController() const override;
  bool _voiceLinked() const override { return _linked(); }
  void _voiceSend(const BaseCommand& command) override { _send(command); }
  // Parses a command's JSON text; throws std::invalid_argument without an object with a text "type".
  static Json _parseCommand(const QString& data, QString* type);

  QPointer<PrompterController> _controller;
  QPointer<RemoteManagerService> _service;
};
