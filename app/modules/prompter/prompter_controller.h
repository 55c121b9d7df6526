#pragma once
// The controller of the "/prompter" route: reads the run's arguments, lays the active script out,
// moves it once per frame, runs every input through the input registry, and on close hands the
// reading position back to the editor. This is the stand-alone role; it is also its own
// PrompterInterface.
//
// For the prompter screen:
//  - Find the controller with ServiceRegistry::instance().tryFind<PrompterController>() while the
//    route is open. Listen to updateHub(): an update without identifiers means "rebuild all",
//    otherwise rebuild the scopes named in PrompterUpdateIds.
//  - Show the loader unless configureState() is start; then draw layout() (lines, margins,
//    matrixLine, colours, cue marker, indicators), scriptState() and engine().
//  - Report the prompting view's logical size with onViewResized(), and attach the scroll list with
//    attachScrollView(jump, viewportHeight): the tick calls jump(pos) once per frame.
//  - Every button, menu entry, key, gesture goes to handleInput() as a command; nothing else acts.
#include <QObject>
#include <QPointer>
#include <QPointF>
#include <QSizeF>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include "app_export.h"
#include "core/navigator.h"
#include "core/update_hub.h"
#include "globals/models/app_settings.h"
#include "globals/models/voice_scroll.h"
#include "modules/prompter/input_registry.h"
#include "modules/prompter/models/prompter_menu_item.h"
#include "modules/prompter/models/prompter_update_ids.h"
#include "modules/prompter/models/script_state.h"
#include "modules/prompter/prompter_interface.h"
#include "modules/prompter/script_layout_result.h"
#include "modules/prompter/scroll_engine.h"
#include "modules/prompter/voice_scroll_lines.h"

class ControllerPrompterInterface;
class FrameTicker;
class GlobalController;
class HostPrompterInterface;
class MediaEventService;
class QVariantAnimation;
class RemoteManagerService;
class SpeechRecognizerService;
class UniversalDocument;
class WakeLock;

class APP_EXPORT PrompterController : public QObject, public PrompterInterface {
  Q_OBJECT
 public:
  static constexpr const char* routeName = "/prompter";
  static constexpr int navigateDelayMs = 100;
  static constexpr int startDelayMs = 500;        // from the layout to the start state
  static constexpr int errorSnackbarDelayMs = 1000;
  // Voice scroll waits for the scroll view in steps of 100 ms, five seconds at most.
  static constexpr int voiceWaitStepMs = 100;
  static constexpr int voiceWaitSteps = 50;
  // Keys of the route arguments.
  struct Arguments {
    static constexpr const char* universalDocument = "universalDocument";  // the document's JSON text
    static constexpr const char* hostMode = "hostMode";                    // bool
    static constexpr const char* editorCursorOffset = "editorCursorOffset";  // int, -1: not synchronised
    static constexpr const char* fullScreenMode = "fullScreenMode";        // a FullScreenMode name
    static constexpr const char* voiceScroll = "voiceScroll";              // the VoiceScroll JSON text
  };
  static QVariantMap routeArguments(int editorCursorOffset, FullScreenMode fullScreenMode, bool hostMode,
                                    const QString& universalDocumentJson, const QString& voiceScrollJson);
  // Opens "/prompter" above the current page 100 ms later.
  static void navigate(int editorCursorOffset, FullScreenMode fullScreenMode, bool hostMode,
                       const QString& universalDocumentJson, const QString& voiceScrollJson);
  // The route's binding: creates the controller (registered in the ServiceRegistry), runs onInit
  // and, on the next turn of the event loop, onReady; closing the route closes and deletes it.
  // A ticker factory, when given, replaces the display's frame ticker (tests drive frames by hand).
  using TickerFactory = std::function<FrameTicker*(QObject* parent)>;
  static RouteBinding binding(TickerFactory tickerFactory = {});

  explicit PrompterController(QVariantMap arguments, QObject* parent = nullptr);
  ~PrompterController() override;

  // Seams, set before onInit. The ticker defaults to a DisplayFrameTicker on the main window.
  void setTickerFactory(TickerFactory factory) { _tickerFactory = std::move(factory); }
  // Receives (script index, offset in the editor's script) when the prompter closes; until the
  // editor provides EditorController::syncFromPrompter the application sets this hook.
  using CursorSyncHandler = std::function<void(int scriptIndex, int offset)>;
  void setCursorSyncHandler(CursorSyncHandler handler) { _cursorSyncHandler = std::move(handler); }
  // The remote service of a paired run; by default the registered one.
  void setRemoteManagerService(RemoteManagerService* service);
  // Leaves the route; by default Navigator::back() when "/prompter" is on top, else onClose().
  void setLeaveRouteHandler(std::function<void()> handler) { _leaveRoute = std::move(handler); }

  // Lifecycle. A bad argument or a failed set-up closes the prompter with an error snackbar.
  void onInit();
  void onReady();  // starts the ticker, configures, listens to media keys
  QCoro::Task<> onClose();
  bool isClosing() const { return _closing; }
  bool isClosed() const { return _closed; }
  std::optional<QString> errorText() const { return _errorText; }
  // Closes the prompter on the next turn; the text is shown once it has gone.
  void closeWithError(const QString& text) { _failAndClose(text); }

  // Input: every source hands its command here.
  void handleInput(CommandPtr command);
  std::optional<PrompterActions> processInput(const BaseCommand& command,
                                              const std::optional<QList<PrompterActions>>& allowPerformLocally = std::nullopt) override;
  // "Keyboard Shortcut: {}" with the first keyboard key of action, or "(None)".
  QString getKeyboardShortcutTooltip(PrompterActions action) const;
  struct MenuAnchor {
    double left, top, right, bottom;
  };
  // Where the scripts and bookmarks menus open for a press at globalPos.
  MenuAnchor calculateTapDownDetailsPosition(QPointF globalPos) const;
  const InputRegistry& inputs() const { return _inputs; }

  // The page's view.
  void onViewResized(QSizeF size);
  std::optional<QSizeF> viewSize() const { return _viewSize; }
  void attachScrollView(std::function<void(double pos)> jump, double viewportHeight);
  void setViewportHeight(double viewportHeight);
  void detachScrollView();
  bool isScrollViewAttached() const { return bool(_jump); }
  // The visible height in layout pixels: the attached view's, else the laid-out view's.
  double viewport() const;
  void didChangeMetrics();
  // The screen's Restart button: lays the script out again for the current size.
  void restart();

  // What the screen draws.
  PrompterModes prompterMode() const { return _prompterMode; }
  const ScriptLayoutResult* layout() const { return _layout ? &*_layout : nullptr; }  // none until laid out
  const ScrollEngine& engine() const { return _engine; }
  double scriptPercentage() const;
  QString timeProgressText() const { return _engine.timeProgressText(); }
  int shownSpeed() const;  // 1 to 19
  const QList<PrompterMenuItem>& scriptMenuItems() const { return _scriptMenuItems; }
  QStringList scriptNames() const;
  const UniversalDocument* document() const { return _document.get(); }
  const VoiceScroll& voiceScroll() const { return _voiceScroll; }
  FullScreenMode fullScreenMode() const { return _fullScreenMode; }
  int editorCursorOffset() const { return _editorCursorOffset; }
  const std::map<int, ScriptState>& scriptStates() const { return _scriptStates; }
  UpdateHub& updateHub() { return _updateHub; }
  const WakeLock& wakeLock() const { return *_wakeLock; }
  FrameTicker* ticker() const { return _ticker; }
  // The paired roles, while this run has one (none stand-alone).
  HostPrompterInterface* hostInterface() const { return _hostInterface; }
  ControllerPrompterInterface* controllerInterface() const { return _controllerInterface; }
  PrompterInterface* prompterInterface() const { return _prompterInterface; }
  // Controller role: the host's screen, which the scripts are laid out for.
  void setHostDeviceSize(QSizeF size) { _hostDeviceSize = size; }
  std::optional<QSizeF> hostDeviceSize() const { return _hostDeviceSize; }
  // Controller role, before it asks the host for a script.
  void resetActiveScriptIndex();
  bool isSpeechRecognizerActivated() const { return _voiceScroll.modelId.has_value(); }
  bool isSpeechRecognizerListener() const;
  // Voice scroll: mute, the recognizer's last reported state (the peer's when it listens), the
  // sub-lines with the window handed to the recognizer, and the tints painted with the text (none
  // without voice scroll).
  bool voiceMuted() const { return _voiceMuted; }
  SpeechRecognizerActiveState recognizerState() const { return _recognizerState; }
  const VoiceScrollLines& voiceLines() const { return _voiceLines; }
  const VoiceTints* voiceTints() const { return isSpeechRecognizerActivated() ? &_voiceLines.tints() : nullptr; }
  // The model is loaded and the microphone checked (listening device only).
  bool isVoiceReady() const { return _voiceReady; }
  const QString& speechRecognizerModelPath() const { return _speechRecognizerModelPath; }
  bool isVoiceAnimating() const;
  // The screen's voice button.
  void toggleMuteSpeechRecognizer();

  // Remembered between runs in AppSettings (absent means open); the setters persist.
  bool mainSlidePanelOpened() const;
  bool leftSlidePanelOpened() const;
  bool rightSlidePanelOpened() const;
  void setMainSlidePanelOpened(bool open);
  void setLeftSlidePanelOpened(bool open);
  void setRightSlidePanelOpened(bool open);
  // The remote layout chosen over the gesture layout (absent means not); the setter persists.
  bool remoteLayoutShown() const;
  void setRemoteLayoutShown(bool shown);
  // The bottom panel's height as the page measured it; none until measured.
  std::optional<double> bottomPanelHeight() const { return _bottomPanelHeight; }
  void setBottomPanelHeight(double height);
  // Hover opacities (0.2, 0.5, 0.5 at start; the page sets 1 on hover and 0.2 after).
  double closeButtonOpacity() const { return _closeButtonOpacity; }
  double switchRemoteButtonOpacity() const { return _switchRemoteButtonOpacity; }
  double voiceScrollButtonOpacity() const { return _voiceScrollButtonOpacity; }
  void setCloseButtonOpacity(double opacity);
  void setSwitchRemoteButtonOpacity(double opacity);
  void setVoiceScrollButtonOpacity(double opacity);

  // PrompterInterface, stand-alone.
  void toScript(int index) override;
  void jumpToPosition(double pos) override;
  void syncTickValues(bool, int, bool, double) override {}
  void onScreenResized(std::function<void()> callback) override;
  void cleanup() override {}
  void updateMarkDirty(const QStringList& ids = {}) override { _updateHub.update(ids); }
  void configure() override;
  bool setupScript(int scriptIndex, const std::optional<Json>& hostResult = std::nullopt) override;
  void voiceScrollActiveStateChanged(SpeechRecognizerActiveState state) override;
  void voiceScrollToggleMuteScript() override;
  QCoro::Task<> voiceScrollSendOrWaitReady() override { co_return; }
  QCoro::Task<> voiceScrollToggleSpeechRecognizer(bool pausedState) override;
  QCoro::Task<> voiceScrollLeavingListeningState() override;
  QCoro::Task<> voiceScrollUpdateScreenLines(QMap<int, QString> screenLines) override;
  RecognitionAnswer voiceScrollProcessRecognition(const QMap<int, QString>& screenLines, const QList<int>& recognized,
                                                  const TokenPosition& lastPosition) override;
  ScriptState& scriptState() override;
  bool isScriptStateReady() const override;
  int activeScriptIndex() const override;
  ConfigureStates configureState() const override { return _configureState; }
  void setConfigureState(ConfigureStates state) override { _configureState = state; }

 private:
  // prompter_controller.cpp: lifecycle
  void _readArguments();
  void _failAndClose(const QString& error);
  void _chooseRole();
  void _onLinkLost();
  void _configureRole();
  bool _handsCursorBack() const;
  void _configureFullScreenMode(bool maximise);
  QCoro::Task<> _listenToMediaKeys();
  // Tells the media keys' host whether the prompter is paused: when it changed, or always.
  void _reportPlayback(bool always);
  QSizeF _layoutViewSize() const;
  AppSettings* _appSettings() const;
  // prompter_controller_layout.cpp: layout, tick, cursor
  void _onTick();
  void _syncEditorCursorOffset();
  std::optional<double> _cursorPosition(const ScriptLayoutResult& layout) const;
  // prompter_controller_actions.cpp: handlers and registry
  void _buildPrompterActions();
  void _registerInputs(bool onlyGlobal);
  void _voiceRestart();
  void _closePrompter();
  // prompter_controller_voice.cpp: voice scroll
  void _voiceSetup();
  QCoro::Task<> _voiceStart();
  QCoro::Task<> _prepareVoiceScroll();
  QCoro::Task<> _voiceToggleOnce();
  QCoro::Task<> _voiceStop();
  QCoro::Task<> _voiceClose();
  void _animateToPosition(double pos);
  void _jumpView(double pos);
  void _rebuildTextLines(const std::set<int>& lineIndexes);
  void _togglePausePrompter();
  void _changeSpeed(bool forward);
  void _scrollUpPrompter();
  void _scrollDownPrompter();
  void _skipUpPrompter();
  void _skipDownPrompter();
  void _toStartPrompter();
  void _toEndPrompter();
  void _toPreviousBookmark();
  void _toNextBookmark();
  void _toBookmark(int index);
  void _toPreviousScript();
  void _toNextScript();
  void _toScript(int index);

  QVariantMap _arguments;
  std::unique_ptr<UniversalDocument> _document;
  int _editorCursorOffset = 0;
  FullScreenMode _fullScreenMode = FullScreenMode::no;
  VoiceScroll _voiceScroll;
  PrompterModes _prompterMode = PrompterModes::standAlone;
  PrompterInterface* _prompterInterface = this;
  HostPrompterInterface* _hostInterface = nullptr;              // a child, in the host role
  ControllerPrompterInterface* _controllerInterface = nullptr;  // a child, in the controller role
  QList<QMetaObject::Connection> _linkWatches;
  std::optional<QSizeF> _hostDeviceSize;
  QPointer<RemoteManagerService> _remoteManagerService;
  QPointer<SpeechRecognizerService> _speechRecognizerService;
  QPointer<MediaEventService> _mediaEventService;
  std::optional<bool> _reportedPaused;
  ActionAssignments _actionAssignments;  // as they were when the run started
  std::map<int, ScriptState> _scriptStates;
  std::optional<ScriptLayoutResult> _layout;
  bool _startAtCursor = false;
  ScrollEngine _engine;
  InputRegistry _inputs;
  std::map<PrompterActions, std::function<void(std::optional<int>)>> _prompterActions;
  QList<PrompterMenuItem> _scriptMenuItems;
  ConfigureStates _configureState = ConfigureStates::loading;
  bool _windowGuard = false;
  bool _startPending = false;
  bool _lastLandscape = false;
  bool _closing = false;
  bool _closed = false;
  bool _calledFromInterface = false;
  std::optional<QString> _errorText;
  std::optional<double> _bottomPanelHeight;
  double _closeButtonOpacity = 0.2;
  double _switchRemoteButtonOpacity = 0.5;
  double _voiceScrollButtonOpacity = 0.5;
  std::optional<QSizeF> _viewSize;
  std::function<void(double)> _jump;
  double _shownPos = 0;  // where the view was last put
  VoiceScrollLines _voiceLines;
  SpeechRecognizerActiveState _recognizerState = SpeechRecognizerActiveState::inactive;
  bool _voiceMuted = false;
  bool _voiceReady = false;
  bool _voiceStarted = false;  // the first start after a set-up has run
  bool _voiceToggleRunning = false;
  bool _voiceToggleAgain = false;
  int _voiceSetups = 0;  // counts the script set-ups, so that a restart learns it belongs to an old one
  QString _speechRecognizerModelPath;
  QMetaObject::Connection _recognizerStateWatch;
  QVariantAnimation* _voiceAnimation = nullptr;
  std::optional<double> _viewportHeight;
  TickerFactory _tickerFactory;
  FrameTicker* _ticker = nullptr;
  std::unique_ptr<WakeLock> _wakeLock;
  CursorSyncHandler _cursorSyncHandler;
  std::function<void()> _leaveRoute;
  UpdateHub _updateHub;
};
