#pragma once
// Serves the prompter screen from the route's PrompterController: the screen's model, forwarding every read and
// every hand-back to the controller, the application settings or the services the controller stands on.
#include <QObject>
#include <QPointer>
#include "app_export.h"
#include "modules/prompter/prompter_page_model.h"

class PrompterController;
class PrompterPage;

class APP_EXPORT PrompterPageAdapter : public QObject, public PrompterPageModel {
  Q_OBJECT
 public:
  explicit PrompterPageAdapter(PrompterController* controller, QObject* parent = nullptr);

  // The route's page on controller, owning its adapter.
  static PrompterPage* createPage(PrompterController* controller, QWidget* parent = nullptr);

  UpdateHub* updateHub() const override;
  PrompterModes prompterMode() const override;
  ConfigureStates configureState() const override;
  QString connectingHostId() const override;
  void restart() override;
  const ScriptLayoutResult* layout() const override;
  const ScriptState* activeScriptState() const override;
  double scriptPercentage() const override;
  QString timeProgressText() const override;
  int shownSpeed() const override;
  bool isMoveDownward() const override;
  QList<QString> scriptMenuItems() const override;
  int activeScriptIndex() const override;
  QString keyboardShortcutTooltip(PrompterActions action) const override;
  bool slidePanelOpen(SlidePanelSide side) const override;
  void setSlidePanelOpen(SlidePanelSide side, bool open) override;
  bool autoHideGrabbers() const override;
  std::optional<double> mainPanelHeight() const override;
  void setMainPanelHeight(double height) override;
  double buttonOpacity(HoverButton button) const override;
  void setButtonOpacity(HoverButton button, double opacity) override;
  bool remoteLayoutAvailable() const override;
  bool remoteLayoutShown() const override;
  void setRemoteLayoutShown(bool shown) override;
  bool voiceScrollAvailable() const override;
  VoiceScrollState voiceScrollState() const override;
  void toggleMuteSpeechRecognizer() override;
  const VoiceTints* voiceTints() const override;
  bool isNativeMacDesktop() const override;
  void handleInput(CommandPtr command) override;
  void onViewResized(QSize size) override;
  void attachScrollView(std::optional<PrompterScrollHook> hook) override;

 private:
  // The controller may go before the page's last call (a route closing): every call checks it.
  QPointer<PrompterController> _controller;
};
