/*
 * Stands in for the prompter page model in tests. Most getters return a public field, and each
 * setter or action writes that field back or bumps a counter, so a test can check what the page
 * did. layOut builds the only derived state: a document of numbered script lines, its computed
 * layout and an active script state. layout(), activeScriptState(), shownSpeed() and
 * isMoveDownward() read from these. Until layOut runs, document, result and state are null, so
 * layout() and activeScriptState() return null and shownSpeed() falls back to 1.
 */
#pragma once
// A prompter page model whose every value a test sets directly, recording what the page hands back.
#include <QMap>
#include <functional>
#include <memory>
#include "core/update_hub.h"
#include "globals/models/properties.h"
#include "globals/models/universal_document.h"
#include "modules/prompter/models/script_state.h"
#include "modules/prompter/models/voice_tints.h"
#include "modules/prompter/prompter_page_model.h"
#include "modules/prompter/script_layout.h"

class FakePrompterPageModel : public PrompterPageModel {
 public:
  // Lays out lineCount numbered lines at 1280 x 720 with the given font size and mirroring; tune
  // sets further properties.
  void layOut(int lineCount, double fontSize = 100, bool reversed = false, QSizeF size = {1280, 720},
              const std::function<void(Properties&)>& tune = {}) {
    // The indicator and opacity settings below are applied first and tune runs last, so a test can
    // override any of them.
    auto props = Properties::defaults();
    props->setPrompterFontSize(fontSize);
    props->setPrompterReverseTextOnController(reversed);
    props->setPrompterShowCueMarker(true);
    props->setPrompterShowSpeedIndicator(true);
    props->setPrompterShowDirectionIndicator(true);
    props->setPrompterIndicatorOpacity(8);
    if (tune) tune(*props);
    document = UniversalDocument::empty(props);
    Json ops = Json::array();
    for (int i = 0; i < lineCount; ++i)
      ops.push_back(Json{{"insert", QStringLiteral("Line %1 of the evening news\n").arg(i + 1).toStdString()}});
    document->addScript(dumpJson(ops));
    ScriptLayoutInput in;
    // The layout input keeps a raw pointer, while the document itself stays owned by this fake.
    in.document = document.get();
    in.localViewSize = size;
    // Every cue marker name passes and maps to "play_arrow", so the layout never needs real
    // images.
    in.cueMarkerImageValidator = [](const QString&) { return QStringLiteral("play_arrow"); };
    // Replaces any earlier result, so calling layOut again swaps out the document, layout and
    // state together.
    result = std::make_unique<ScriptLayoutResult>(ScriptLayout::setupScript(in));
    state = std::make_unique<ScriptState>(true, 2);
  }

  // hub is mutable so that this const getter can hand out a non-const pointer.
  UpdateHub* updateHub() const override { return &hub; }
  PrompterModes prompterMode() const override { return mode; }
  ConfigureStates configureState() const override { return configure; }
  QString connectingHostId() const override { return hostId; }
  void restart() override { ++restarts; }
  const ScriptLayoutResult* layout() const override { return result.get(); }
  const ScriptState* activeScriptState() const override { return state.get(); }
  double scriptPercentage() const override { return percentage; }
  QString timeProgressText() const override { return timeText; }
  // Shows speedIndex plus one, so a speedIndex of 0 displays as 1.
  int shownSpeed() const override { return state ? state->speedIndex + 1 : 1; }
  bool isMoveDownward() const override { return state && state->isMoveDownward; }
  QList<QString> scriptMenuItems() const override { return scripts; }
  int activeScriptIndex() const override { return activeScript; }
  QString keyboardShortcutTooltip(PrompterActions action) const override {
    // An action with no entry in shortcuts shows "(None)".
    return QStringLiteral("Keyboard Shortcut: %1").arg(shortcuts.value(action, QStringLiteral("(None)")));
  }
  // A side that has never been set counts as open.
  bool slidePanelOpen(SlidePanelSide side) const override { return panelOpen.value(side, true); }
  void setSlidePanelOpen(SlidePanelSide side, bool open) override { panelOpen[side] = open; }
  bool autoHideGrabbers() const override { return false; }
  std::optional<double> mainPanelHeight() const override { return panelHeight; }
  void setMainPanelHeight(double height) override { panelHeight = height; }
  double buttonOpacity(HoverButton button) const override {
    // A button with no stored opacity gets 0.2 if it is close and 0.5 otherwise.
    return opacities.value(button, button == HoverButton::close ? 0.2 : 0.5);
  }
  void setButtonOpacity(HoverButton button, double opacity) override { opacities[button] = opacity; }
  bool remoteLayoutAvailable() const override { return remoteAvailable; }
  bool remoteLayoutShown() const override { return remoteShown; }
  void setRemoteLayoutShown(bool shown) override { remoteShown = shown; }
  bool voiceScrollAvailable() const override { return voiceAvailable; }
  VoiceScrollState voiceScrollState() const override { return voiceState; }
  void toggleMuteSpeechRecognizer() override { ++muteToggles; }
  // Returns null until a test assigns tints, and otherwise points into the optional held here.
  const VoiceTints* voiceTints() const override { return tints ? &*tints : nullptr; }
  bool isNativeMacDesktop() const override { return mac; }
  // Commands pile up in arrival order, and the fake takes ownership of each one.
  void handleInput(CommandPtr command) override { commands.push_back(std::move(command)); }
  void onViewResized(QSize size) override { lastSize = size; }
  // An empty optional clears the stored hook.
  void attachScrollView(std::optional<PrompterScrollHook> h) override { hook = std::move(h); }

  mutable UpdateHub hub;
  PrompterModes mode = PrompterModes::standAlone;
  ConfigureStates configure = ConfigureStates::start;
  QString hostId = QStringLiteral("HOST42");
  std::unique_ptr<UniversalDocument> document;
  std::unique_ptr<ScriptLayoutResult> result;
  std::unique_ptr<ScriptState> state;
  double percentage = 0.375;
  QString timeText = QStringLiteral("00:03:07");
  QList<QString> scripts{QStringLiteral("Opening"), QStringLiteral("Weather"), QStringLiteral("Sport")};
  // Index 1 selects "Weather" among the default scripts.
  int activeScript = 1;
  QMap<PrompterActions, QString> shortcuts;
  QMap<SlidePanelSide, bool> panelOpen;
  std::optional<double> panelHeight;
  QMap<HoverButton, double> opacities;
  bool remoteAvailable = false;
  bool remoteShown = false;
  bool voiceAvailable = false;
  VoiceScrollState voiceState = VoiceScrollState::disabled;
  bool mac = false;
  int restarts = 0;
  int muteToggles = 0;
  std::optional<VoiceTints> tints;
  std::vector<CommandPtr> commands;
  QSize lastSize;
  std::optional<PrompterScrollHook> hook;
};
