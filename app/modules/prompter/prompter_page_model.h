#pragma once
// What the prompter screen reads from and hands to its controller; the screen itself holds no state.
#include <QList>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>
#include "globals/models/base_command.h"
#include "globals/models/prompter_enums.h"
#include "modules/prompter/models/prompter_update_ids.h"  // the identifiers the screen rebuilds by

struct ScriptLayoutResult;
struct VoiceTints;
class ScriptState;
class UpdateHub;

// The screen's scroll view as the controller drives it: jumps to a position each frame and tells
// its viewport height, both in the coordinates the lines were laid out in.
struct PrompterScrollHook {
  std::function<void(double pos)> jumpTo;
  std::function<double()> viewportHeight;
};

class PrompterPageModel {
 public:
  enum class SlidePanelSide { main, left, right };
  enum class HoverButton { close, remoteSwitch, voiceScroll };
  enum class VoiceScrollState { listening, disabled, muted };

  virtual ~PrompterPageModel() = default;

  // Announces general rebuilds (no identifiers) and the partial ones listed below.
  virtual UpdateHub* updateHub() const = 0;

  virtual PrompterModes prompterMode() const = 0;
  virtual ConfigureStates configureState() const = 0;
  // The Host ID typed on a controller, for its connecting message.
  virtual QString connectingHostId() const = 0;
  // Restart after a screen resize: back to loading, a general rebuild and a new configure.
  virtual void restart() = 0;

  // The active script's layout, and its prompting state; none while loading.
  virtual const ScriptLayoutResult* layout() const = 0;
  virtual const ScriptState* activeScriptState() const = 0;

  // Indicator values: share passed (0 to 1), time as H:MM:SS text, speed as shown (1 to 19).
  virtual double scriptPercentage() const = 0;
  virtual QString timeProgressText() const = 0;
  virtual int shownSpeed() const = 0;
  virtual bool isMoveDownward() const = 0;

  // Script titles for the scripts menu and the document's active script index.
  virtual QList<QString> scriptMenuItems() const = 0;
  virtual int activeScriptIndex() const = 0;

  // "Keyboard Shortcut: ..." for an action.
  virtual QString keyboardShortcutTooltip(PrompterActions action) const = 0;

  // Remembered open states of the slide panels (absent in the settings means open); the setter persists.
  virtual bool slidePanelOpen(SlidePanelSide side) const = 0;
  virtual void setSlidePanelOpen(SlidePanelSide side, bool open) = 0;
  virtual bool autoHideGrabbers() const = 0;
  // The measured bottom-panel height, none until measured.
  virtual std::optional<double> mainPanelHeight() const = 0;
  virtual void setMainPanelHeight(double height) = 0;

  virtual double buttonOpacity(HoverButton button) const = 0;
  virtual void setButtonOpacity(HoverButton button, double opacity) = 0;

  // The remote-layout switch exists (remote profile or developer mode); the layout shows when
  // that holds and the remembered choice is on. The setter persists.
  virtual bool remoteLayoutAvailable() const = 0;
  virtual bool remoteLayoutShown() const = 0;
  virtual void setRemoteLayoutShown(bool shown) = 0;

  // Voice scroll: the button exists when the settings carry a model.
  virtual bool voiceScrollAvailable() const = 0;
  virtual VoiceScrollState voiceScrollState() const = 0;
  virtual void toggleMuteSpeechRecognizer() = 0;
  // The tints of the lines not yet recognized, painted with the text; none without voice scroll.
  // The lines whose tint changed are announced as PrompterUpdateIds::textLine.
  virtual const VoiceTints* voiceTints() const = 0;

  virtual bool isNativeMacDesktop() const = 0;

  virtual void handleInput(CommandPtr command) = 0;
  virtual void onViewResized(QSize size) = 0;
  // The page attaches its scroll view when the prompter view is built and detaches it (none) when it goes.
  virtual void attachScrollView(std::optional<PrompterScrollHook> hook) = 0;
};
