/*
 * Implements the prompter screen's model over a PrompterController held by a guarded pointer, so
 * each read falls back to a neutral value and each hand-back does nothing once the controller is
 * gone. Reads go to the controller, or to the GlobalController and RemoteManagerService found in
 * the ServiceRegistry. createPage builds the adapter first, because the page's constructor already
 * reads its model, and only then parents the adapter to the page. Scroll-view hooks from the page
 * become attach or detach calls on the controller.
 */
#include "modules/prompter/prompter_page_adapter.h"

#include "core/service_registry.h"
#include "core/utils/platform_helper.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "modules/prompter/prompter_controller.h"
#include "modules/prompter/prompter_page.h"
#include "services/remote_manager/remote_manager_service.h"
#include "services/speech_recognizer_service.h"

namespace {
// Null when no GlobalController is registered, so callers must treat a missing settings object as
// all options unset.
const AppSettings* appSettings() {
  GlobalController* global = ServiceRegistry::instance().tryFind<GlobalController>();
  return global ? &global->appSettings : nullptr;
}
}  // namespace

PrompterPageAdapter::PrompterPageAdapter(PrompterController* controller, QObject* parent)
    : QObject(parent), _controller(controller) {}

// The adapter starts without a parent because the page it will be parented to does not exist until
// the next line has run.
PrompterPage* PrompterPageAdapter::createPage(PrompterController* controller, QWidget* parent) {
  auto* adapter = new PrompterPageAdapter(controller);
  auto* page = new PrompterPage(adapter, parent);
  // A child outlives the page's own destructor, which still detaches the scroll view through it.
  adapter->setParent(page);
  return page;
}

// Null once the controller is gone, so the page then receives no further rebuild announcements.
UpdateHub* PrompterPageAdapter::updateHub() const { return _controller ? &_controller->updateHub() : nullptr; }

// With the controller gone, the page sees a stand-alone prompter that is still loading, which
// keeps it on the loading view.
PrompterModes PrompterPageAdapter::prompterMode() const {
  return _controller ? _controller->prompterMode() : PrompterModes::standAlone;
}

ConfigureStates PrompterPageAdapter::configureState() const {
  return _controller ? _controller->configureState() : ConfigureStates::loading;
}

// Read from the remote service rather than the controller; empty when that service is not
// registered.
QString PrompterPageAdapter::connectingHostId() const {
  RemoteManagerService* remote = ServiceRegistry::instance().tryFind<RemoteManagerService>();
  return remote ? remote->hostId() : QString();
}

void PrompterPageAdapter::restart() {
  if (_controller) _controller->restart();
}

const ScriptLayoutResult* PrompterPageAdapter::layout() const { return _controller ? _controller->layout() : nullptr; }

// Null until the controller reports its script state ready, so isMoveDownward below reads false
// during loading.
const ScriptState* PrompterPageAdapter::activeScriptState() const {
  return _controller && _controller->isScriptStateReady() ? &_controller->scriptState() : nullptr;
}

double PrompterPageAdapter::scriptPercentage() const { return _controller ? _controller->scriptPercentage() : 0.0; }

QString PrompterPageAdapter::timeProgressText() const {
  return _controller ? _controller->timeProgressText() : QString();
}

// Falls back to 1, the lowest speed in the shown range of 1 to 19.
int PrompterPageAdapter::shownSpeed() const { return _controller ? _controller->shownSpeed() : 1; }

bool PrompterPageAdapter::isMoveDownward() const {
  const ScriptState* state = activeScriptState();
  return state && state->isMoveDownward;
}

// Keeps only the titles, in the controller's order.
QList<QString> PrompterPageAdapter::scriptMenuItems() const {
  QList<QString> titles;
  if (_controller)
    for (const PrompterMenuItem& item : _controller->scriptMenuItems()) titles.append(item.title);
  return titles;
}

// Without a controller, -1 marks no script as active.
int PrompterPageAdapter::activeScriptIndex() const { return _controller ? _controller->activeScriptIndex() : -1; }

QString PrompterPageAdapter::keyboardShortcutTooltip(PrompterActions action) const {
  return _controller ? _controller->getKeyboardShortcutTooltip(action) : QString();
}

// An absent controller reads as open, matching the rule that an absent setting means open; the
// final return covers a value outside the enum.
bool PrompterPageAdapter::slidePanelOpen(SlidePanelSide side) const {
  if (!_controller) return true;
  switch (side) {
    case SlidePanelSide::main: return _controller->mainSlidePanelOpened();
    case SlidePanelSide::left: return _controller->leftSlidePanelOpened();
    case SlidePanelSide::right: return _controller->rightSlidePanelOpened();
  }
  return true;
}

void PrompterPageAdapter::setSlidePanelOpen(SlidePanelSide side, bool open) {
  if (!_controller) return;
  switch (side) {
    case SlidePanelSide::main: _controller->setMainSlidePanelOpened(open); break;
    case SlidePanelSide::left: _controller->setLeftSlidePanelOpened(open); break;
    case SlidePanelSide::right: _controller->setRightSlidePanelOpened(open); break;
  }
}

// False when there are no settings or the option was never set.
bool PrompterPageAdapter::autoHideGrabbers() const {
  const AppSettings* settings = appSettings();
  return settings && settings->hideScrollingControlsWhenMinimized.value_or(false);
}

// The model's main panel is the controller's bottom panel.
std::optional<double> PrompterPageAdapter::mainPanelHeight() const {
  return _controller ? _controller->bottomPanelHeight() : std::nullopt;
}

void PrompterPageAdapter::setMainPanelHeight(double height) {
  if (_controller) _controller->setBottomPanelHeight(height);
}

// Without a controller, the close button falls back to 0.2 and the other buttons to 0.5; the final
// 1.0 covers a value outside the enum.
double PrompterPageAdapter::buttonOpacity(HoverButton button) const {
  if (!_controller) return button == HoverButton::close ? 0.2 : 0.5;
  switch (button) {
    case HoverButton::close: return _controller->closeButtonOpacity();
    case HoverButton::remoteSwitch: return _controller->switchRemoteButtonOpacity();
    case HoverButton::voiceScroll: return _controller->voiceScrollButtonOpacity();
  }
  return 1.0;
}

void PrompterPageAdapter::setButtonOpacity(HoverButton button, double opacity) {
  if (!_controller) return;
  switch (button) {
    case HoverButton::close: _controller->setCloseButtonOpacity(opacity); break;
    case HoverButton::remoteSwitch: _controller->setSwitchRemoteButtonOpacity(opacity); break;
    case HoverButton::voiceScroll: _controller->setVoiceScrollButtonOpacity(opacity); break;
  }
}

// Needs no controller. The profile is read only after hasAppProfile confirms that one exists.
bool PrompterPageAdapter::remoteLayoutAvailable() const {
  const bool remoteProfile =
      GlobalController::hasAppProfile() && GlobalController::appProfile().profileMode == ProfileModes::remote;
  GlobalController* global = ServiceRegistry::instance().tryFind<GlobalController>();
  return remoteProfile || (global && global->developerMode);
}

bool PrompterPageAdapter::remoteLayoutShown() const { return _controller && _controller->remoteLayoutShown(); }

void PrompterPageAdapter::setRemoteLayoutShown(bool shown) {
  if (_controller) _controller->setRemoteLayoutShown(shown);
}

bool PrompterPageAdapter::voiceScrollAvailable() const {
  return _controller && _controller->isSpeechRecognizerActivated();
}

// Muted is checked first, so a muted recognizer shows as muted even while it is active; any state
// other than active reads as disabled.
PrompterPageModel::VoiceScrollState PrompterPageAdapter::voiceScrollState() const {
  if (!_controller) return VoiceScrollState::disabled;
  if (_controller->voiceMuted()) return VoiceScrollState::muted;
  // The state last reported, by this device's recognizer or by the peer's when that one listens.
  if (_controller->recognizerState() == SpeechRecognizerActiveState::active) return VoiceScrollState::listening;
  return VoiceScrollState::disabled;
}

void PrompterPageAdapter::toggleMuteSpeechRecognizer() {
  if (_controller) _controller->toggleMuteSpeechRecognizer();
}

const VoiceTints* PrompterPageAdapter::voiceTints() const { return _controller ? _controller->voiceTints() : nullptr; }

bool PrompterPageAdapter::isNativeMacDesktop() const {
  return PlatformHelper::isNativeDesktop() && PlatformHelper::environment().os == PlatformOs::macOs;
}

// The command is moved in, so it is dropped when no controller remains.
void PrompterPageAdapter::handleInput(CommandPtr command) {
  if (_controller) _controller->handleInput(std::move(command));
}

void PrompterPageAdapter::onViewResized(QSize size) {
  if (_controller) _controller->onViewResized(QSizeF(size));
}

// A hook without jumpTo counts as a detach, the same as no hook at all. A missing viewportHeight
// is passed on as 0.0.
void PrompterPageAdapter::attachScrollView(std::optional<PrompterScrollHook> hook) {
  if (!_controller) return;
  if (!hook || !hook->jumpTo) {
    _controller->detachScrollView();
    return;
  }
  // The view's viewport is that of the layout it shows, fixed until the next rebuild attaches again.
  _controller->attachScrollView(hook->jumpTo, hook->viewportHeight ? hook->viewportHeight() : 0.0);
}
