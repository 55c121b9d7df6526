/*
 * Builds the prompter screen from its model: a loading view until the model's configure state is
 * start and a layout exists, otherwise the script view with a gesture listener, a control box over
 * the text, slide panels and an optional remote layer. An update from the hub with no identifiers
 * tears the content down and builds it again, while updates with identifiers reach single widgets
 * through their subscriptions. Keys, gestures, panel buttons and menu entries all become commands
 * passed to the model's handleInput. The model is given the view's jump and viewport-height hooks
 * through attachScrollView and is detached again on every clear and on destruction.
 */
#include "modules/prompter/prompter_page.h"
#include <QCursor>
#include <algorithm>
#include <memory>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QResizeEvent>
#include "core/update_hub.h"
#include "core/utils/focus_ring.h"
#include "core/utils/misc_helper.h"
#include "core/values/app_themes.h"
#include "core/widgets/transparent_scroll_area.h"
#include "globals/widgets/custom_gesture_listener.h"
#include "globals/widgets/custom_shortcut_manager.h"
#include "globals/widgets/slide_panel.h"
#include "globals/widgets/slide_panel_button.h"
#include "globals/widgets/slide_panel_grabber.h"
#include "globals/models/input_commands.h"
#include "modules/prompter/models/script_state.h"
#include "modules/prompter/script_layout_result.h"
#include "modules/prompter/widgets/prompter_icon_button.h"
#include "modules/prompter/widgets/prompter_indicators.h"
#include "modules/prompter/widgets/prompter_loading_view.h"
#include "modules/prompter/widgets/prompter_text_painter.h"
#include "modules/prompter/widgets/prompter_view.h"
#include "modules/prompter/widgets/remote_panel.h"
#include "translations/app_translations.h"

using Side = PrompterPageModel::SlidePanelSide;
using Hover = PrompterPageModel::HoverButton;

namespace {
// Opacities a hover button takes when the pointer enters and when it leaves; they are stored in
// the model, so every copy of the button shares them.
constexpr double hoverOpacity = 1.0;
constexpr double leftOpacity = 0.2;

// The key for each side's slide panel; both the panel options and the slidePanel lookup use it, so
// the two always agree.
QString panelKey(Side side) {
  switch (side) {
    case Side::main:
      return QStringLiteral("prompterMainSlidePanel");
    case Side::left:
      return QStringLiteral("prompterLeftSlidePanel");
    case Side::right:
      return QStringLiteral("prompterRightSlidePanel");
  }
  // Reached only for a value outside the three listed sides; it gives an empty key.
  return {};
}

// The card puts 4 px between controls; this makes the gaps 12 px.
QWidget* gap() {
  // Transparent to the mouse, so a press on a gap reaches the widget beneath it.
  auto* blank = new QWidget;
  blank->setFixedSize(4, 4);
  blank->setAttribute(Qt::WA_TransparentForMouseEvents);
  return blank;
}
}  // namespace

// Only a whole-screen update (an empty identifier list) rebuilds; targeted identifiers are handled
// by the widgets that subscribed to them.
PrompterPage::PrompterPage(PrompterPageModel* model, QWidget* parent) : QWidget(parent), _model(model) {
  setObjectName(QStringLiteral("prompterPage"));
  if (UpdateHub* hub = _model->updateHub())
    connect(hub, &UpdateHub::updated, this, [this](const QStringList& ids) {
      if (ids.isEmpty()) rebuild();
    });
  rebuild();
}

// Tells the model the scroll view is gone, so its hooks are no longer used.
PrompterPage::~PrompterPage() { _model->attachScrollView(std::nullopt); }

// Detaches the scroll hooks before the view they point to is dropped.
void PrompterPage::_clear() {
  _model->attachScrollView(std::nullopt);
  if (_menu) _menu->close();
  // The widget that asked for the rebuild may be inside the old content, so it goes after the event.
  if (_content) {
    _content->hide();
    _content->setParent(nullptr);
    _content->deleteLater();
  }
  // Every widget below lived inside the old content; clearing the pointers keeps _placeControlBox,
  // _updateRemoteLayer and indicators from reaching widgets that are about to be deleted.
  _content = nullptr;
  _loading = nullptr;
  _view = nullptr;
  _listener = nullptr;
  _controlBox = nullptr;
  _remote = nullptr;
}

// Chooses the prompter only when configuration has reached start and the model has a layout; any
// other state shows the loading view.
void PrompterPage::rebuild() {
  _clear();
  if (_model->configureState() == ConfigureStates::start && _model->layout())
    _buildPrompter();
  else
    _buildLoading();
  // New content always fills the whole page; resizeEvent keeps it that way afterwards.
  _content->setGeometry(rect());
  _content->show();
  // A page that is already visible gets no new show event, so the control box placement and view
  // focus are redone by hand; the null event skips the base handler.
  if (isVisible()) showEvent(nullptr);
}

// Panel buttons, menus and the loading view all send their actions as a PanelInputCommand with an
// optional parameter.
void PrompterPage::_send(PrompterActions action, std::optional<Json> parameter) {
  _model->handleInput(std::make_shared<PanelInputCommand>(action, std::move(parameter)));
}

void PrompterPage::_buildLoading() {
  // What the loading view shows depends on the prompter mode, the configure state and the host
  // being connected to.
  const auto content =
      PrompterLoadingView::content(_model->prompterMode(), _model->configureState(), _model->connectingHostId());
  // The loading view's two callbacks close the prompter through the normal input path or ask the
  // model to restart.
  _loading = new PrompterLoadingView(
      content, [this] { _send(PrompterActions::close); }, [this] { _model->restart(); }, this);
  _content = _loading;
}

void PrompterPage::_buildPrompter() {
  const ScriptLayoutResult& layout = *_model->layout();
  auto* scope = new QWidget(this);
  scope->setObjectName(QStringLiteral("prompterScope"));
  // The text area paints the background. Scrolling panels must not lay an opaque viewport over the
  // text and the cue marker, whatever the application's style sheet gives scroll areas.
  scope->setStyleSheet(QString::fromLatin1(TransparentScrollArea::styleSheet));
  _content = scope;
  // Key events inside the scope become KeyboardInputCommands for the model.
  new CustomShortcutManager(scope, [this](QWidget*, const QKeyEvent& event) {
    _model->handleInput(std::make_shared<KeyboardInputCommand>(KeyboardInputCommand::fromKeyEvent(event)));
  });

  _view = new PrompterView;
  // It holds the focus for the prompter's keys the whole run; a frame round the script would be noise.
  _view->setProperty(FocusRing::hiddenProperty, true);
  _view->setAccessibleName(tr_(QStringLiteral("prompter")));
  _view->setScriptLayout(&layout);
  _view->setVoiceTints(_model->voiceTints());
  // Without an active script state the view keeps its own starting position.
  if (const ScriptState* state = _model->activeScriptState()) _view->jumpTo(state->pos);
  // Makes, for each gesture type, a callback that sends a GestureInputCommand of that type.
  auto gesture = [this](InputGestureTypes type) {
    return [this, type] { _model->handleInput(std::make_shared<GestureInputCommand>(type)); };
  };
  // The listener wraps the view and is the only widget in the scope's layout, so every gesture
  // over the text reaches it.
  _listener = new CustomGestureListener(
      _view, gesture(InputGestureTypes::tap), gesture(InputGestureTypes::secondaryTap),
      gesture(InputGestureTypes::tertiaryTap), gesture(InputGestureTypes::gestureUp),
      gesture(InputGestureTypes::gestureDown), gesture(InputGestureTypes::scrollWheelUp),
      gesture(InputGestureTypes::scrollWheelDown), scope);
  auto* fill = new QHBoxLayout(scope);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(_listener);

  // The control box and the panels lie on the text itself, so a tap between them reaches the listener.
  _controlBox = new QWidget(_view);
  _controlBox->setObjectName(QStringLiteral("prompterControlBox"));
  auto* row = new QHBoxLayout(_controlBox);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  // This is the copy over the text; the remote panel builds its own copy through buildControlBox
  // with forRemoteLayout true.
  const ControlBoxItems box = buildControlBox(_view, false);
  for (QWidget* item : box.items) row->addWidget(item, 0, Qt::AlignVCenter);
  // Remembered so _placeControlBox can put the box at the left or right edge.
  _controlBoxRight = box.alignRight;
  // With voice scroll the presenter reads from the top line down, where the control box stands:
  // the text starts below it, and the scroll engine is told the smaller viewport.
  if (_model->voiceScrollAvailable()) _view->setTopInset(_controlBox->sizeHint().height());
  // Guarded pointer: after the view is deleted the jump hook does nothing and the height hook
  // answers 0.
  QPointer<PrompterView> view = _view;
  _model->attachScrollView(PrompterScrollHook{[view](double pos) {
                                                if (view) view->jumpTo(pos);
                                              },
                                              [view] { return view ? view->viewportHeight() : 0.0; }});
  // The view is the context of these subscriptions, so they belong to this build of the content.
  if (UpdateHub* hub = _model->updateHub()) {
    // The indicators refresh themselves; the box then takes their new width.
    hub->subscribe(PrompterUpdateIds::progressIndicator, _view, [this] { _placeControlBox(); });
    hub->subscribe(PrompterUpdateIds::remoteLayoutVisible, _view, [this] { _updateRemoteLayer(); });
    // A line's tint is painted with its text: the text area repaints.
    QPointer<PrompterView> tinted = _view;
    connect(hub, &UpdateHub::updated, _view, [tinted](const QStringList& ids) {
      static const QString prefix = PrompterUpdateIds::textLine(0).chopped(1);
      for (const QString& id : ids)
        if (id.startsWith(prefix)) {
          if (tinted) tinted->update();
          return;
        }
    });
  }
  // A host gets no slide panels; buildControlBox also gives it only the close button.
  if (_model->prompterMode() != PrompterModes::host) _buildPanels();
  // The remote layer is created at once when the model already has it shown.
  _updateRemoteLayer();
}

// Builds the row of controls. The close button is always made first; the other controls are added
// only outside host mode and only when the model offers them.
ControlBoxItems PrompterPage::buildControlBox(QWidget* context, bool forRemoteLayout) {
  ControlBoxItems box;
  QList<QWidget*> items;
  const bool host = _model->prompterMode() == PrompterModes::host;
  items << _hoverButton(Hover::close, PrompterUpdateIds::closeButtonOpacity, QStringLiteral("highlight_off"), context);
  if (!host) {
    auto* indicators = new PrompterIndicators(_model, context);
    indicators->setObjectName(QStringLiteral("prompterIndicators"));
    // Sized to the page width now; later refreshes come from progress updates and resizes.
    indicators->refresh(width());
    // Both copies, the one over the text and the remote layout's, follow the scroll.
    if (UpdateHub* hub = _model->updateHub())
      hub->subscribe(PrompterUpdateIds::progressIndicator, indicators,
                     [this, indicators] { indicators->refresh(width()); });
    items << indicators;
    // The switch sets the layout to the opposite of the copy it sits in: the copy over the text
    // shows the remote layout, and the remote copy hides it again. The update then runs
    // _updateRemoteLayer.
    if (_model->remoteLayoutAvailable()) {
      auto* remoteSwitch = _hoverButton(Hover::remoteSwitch, PrompterUpdateIds::switchRemoteButtonOpacity,
                                        forRemoteLayout ? QStringLiteral("tv") : QStringLiteral("drag_handle"),
                                        context);
      remoteSwitch->setObjectName(QStringLiteral("prompterRemoteSwitch"));
      remoteSwitch->setToolTip(tr_(forRemoteLayout ? QStringLiteral("prompterRemoteSwitchToGesture")
                                                   : QStringLiteral("prompterRemoteSwitchToStandard")));
      connect(remoteSwitch, &QAbstractButton::clicked, this, [this, forRemoteLayout] {
        _model->setRemoteLayoutShown(!forRemoteLayout);
        if (UpdateHub* hub = _model->updateHub()) hub->update(PrompterUpdateIds::remoteLayoutVisible);
      });
      items << remoteSwitch;
    }
    if (_model->voiceScrollAvailable()) items << _voiceButton(context);
  }
  // The close button is still first here because the reversal happens later.
  items.first()->setObjectName(QStringLiteral("prompterCloseButton"));
  items.first()->setToolTip(_model->keyboardShortcutTooltip(PrompterActions::close));
  items.first()->setAccessibleName(tr_(QStringLiteral("dialogClose")));
  // The cast relies on the first item being the hover button created at the top of this method.
  connect(static_cast<QAbstractButton*>(items.first()), &QAbstractButton::clicked, this,
          [this] { _send(PrompterActions::close); });
  // On macOS the row stands at the right, read from the close button outwards.
  box.alignRight = _model->isNativeMacDesktop();
  // Example: close, indicators, remote switch, voice becomes voice, remote switch, indicators,
  // close.
  if (box.alignRight) std::reverse(items.begin(), items.end());
  box.items = items;
  return box;
}

// Black controls on a background whose relative luminance is above 0.5, white otherwise; with no
// layout the ground counts as black, so the controls are white.
QColor PrompterPage::_controlColor() const {
  const ScriptLayoutResult* layout = _model->layout();
  const QColor ground = layout ? layout->backgroundColor : QColor(Qt::black);
  return AppThemes::relativeLuminance(ground) > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}

// The button's opacity comes from the model. A hover stores the new opacity and broadcasts the id,
// so every button subscribed to that id, such as the copy in the remote layout, follows it.
PrompterIconButton* PrompterPage::_hoverButton(Hover which, const QString& id, const QString& icon, QWidget* owner) {
  auto* button = new PrompterIconButton(icon, _controlColor(), _model->buttonOpacity(which), owner);
  button->onHover = [this, which, id](bool inside) {
    _model->setButtonOpacity(which, inside ? hoverOpacity : leftOpacity);
    if (UpdateHub* hub = _model->updateHub()) hub->update(id);
  };
  if (UpdateHub* hub = _model->updateHub())
    hub->subscribe(id, button, [this, button, which] { button->setOpacity(_model->buttonOpacity(which)); });
  return button;
}

// Created with no icon; _refreshVoiceButton sets its face now and on each voiceScrollButton
// update, and _hoverButton already subscribes the same id for opacity.
PrompterIconButton* PrompterPage::_voiceButton(QWidget* owner) {
  auto* button = _hoverButton(Hover::voiceScroll, PrompterUpdateIds::voiceScrollButton, QString(), owner);
  button->setObjectName(QStringLiteral("prompterVoiceScrollButton"));
  _refreshVoiceButton(button);
  if (UpdateHub* hub = _model->updateHub())
    hub->subscribe(PrompterUpdateIds::voiceScrollButton, button, [this, button] { _refreshVoiceButton(button); });
  // A click asks the model to toggle the recognizer's mute.
  connect(button, &QAbstractButton::clicked, this, [this] { _model->toggleMuteSpeechRecognizer(); });
  return button;
}

// Muted shows a grey face with a pause overlay, listening a green face and disabled a red one; the
// overlay is cleared in both of the last two states.
void PrompterPage::_refreshVoiceButton(PrompterIconButton* button) {
  const QColor grey(0x9E9E9E);
  switch (_model->voiceScrollState()) {
    case PrompterPageModel::VoiceScrollState::muted:
      button->setFace(QStringLiteral("chat_bubble_outline"), grey);
      button->setOverlay(QStringLiteral("pause"), grey);
      button->setToolTip(tr_(QStringLiteral("voiceScrollButtonTooltipMuted")));
      break;
    case PrompterPageModel::VoiceScrollState::listening:
      button->setFace(QStringLiteral("record_voice_over"), QColor(0x43A047));
      button->setOverlay(QString(), {});
      button->setToolTip(tr_(QStringLiteral("voiceScrollButtonTooltipListening")));
      break;
    case PrompterPageModel::VoiceScrollState::disabled:
      button->setFace(QStringLiteral("voice_over_off"), QColor(0xE53935));
      button->setOverlay(QString(), {});
      button->setToolTip(tr_(QStringLiteral("voiceScrollButtonTooltipDisabled")));
      break;
  }
  // Opacity is applied again from the model after every change of face.
  button->setOpacity(_model->buttonOpacity(Hover::voiceScroll));
}

void PrompterPage::_buildPanels() {
  UpdateHub* hub = _model->updateHub();
  // The object name is the action's enum name, which panelButton looks up.
  auto actionButton = [this](const char* labelKey, const QString& icon, PrompterActions action, int turns = 0) {
    auto* button = new SlidePanelButton(tr_(QString::fromLatin1(labelKey)), icon, [this, action] { _send(action); },
                                        {}, turns);
    button->setObjectName(enumName(action));
    button->setToolTip(_model->keyboardShortcutTooltip(action));
    return button;
  };
  // A panel opens as the model last stored it, and every open or close is written back, so a
  // rebuilt panel keeps its state.
  auto options = [this](Side side, Anchor anchor, QMargins margin, bool scrollable) {
    SlidePanelOptions o;
    o.anchor = anchor;
    o.alignment = PanelAlignment::center;
    o.elevation = 0;
    o.margin = margin;
    o.isOpen = _model->slidePanelOpen(side);
    o.scrollable = scrollable;
    o.autoHideGrabber = _model->autoHideGrabbers();
    o.hideGrabber = false;
    o.key = panelKey(side);
    o.onOpenChanged = [this, side](bool open) { _model->setSlidePanelOpen(side, open); };
    return o;
  };

  // Bottom: scroll down, play/pause, scroll up.
  auto* toggle = actionButton("prompterPanelTogglePause", QString(), PrompterActions::togglePause);
  // With no active script state the script counts as running, so the button offers pause.
  auto refreshToggle = [this, toggle] {
    const ScriptState* state = _model->activeScriptState();
    const bool paused = state && state->isPaused;
    toggle->setLabel(tr_(paused ? QStringLiteral("prompterPanelToggleStart") : QStringLiteral("prompterPanelTogglePause")));
    toggle->setIconName(paused ? QStringLiteral("play_circle_outline") : QStringLiteral("pause_circle_outline"));
  };
  refreshToggle();
  if (hub) hub->subscribe(PrompterUpdateIds::togglePauseButton, toggle, refreshToggle);
  SlidePanelOptions bottom = options(Side::main, Anchor::bottom, QMargins(4, 0, 4, 2), false);
  // The panel's height is reported only while the model has none stored; after storing it, the
  // mainSlidePanel update is sent.
  if (!_model->mainPanelHeight())
    bottom.onPanelExtent = [this](qreal height) {
      _model->setMainPanelHeight(height);
      if (UpdateHub* h = _model->updateHub()) h->update(PrompterUpdateIds::mainSlidePanel);
    };
  auto panel = [](const QList<QWidget*>& controls, const SlidePanelOptions& o, QWidget* page) {
    // The wheel over a panel scrolls the panel, not the script.
    CustomGestureListener::leaveWheelTo(new SlidePanel(controls, o, page));
  };
  panel({actionButton("prompterPanelScrollDown", QStringLiteral("arrow_circle_down"), PrompterActions::scrollDown),
                  gap(), toggle, gap(),
                  actionButton("prompterPanelScrollUp", QStringLiteral("arrow_circle_up"), PrompterActions::scrollUp)},
                 bottom, _view);

  // The side panel beside the cue marker is centred unless its grabber would then lie on the marker:
  // it then moves to the end of the edge away from the marker, below the control box at the top.
  const Side markerSide = _model->layout()->isReversed ? Side::right : Side::left;
  // Example with a 800 by 600 window and a 40 by 80 grabber on the right: the centred grabber is
  // at (760, 260). If the marker meets it and its centre is at y 300 or above the middle, the
  // panel goes to the end; a lower marker sends it to the start, pushed down by the control box
  // height.
  auto sideOptions = [&](Side side, Anchor anchor, QMargins margin) {
    SlidePanelOptions o = options(side, anchor, margin, true);
    if (side != markerSide) return o;
    const QRectF marker = _cueMarkerOnPage();
    // With no cue marker the panel stays centred.
    if (marker.isEmpty()) return o;
    const QSizeF window = QSizeF(_model->layout()->localViewSize);
    const QSize grab = SlidePanelGrabber::sizeFor(anchor);
    const QRectF centred(anchor == Anchor::left ? 0 : window.width() - grab.width(),
                         (window.height() - grab.height()) / 2.0, grab.width(), grab.height());
    if (!marker.intersects(centred)) return o;
    if (marker.center().y() <= window.height() / 2.0) {
      o.alignment = PanelAlignment::end;
    } else {
      o.alignment = PanelAlignment::start;
      o.margin.setTop(o.margin.top() + _controlBox->sizeHint().height());
    }
    return o;
  };
  panel(
      {actionButton("prompterPanelSkipUp", QStringLiteral("arrow_drop_down_circle"), PrompterActions::skipUp, 2), gap(),
       actionButton("prompterPanelSkipDown", QStringLiteral("arrow_drop_down_circle"), PrompterActions::skipDown), gap(),
       actionButton("prompterPanelTopScript", QStringLiteral("skip_previous"), PrompterActions::toStart, 1), gap(),
       actionButton("prompterPanelBottomScript", QStringLiteral("skip_next"), PrompterActions::toEnd, 1), gap(),
       actionButton("prompterPanelPreviousBookmark", QStringLiteral("fast_rewind"), PrompterActions::previousBookmark),
       gap(), actionButton("prompterPanelNextBookmark", QStringLiteral("fast_forward"), PrompterActions::nextBookmark),
       gap(), actionButton("prompterPanelPreviousScript", QStringLiteral("skip_previous"), PrompterActions::previousScript),
       gap(), actionButton("prompterPanelNextScript", QStringLiteral("skip_next"), PrompterActions::nextScript)},
      sideOptions(Side::right, Anchor::right, QMargins(0, 4, 2, 4)), _view);

  // The menus open where the press went down; the button is known only once made.
  auto pressed = [](std::shared_ptr<QPointer<SlidePanelButton>> button) {
    // Falls back to the cursor position when the button pointer is empty.
    return *button ? (*button)->pressPoint() : QCursor::pos();
  };
  // The holder exists before the button, so the click callback can reach the button made on the
  // next line.
  auto bookmarksButton = std::make_shared<QPointer<SlidePanelButton>>();
  auto* bookmarks = new SlidePanelButton(tr_(QStringLiteral("prompterPanelBookmarks")), QStringLiteral("bookmarks"), {},
                                         [this, pressed, bookmarksButton] { _openBookmarksMenu(pressed(bookmarksButton)); });
  *bookmarksButton = bookmarks;
  bookmarks->setObjectName(QStringLiteral("bookmarks"));
  auto scriptsButton = std::make_shared<QPointer<SlidePanelButton>>();
  auto* scripts = new SlidePanelButton(tr_(QStringLiteral("prompterPanelScripts")), QStringLiteral("content_copy"), {},
                                       [this, pressed, scriptsButton] { _openScriptsMenu(pressed(scriptsButton)); });
  *scriptsButton = scripts;
  scripts->setObjectName(QStringLiteral("scripts"));
  panel({bookmarks, gap(), scripts}, sideOptions(Side::left, Anchor::left, QMargins(2, 4, 0, 4)), _view);
}

void PrompterPage::_openBookmarksMenu(QPoint at) {
  const ScriptState* state = _model->activeScriptState();
  // With no active state or no bookmarks, a snackbar is shown instead of an empty menu.
  if (!state || state->bookmarkMenuItems.isEmpty()) {
    MiscHelper::showSnackbar(tr_(QStringLiteral("prompterPanelBookmarksNoBookmarks")), MiscHelperSnackbarTypes::info);
    return;
  }
  QStringList titles;
  QList<int> indexes;
  int selected = -1;
  for (const auto& item : state->bookmarkMenuItems) {
    // The checked entry is the bookmark whose value equals the active bookmark index; if none
    // matches, selected stays -1 and nothing is checked.
    if (item.value == state->activeBookmarkIndex) selected = int(titles.size());
    titles << item.title;
    indexes << item.value;
  }
  _openMenu(titles, selected, PrompterActions::toBookmarkWithParameter, indexes, at);
}

void PrompterPage::_openScriptsMenu(QPoint at) {
  // Script entries map to their positions, 0 to n-1, and the active script index marks the checked
  // one.
  const QList<QString> titles = _model->scriptMenuItems();
  QList<int> indexes;
  for (int i = 0; i < titles.size(); ++i) indexes << i;
  _openMenu(titles, _model->activeScriptIndex(), PrompterActions::toScriptWithParameter, indexes, at);
}

void PrompterPage::_openMenu(const QStringList& titles, int selected, PrompterActions action,
                             const QList<int>& indexes, QPoint at) {
  // Only one menu is open at a time: an open one is closed first.
  if (_menu) _menu->close();
  auto* menu = new QMenu(this);
  // The menu deletes itself when closed.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setObjectName(action == PrompterActions::toScriptWithParameter ? QStringLiteral("prompterScriptsMenu")
                                                                       : QStringLiteral("prompterBookmarksMenu"));
  for (int i = 0; i < titles.size(); ++i) {
    QAction* entry = menu->addAction(titles.at(i));
    entry->setCheckable(true);
    entry->setChecked(i == selected);
    // The value sent for entry i is indexes.value(i), which is 0 when indexes has fewer entries
    // than titles.
    const int index = indexes.value(i);
    // The chosen entry sends its action with a one-element JSON array holding the index.
    connect(entry, &QAction::triggered, this, [this, action, index] { _send(action, Json::array({index})); });
    if (i == selected) menu->setActiveAction(entry);
  }
  _menu = menu;
  menu->popup(at);
}

// Creates the remote layer when it should be shown and is missing, and removes it when it should
// be hidden and exists; in every other case nothing changes. Its parent is the content, so a
// rebuild removes it together with the rest.
void PrompterPage::_updateRemoteLayer() {
  if (!_view) return;
  const bool shown = _model->remoteLayoutAvailable() && _model->remoteLayoutShown();
  if (shown && !_remote) {
    // The layer forwards its commands to the model, builds its control box through
    // buildControlBox, and asks whether the script is paused.
    _remote = new RemotePanel([this](CommandPtr command) { _model->handleInput(std::move(command)); },
                              [this](QWidget* context, bool forRemote) { return buildControlBox(context, forRemote); },
                              [this] {
                                const ScriptState* state = _model->activeScriptState();
                                return state && state->isPaused;
                              },
                              _content);
    _remote->setObjectName(QStringLiteral("prompterRemotePanel"));
    _remote->subscribe(_model->updateHub());
    _remote->refreshTogglePause();
    _remote->show();
    _remote->raise();
  } else if (!shown && _remote) {
    _remote->hide();
    _remote->deleteLater();
    _remote = nullptr;
  }
}

void PrompterPage::_placeControlBox() {
  if (!_controlBox || !_view) return;
  // Runs on every frame the indicators change: only a box that really moves is moved or raised.
  const QSize size = _controlBox->sizeHint();
  // Example: view width 1000 and box width 300 with right alignment puts the box at x 700;
  // otherwise it is at x 0. It is always at the top.
  const QRect place(_controlBoxRight ? _view->width() - size.width() : 0, 0, size.width(), size.height());
  if (_controlBox->geometry() != place) _controlBox->setGeometry(place);
  const QObjectList& siblings = _view->children();
  // The box is raised only when it is not already the view's last child, which means it is not yet
  // on top.
  if (siblings.isEmpty() || siblings.last() != _controlBox) _controlBox->raise();
}

QRectF PrompterPage::_cueMarkerOnPage() const {
  const ScriptLayoutResult* layout = _model->layout();
  // Empty when there is no layout, the marker size is not positive, or there is no marker image.
  if (!layout || layout->cueMarkerSize <= 0 || layout->cueMarkerImage.isEmpty()) return {};
  // Maps the marker's rect through the text box transform for the local view size, giving page
  // coordinates.
  return PrompterTextPainter::boxTransform(*layout, layout->localViewSize)
      .mapRect(PrompterTextPainter::cueMarkerRect(*layout));
}

PrompterIndicators* PrompterPage::indicators() const {
  // Finds only the copy inside the overlay control box; resizeEvent reaches the remote layout's
  // copy separately.
  return _controlBox ? _controlBox->findChild<PrompterIndicators*>(QStringLiteral("prompterIndicators")) : nullptr;
}

SlidePanel* PrompterPage::slidePanel(Side side) const { return _view ? SlidePanel::find(_view, panelKey(side)) : nullptr; }

SlidePanelButton* PrompterPage::panelButton(const QString& name) const {
  return _view ? _view->findChild<SlidePanelButton*>(name) : nullptr;
}

void PrompterPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (_content) _content->setGeometry(rect());
  // Both copies of the indicators take the new page width before the box is placed, since the box
  // width follows them.
  if (PrompterIndicators* ind = indicators()) ind->refresh(width());
  if (_remote)
    if (auto* ind = _remote->findChild<PrompterIndicators*>(QStringLiteral("prompterIndicators"))) ind->refresh(width());
  _placeControlBox();
  // The model learns the new size after the page has laid itself out.
  _model->onViewResized(event->size());
}

void PrompterPage::showEvent(QShowEvent* event) {
  // A null event comes from rebuild and skips the base handler.
  if (event) QWidget::showEvent(event);
  _placeControlBox();
  // Keys reach the shortcut manager only from inside its scope.
  if (_view) _view->setFocus(Qt::OtherFocusReason);
}
