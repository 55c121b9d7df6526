/*
 * Drives the editor screen. A stack switches between a start screen, whose buttons are local or
 * remote by the profile mode, and a document body that holds a document bar, script tabs, one text
 * view per script and two slide panels: find/replace and script actions. EditorController signals
 * lead to _rebuild, which picks the body, refreshes both bar variants through _refreshBars and
 * reconciles tabs and views in _syncTabs. _showTab creates each EditorDocument lazily and keeps it
 * in _views by script id, and ScriptTabController's index and animation signals switch and slide
 * between those views. Wide and narrow bars are both built once and only shown or hidden, while
 * _rebuilding keeps tab changes made by the page from feeding back into navigation.
 */
#include "modules/editor/editor_page.h"

#include <QAction>
#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include "core/async.h"
#include "core/prompts.h"
#include "core/utils/file_helper.h"
#include "core/utils/misc_helper.h"
#include "core/values/app_themes.h"
#include "core/widgets/transparent_scroll_area.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/models/universal_document.h"
#include "globals/models/universal_script.h"
#include "globals/widgets/app_elided_label.h"
#include "globals/widgets/app_scaffold.h"
#include "globals/widgets/material_icons.h"
#include "globals/widgets/slide_panel.h"
#include "globals/widgets/slide_panel_button.h"
#include "globals/widgets/slide_panel_card.h"
#include "modules/editor/editor_actions.h"
#include "modules/editor/editor_controller.h"
#include "modules/editor/editor_remote_link.h"
#include "modules/editor/editor_tab_controller.h"
#include "modules/editor/widgets/editor_document.h"
#include "modules/editor/widgets/popup_form_find_replace.h"
#include "modules/editor/widgets/popup_menu_button_bookmark.h"
#include "modules/editor/widgets/toolbar_icon_button.h"
#include "translations/app_translations.h"

namespace {
// With no profile at all the page counts as local, so the start screen offers the create, open and
// demo buttons.
bool isRemoteProfile() {
  return GlobalController::hasAppProfile() && GlobalController::appProfile().profileMode == ProfileModes::remote;
}

QColor primaryText() { return AppThemes::getPrimaryTextColor(); }

// A raised button of the theme's primary colour with an icon before its label.
QPushButton* raisedButton(const QString& name, const QString& icon, const QString& label, const QString& tip,
                          QWidget* parent) {
  // The icon is drawn once, in the theme's onPrimary colour at this button's device pixel ratio,
  // so a later theme change does not recolour it by itself; _applyLook and _rebuild redraw the
  // icons they know by name.
  auto* button = new QPushButton(label, parent);
  button->setObjectName(name);
  button->setToolTip(tip);
  button->setCursor(Qt::PointingHandCursor);
  button->setIcon(QIcon(MaterialIcons::pixmap(icon, 18, AppThemes::currentTheme().onPrimary, button->devicePixelRatioF())));
  button->setIconSize(QSize(18, 18));
  return button;
}

// The script tabs: the selected one filled in the primary colour at half opacity, rounded on top.
class ScriptTabBar : public QTabBar {
 public:
  // Tabs keep their natural width and scroll rather than shrink, and Qt never elides them because
  // EditorPage::shownName has already shortened the names set on them.
  explicit ScriptTabBar(QWidget* parent) : QTabBar(parent) {
    setObjectName(QStringLiteral("scriptTabBar"));
    setExpanding(false);
    setUsesScrollButtons(true);
    setDrawBase(false);
    setElideMode(Qt::ElideNone);
    // Reached by F6 (the arrows then switch tabs), never taken by a click.
    setFocusPolicy(Qt::TabFocus);
    restyle();
  }
  // Called from the constructor and again on a palette change, so the colours are read from the
  // current theme each time. The tab height comes from EditorPage::tabBarHeight, which is also the
  // fixed height of the empty strip that replaces the tabs, so the row keeps its height either
  // way.
  void restyle() {
    QColor fill = AppThemes::currentTheme().primary;
    fill.setAlphaF(0.5f);
    // Every tab's title in the full text colour: a faded one would fall below a text's contrast on
    // the page's gradient; the fill tells the selected one.
    const QColor ink = primaryText();
    const QColor muted = ink;
    // The first arg call fills %1 and %2 together, and each single arg after it takes the lowest
    // marker still left: first %3, the height, then %4, the ink used for the selected title and
    // its focus border.
    setStyleSheet(QStringLiteral("QTabBar::tab { background: transparent; color: %1; padding: 0px 16px; height: %3px;"
                                 " border: none; border-top-left-radius: 8px; border-top-right-radius: 8px; font-weight: 600; }"
                                 "QTabBar::tab:selected { background: %2; color: %4; }"
                                 "QTabBar::tab:hover:!selected { background: rgba(127,127,127,40); }"
                                 "QTabBar::tab:selected:focus { border: 2px solid %4; }")
                      .arg(muted.name(QColor::HexArgb), fill.name(QColor::HexArgb))
                      .arg(EditorPage::tabBarHeight)
                      .arg(ink.name(QColor::HexArgb)));
  }
};

// Reports a plain click, for the title that shows where the document lives.
class ClickFilter : public QObject {
 public:
  // Parented to the watched widget, so it is deleted with it. The filter returns false, so the
  // label still receives every event it watches, and a left-button release counts as the click.
  ClickFilter(QWidget* target, std::function<void()> onClick) : QObject(target), _onClick(std::move(onClick)) {
    target->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
      _onClick();
    return false;
  }

 private:
  std::function<void()> _onClick;
};

// A link in the text opens in the desktop's browser on Ctrl+click (a plain click places the caret,
// as in any text). A script comes from anywhere, so only web and mail links are opened.
class LinkOpener : public QObject {
 public:
  // The filter sits on the viewport because a QTextEdit's mouse events are delivered to its
  // viewport, not to the edit itself; the edit owns the opener.
  explicit LinkOpener(QTextEdit* edit) : QObject(edit), _edit(edit) { edit->viewport()->installEventFilter(this); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonRelease) return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton || !(mouse->modifiers() & Qt::ControlModifier)) return false;
    // StrictMode parsing makes a malformed href invalid, and a point with no anchor gives a URL
    // with no scheme; both fail the test below and nothing opens.
    const QUrl url(_edit->anchorAt(mouse->position().toPoint()), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || !(scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto")))
      return false;
    QDesktopServices::openUrl(url);
    return false;  // the text still ends its click as usual
  }

 private:
  QTextEdit* _edit;
};

// The find panel stands 48 below the top of the scripts so that the toolbar stays free: the strip of
// the panel above its card is cut away, so clicks there reach the toolbar under it.
class CutTop : public QObject {
 public:
  // A mask is in widget coordinates and does not follow a resize, so it is set again on every
  // Resize. For example, with a top of 44 on a panel 300 high, only rows 44 to 299 take clicks and
  // are drawn.
  CutTop(QWidget* target, int top) : QObject(target), _top(top) { target->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) {
      auto* w = static_cast<QWidget*>(watched);
      w->setMask(QRegion(w->rect().adjusted(0, _top, 0, 0)));
    }
    return false;
  }

 private:
  int _top;
};

// A 128 px icon in the text colour at three-quarters opacity; with no parent the pixmap is drawn
// at a ratio of 1.0.
QLabel* bigIcon(const QString& name, QWidget* parent) {
  auto* label = new QLabel(parent);
  QColor color = primaryText();
  color.setAlphaF(0.75f);
  label->setPixmap(MaterialIcons::pixmap(name, 128, color, parent ? parent->devicePixelRatioF() : 1.0));
  label->setAlignment(Qt::AlignCenter);
  return label;
}
}  // namespace

// _titleSlot is made with no parent so a frame can take it into its own bar; the destructor
// deletes it only while it is still orphaned. _actions defers its work through _later, and _build
// must finish before the controller connections and the closing _rebuild, which show the body that
// fits the current document.
EditorPage::EditorPage(EditorController* controller, QWidget* parent) : QWidget(parent), _controller(controller) {
  setObjectName(QStringLiteral("EditorPage"));
  _titleSlot = new QWidget;
  _titleSlot->setObjectName(QStringLiteral("editorTitleSlot"));
  auto* slotLayout = new QHBoxLayout(_titleSlot);
  slotLayout->setContentsMargins(0, 0, 0, 0);
  slotLayout->setSpacing(8);
  _actions = new EditorActions(controller, this);
  _actions->later = [this](std::function<void()> run) { _later(std::move(run)); };
  connect(_actions, &EditorActions::findRequested, this, &EditorPage::_openFind);
  connect(_actions, &EditorActions::paneRequested, this, &EditorPage::_cyclePane);
  connect(_actions, &EditorActions::scriptRequested, this, &EditorPage::_stepScript);
  _build();
  if (controller) {
    // Closing a document drops every view; removing a script drops only the view kept under that
    // script's id.
    connect(controller, &EditorController::documentClosing, this, [this] { _dropViews(); });
    connect(controller, &EditorController::scriptRemoving, this, [this](const QString& id) { _dropViews(id); });
    // An empty id list stands for a change of the whole document and rebuilds the page; a list of
    // ids only refreshes the dirty marks.
    connect(controller, &EditorController::updated, this, [this](const QStringList& ids) {
      if (ids.isEmpty()) _rebuild();
      else _refreshDirty();
    });
    if (EditorRemoteLink* link = controller->remoteLink())
      connect(link, &EditorRemoteLink::stateChanged, this, &EditorPage::_rebuild);
  }
  _rebuild();
}

EditorPage::~EditorPage() {
  // The title row lives in the frame's bar unless no frame took it.
  if (_titleSlot && !_titleSlot->parent()) delete _titleSlot;
}

// The frame takes the page as its body and the title slot into its bar, so both end up owned by
// the frame. The actions are handed to the frame after it exists.
QWidget* EditorPage::createFramed(EditorController* controller) {
  auto* page = new EditorPage(controller);
  AppScaffoldOptions options;
  options.titleWidget = page->titleSlot();
  // The row fills the bar and places its own title: centred, or at the start with actions.
  options.titleAlignment = Qt::Alignment();
  options.body = page;
  auto* frame = new AppScaffold(std::move(options));
  page->_actions->addTo(frame);
  return frame;
}

// The result never has more than length characters. For example, a name of 10 with a length of 8
// gives cut 7: seven characters and the ellipsis. When the seventh character is a high surrogate,
// cut drops to 6 so the pair stays whole, and the result is seven characters long.
QString EditorPage::shownName(const QString& name, int length) {
  if (name.size() <= length) return name;
  // Cut between characters, never inside a pair that makes one.
  int cut = length - 1;
  if (cut > 0 && name.at(cut - 1).isHighSurrogate()) --cut;
  return name.left(cut) + QChar(0x2026);
}

// Widgets are created in the order the later steps read them: _buildBars fills _titleSlot,
// _documentBar and _scriptActions, so it runs after they exist. _built is set last, so changeEvent
// ignores palette changes that arrive while the page is still being built.
void EditorPage::_build() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  _bodies = new QStackedWidget(this);
  layout->addWidget(_bodies);

  // The start body is built once, from the profile mode at construction time.
  _startBody = _buildStartBody(isRemoteProfile());
  _bodies->addWidget(_startBody);

  _documentBody = new QWidget(_bodies);
  _documentBody->setObjectName(QStringLiteral("editorDocumentBody"));
  auto* column = new QVBoxLayout(_documentBody);
  column->setContentsMargins(8, 0, 8, 8);
  column->setSpacing(0);
  _documentBar = new QWidget(_documentBody);
  _documentBar->setObjectName(QStringLiteral("editorDocumentBar"));
  auto* barLayout = new QHBoxLayout(_documentBar);
  barLayout->setContentsMargins(0, 8, 0, 16);
  barLayout->setSpacing(8);
  column->addWidget(_documentBar);

  _scriptBar = new QWidget(_documentBody);
  _scriptBar->setObjectName(QStringLiteral("editorScriptBar"));
  auto* scriptRow = new QHBoxLayout(_scriptBar);
  scriptRow->setContentsMargins(0, 0, 0, 0);
  scriptRow->setSpacing(8);
  _tabs = new ScriptTabBar(_scriptBar);
  _tabStrip = new QWidget(_scriptBar);
  _tabStrip->setObjectName(QStringLiteral("editorEmptyTabStrip"));
  // The strip stands in for the tabs when a document has no scripts (see _syncTabs) and has the
  // tabs' height, so the bar below does not move.
  _tabStrip->setFixedHeight(tabBarHeight);
  scriptRow->addWidget(_tabs, 1);
  scriptRow->addWidget(_tabStrip, 1);
  _scriptActions = new QWidget(_scriptBar);
  auto* actionsLayout = new QHBoxLayout(_scriptActions);
  actionsLayout->setContentsMargins(0, 0, 0, 0);
  actionsLayout->setSpacing(4);
  scriptRow->addWidget(_scriptActions);
  column->addWidget(_scriptBar);
  // The bar shows a window of tabs, so a tab index is mapped through _tabOffset: tab 2 with an
  // offset of 5 asks for script 7. Changes the page itself makes during a rebuild are ignored, and
  // so is -1, which the bar reports once it is empty.
  connect(_tabs, &QTabBar::currentChanged, this, [this](int index) {
    if (_rebuilding || !_controller || !_controller->tabController() || index < 0) return;
    _controller->tabController()->animateTo(_tabOffset + index);
  });

  _scriptsArea = new QWidget(_documentBody);
  _scriptsArea->setObjectName(QStringLiteral("editorScriptsArea"));
  auto* area = new QVBoxLayout(_scriptsArea);
  area->setContentsMargins(0, 0, 0, 0);
  _scripts = new QStackedWidget(_scriptsArea);
  _emptyBody = _buildEmptyBody();
  _scripts->addWidget(_emptyBody);
  area->addWidget(_scripts);
  column->addWidget(_scriptsArea, 1);

  // Only the toolbar's find button moves this panel: no grabber.
  _findForm = new PopupFormFindReplace(_controller, [this] { _toggleFindPanel(); });
  SlidePanelOptions find;
  find.anchor = Anchor::right;
  find.alignment = PanelAlignment::start;
  find.margin = QMargins(2, 48, 2, 2);
  find.isOpen = false;
  find.hideGrabber = true;
  find.elevation = 4;
  find.key = QString::fromLatin1(findPanelKey);
  _findPanel = new SlidePanel({_findForm}, find, _scriptsArea);
  // Its shadow keeps a few pixels above the card.
  new CutTop(_findPanel, find.margin.top() - 4);
  // Out of view the form takes no focus: neither Tab nor a page switch may land in it.
  _findForm->setEnabled(false);
  // One handler keeps the form and the text in step with the panel. While it opens, the requested
  // field takes the keyboard, the replace request is used up and the text moves below the panel.
  // While it closes or is out of view, every view's top clearance returns to 0. Fully out of view,
  // the keyboard goes back to the active text.
  connect(_findPanel, &SlidePanel::statusChanged, this, [this](SlidePanelAnimation::Status status) {
    const bool shown = status != SlidePanelAnimation::Status::outOfView;
    _findForm->setEnabled(shown);
    if (status == SlidePanelAnimation::Status::opening) {
      (_findWantsReplace ? _findForm->replaceField() : _findForm->findField())->setFocus(Qt::OtherFocusReason);
      _findWantsReplace = false;
      _keepTextClearOfFindPanel();
    }
    if (status == SlidePanelAnimation::Status::closing || !shown)
      for (const auto& view : std::as_const(_views))
        if (view) view->textEdit()->setTopClearance(0);
    if (!shown)
      if (QTextEdit* edit = textEdit()) edit->setFocus(Qt::OtherFocusReason);
  });
  if (_controller)
    connect(_controller, &EditorController::findStateChanged, this, [this](bool performed, int count) {
      if (performed && count > 0) _keepMatchClearOfFindPanel();
    });

  // spawn starts the controller's coroutine and returns at once; the button does not wait for the
  // properties prompt to finish.
  auto* properties = new SlidePanelButton(tr_(QStringLiteral("editorScriptProperties")), QStringLiteral("list"), [this] {
    if (_controller) spawn(_controller->scriptProperties());
  });
  properties->setObjectName(QStringLiteral("editorScriptProperties"));
  auto* start = new SlidePanelButton(tr_(QStringLiteral("editorStartPrompter")), QStringLiteral("bolt"), [this] {
    if (_controller) _controller->startPrompter(_controller->activeDocument());
  });
  start->setObjectName(QStringLiteral("editorStartPrompter"));
  auto* gap = new QWidget;
  gap->setFixedSize(8, 8);
  SlidePanelOptions scripts;
  scripts.anchor = Anchor::right;
  scripts.alignment = PanelAlignment::end;
  scripts.margin = QMargins(2, 2, 2, 2);
  scripts.elevation = 4;
  GlobalController* global = _controller ? _controller->globalController() : nullptr;
  // The panel opens unless a saved setting says it was closed; with no global controller or no
  // saved value it starts open. Each change is stored and persisted, and the QPointer skips this
  // once the controller is gone.
  scripts.isOpen = !global || global->appSettings.lastEditorScriptSlidePanelOpened.value_or(true);
  scripts.key = QString::fromLatin1(scriptPanelKey);
  QPointer<GlobalController> settings(global);
  scripts.onOpenChanged = [settings](bool open) {
    if (!settings) return;
    settings->appSettings.lastEditorScriptSlidePanelOpened = open;
    spawn(settings->persistAppSettings());
  };
  // Both panels are children of _scriptsArea, so they float over the script views rather than take
  // room in the layout.
  _scriptPanel = new SlidePanel({properties, gap, start}, scripts, _scriptsArea);

  _bodies->addWidget(_documentBody);
  _buildBars();
  _built = true;
}

// Each button's object name is also its translation key. The click handler checks the QPointer
// before it spawns the task, and the task lambdas dereference it, so a controller that has been
// deleted makes the click do nothing.
QWidget* EditorPage::_buildStartBody(bool remote) {
  auto* scroll = new TransparentScrollArea(_bodies);
  scroll->setObjectName(remote ? QStringLiteral("editorRemoteBody") : QStringLiteral("editorStartBody"));
  auto* inner = new QWidget;
  auto* outer = new QVBoxLayout(inner);
  outer->addStretch(1);
  outer->addWidget(bigIcon(remote ? QStringLiteral("description") : QStringLiteral("edit"), inner), 0, Qt::AlignHCenter);
  outer->addSpacing(16);
  auto* buttons = new QWidget(inner);
  auto* column = new QVBoxLayout(buttons);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  QPointer<EditorController> c(_controller);
  // The helper captures locals by reference and is used only inside this call; the click handler
  // copies run and c.
  auto add = [&](const QString& key, const QString& icon, std::function<QCoro::Task<>()> run) {
    QPushButton* b = raisedButton(key, icon, tr_(key), QString(), buttons);
    connect(b, &QPushButton::clicked, this, [run, c] {
      if (c) spawn(run());
    });
    column->addWidget(b);
    return b;
  };
  if (remote) {
    add(QStringLiteral("documentSendLocalDocumentToHost"), QStringLiteral("send"), [c] { return c->openDocument(); });
    add(QStringLiteral("documentStartPrompterOnHost"), QStringLiteral("bolt"), [c] { return c->startPrompterOnHost(); });
  } else {
    add(QStringLiteral("editorCreate"), QStringLiteral("add"), [c] { return c->newDocument(); });
    add(QStringLiteral("editorOpen"), QStringLiteral("folder_open"), [c] { return c->openDocument(); });
    // The icon shown here assumes no host connection; _rebuild swaps it to match the remote link's
    // state.
    add(QStringLiteral("editorOpenHost"), QStringLiteral("file_download_off"), [c] { return c->openHostDocument(); });
    add(QStringLiteral("editorLoadDemo"), QStringLiteral("auto_fix_high"), [c] { return c->loadDemoDocument(); });
  }
  outer->addWidget(buttons, 0, Qt::AlignHCenter);
  outer->addStretch(1);
  scroll->setWidget(inner);
  return scroll;
}

QWidget* EditorPage::_buildEmptyBody() {
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("editorEmptyBody"));
  auto* column = new QVBoxLayout(body);
  column->addStretch(1);
  column->addWidget(bigIcon(QStringLiteral("edit"), body), 0, Qt::AlignHCenter);
  auto* text = new QLabel(tr_(QStringLiteral("editorDoesNotHaveScriptsText")), body);
  text->setObjectName(QStringLiteral("editorDoesNotHaveScriptsText"));
  text->setAlignment(Qt::AlignCenter);
  text->setWordWrap(true);
  QPalette p = text->palette();
  p.setColor(QPalette::WindowText, primaryText());
  text->setPalette(p);
  column->addWidget(text);
  column->addStretch(1);
  return body;
}

// Three cases feed the tooltip template: a remote path gets the remote prefix, a document that was
// never saved gets the unsaved placeholder, and any other document shows its friendly local path
// or URI.
QString EditorPage::_locationText() const {
  if (!_controller) return {};
  QString where;
  if (_controller->remotePath()) {
    where = tr_(QStringLiteral("editorFileLocationPrefixFromRemote")) + QLatin1Char(' ') +
            FileHelper::getFriendlyFullPathOrUri(*_controller->remotePath());
  } else if (!_controller->documentPath()) {
    where = tr_(QStringLiteral("placeholderUnsavedDocument"));
  } else {
    where = FileHelper::getFriendlyFullPathOrUri(*_controller->documentPath());
  }
  return tr_(QStringLiteral("editorFileLocationTooltip"), {where});
}

// Only the file-name part of the path is shown; an unsaved document, or a missing controller,
// shows the unsaved placeholder.
QString EditorPage::_titleText() const {
  if (!_controller || !_controller->documentPath()) return tr_(QStringLiteral("placeholderUnsavedDocument"));
  return FileHelper::getFilePathAndName(*_controller->documentPath()).second;
}

// Built twice, for the narrow title slot and for the wide document bar. Each call appends its
// title to _titles and its mark to _dirtyMarks, so a refresh updates both rows. The remote
// indicator goes only in the narrow row, and only when AppScaffold returns one.
QWidget* EditorPage::_buildTitleRow(bool narrow, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("editorTitleRow"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (narrow)
    if (QWidget* indicator = AppScaffold::remoteIndicator(20, row)) {
      layout->addWidget(indicator);
      layout->addSpacing(8);
    }
  auto* title = new AppElidedLabel(QString(), row);
  title->setObjectName(QStringLiteral("editorDocumentTitle"));
  QFont f = title->font();
  f.setPixelSize(14);
  title->setFont(f);
  title->setCursor(Qt::PointingHandCursor);
  // Read when clicked: the document may have been saved elsewhere since the row was made.
  new ClickFilter(title, [this] { MiscHelper::showSnackbar(_locationText(), MiscHelperSnackbarTypes::info); });
  layout->addWidget(title);
  _titles << title;
  auto* dirty = new QLabel(row);
  dirty->setObjectName(QStringLiteral("editorDocumentDirty"));
  dirty->setFixedSize(24, 24);
  dirty->setAlignment(Qt::AlignCenter);
  layout->addWidget(dirty);
  layout->addStretch(1);
  _dirtyMarks << dirty;
  return row;
}

// Both menus hold the same QAction objects from _actions, so enabled state and shortcuts agree.
// Document properties appear only in the narrow menu, because the wide bar has a button for them.
// Before each showing, the developer entries are brought in line and the icons redrawn, which
// picks up the current host connection.
QMenu* EditorPage::_buildDocumentMenu(bool narrow) {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("editorDocumentMenu"));
  auto add = [&](const char* key) { menu->addAction(_actions->action(QString::fromLatin1(key))); };
  add(EditorActions::create);
  add(EditorActions::open);
  add(EditorActions::openHost);
  menu->addSeparator();
  add(EditorActions::saveAs);
  add(EditorActions::exportTxt);
  add(EditorActions::exportRtf);
  add(EditorActions::exportWord);
  menu->addSeparator();
  add(EditorActions::loadDemo);
  if (narrow) {
    menu->addSeparator();
    add(EditorActions::documentProperties);
  }
  connect(menu, &QMenu::aboutToShow, this, [this, menu] {
    _syncDeveloperEntries(menu);
    _applyLook();
  });
  return menu;
}

// Narrow gives 36 px icon buttons for the title slot and wide gives raised buttons with labels.
// Either way each button looks up its action by key when clicked and triggers it, so both variants
// run the same QAction code.
QWidget* EditorPage::_buildActions(bool narrow, QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setObjectName(QStringLiteral("editorActions"));
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(narrow ? 0 : 8);
  auto trigger = [this](QAbstractButton* button, const char* key) {
    connect(button, &QAbstractButton::clicked, this, [this, key] { _actions->action(QString::fromLatin1(key))->trigger(); });
  };
  QMenu* menu = _buildDocumentMenu(narrow);
  (narrow ? _narrowMenu : _wideMenu) = menu;
  if (narrow) {
    auto icon = [&](const QString& name, const QString& glyph) {
      auto* b = new ToolbarIconButton(glyph, 22, QString(), box);
      b->setObjectName(name);
      b->setFixedSize(36, 36);
      layout->addWidget(b);
      return b;
    };
    trigger(icon(QStringLiteral("editorClose"), QStringLiteral("close")), EditorActions::close);
    trigger(icon(QStringLiteral("editorSave"), QStringLiteral("check")), EditorActions::save);
    ToolbarIconButton* more = icon(QStringLiteral("editorMenu"), QStringLiteral("more_vert"));
    more->setMenu(menu);
    more->setPopupMode(QToolButton::InstantPopup);
    more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    return box;
  }
  auto* properties = new QPushButton(box);
  properties->setObjectName(QStringLiteral("editorDocumentProperties"));
  properties->setIconSize(QSize(18, 18));
  properties->setStyleSheet(QStringLiteral("QPushButton { min-width: 0px; padding-left: 10px; padding-right: 10px; }"));
  properties->setCursor(Qt::PointingHandCursor);
  connect(properties, &QPushButton::clicked, this, [this] { if (_controller) spawn(_controller->documentProperties()); });
  layout->addWidget(properties);
  QPushButton* close = raisedButton(QStringLiteral("editorClose"), QStringLiteral("close"), QString(), QString(), box);
  trigger(close, EditorActions::close);
  layout->addWidget(close);
  QPushButton* save = raisedButton(QStringLiteral("editorSave"), QStringLiteral("check"), QString(), QString(), box);
  trigger(save, EditorActions::save);
  layout->addWidget(save);
  // A click on the bar leaves the keyboard where it was; after Save it is in the text.
  for (QPushButton* b : {properties, close, save}) b->setFocusPolicy(Qt::TabFocus);
  // Qt calls slots in the order they were connected, so this runs after the save action has been
  // triggered. The text takes the keyboard back only when Save did not have it (a mouse click, not
  // Tab) and no prompt is open.
  connect(save, &QPushButton::clicked, this, [this, save] {
    QTextEdit* edit = textEdit();
    if (edit && !save->hasFocus() && Prompts::instance().openCount() == 0) edit->setFocus(Qt::OtherFocusReason);
  });
  // The menu tab: a small raised tab in the primary colour.
  auto* more = new QToolButton(box);
  more->setObjectName(QStringLiteral("editorMenu"));
  more->setIconSize(QSize(20, 20));
  more->setMenu(menu);
  more->setPopupMode(QToolButton::InstantPopup);
  more->setCursor(Qt::PointingHandCursor);
  layout->addWidget(more);
  return box;
}

// The narrow variant is a menu whose entries run their actions through _later, with texts and
// visibility set in _refreshBars from their object names. The wide variant is three outlined
// buttons that trigger their actions at once.
QWidget* EditorPage::_buildScriptActions(bool narrow, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  if (narrow) {
    auto* more = new ToolbarIconButton(QStringLiteral("more_horiz"), 22, QString(), box);
    more->setObjectName(QStringLiteral("editorScriptMenu"));
    more->setFixedSize(36, 36);
    auto* menu = new QMenu(more);
    // The menu's entries start once it has closed, as the document menu's do.
    for (const char* key : {EditorActions::addScript, EditorActions::renameScript, EditorActions::removeScript}) {
      QAction* a = menu->addAction(QString());
      a->setObjectName(QString::fromLatin1(key));
      connect(a, &QAction::triggered, this, [this, key] {
        _later([this, key] { _actions->action(QString::fromLatin1(key))->trigger(); });
      });
    }
    more->setMenu(menu);
    more->setPopupMode(QToolButton::InstantPopup);
    more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    layout->addWidget(more);
    return box;
  }
  const QList<std::pair<const char*, QString>> buttons{{EditorActions::addScript, QStringLiteral("add")},
                                                       {EditorActions::renameScript, QStringLiteral("edit")},
                                                       {EditorActions::removeScript, QStringLiteral("delete")}};
  for (const auto& [key, icon] : buttons) {
    auto* b = new ToolbarIconButton(icon, 20, QString(), box);
    b->setObjectName(QString::fromLatin1(key));
    b->setFixedSize(34, 34);
    b->setOutlined(true);
    connect(b, &QToolButton::clicked, this, [this, key = key] { _actions->action(QString::fromLatin1(key))->trigger(); });
    layout->addWidget(b);
  }
  return box;
}

// Only creates and places the widgets. Which title, row and action set are visible depends on the
// width and the document, and _refreshBars decides it.
void EditorPage::_buildBars() {
  auto* slot = static_cast<QHBoxLayout*>(_titleSlot->layout());
  _centredTitle = new QWidget(_titleSlot);
  auto* centred = new QHBoxLayout(_centredTitle);
  centred->setContentsMargins(0, 0, 0, 0);
  centred->addStretch(1);
  centred->addWidget(AppScaffold::defaultTitle(tr_(isRemoteProfile() ? QStringLiteral("document") : QStringLiteral("editor")),
                                               _centredTitle));
  centred->addStretch(1);
  slot->addWidget(_centredTitle, 1);
  _narrowRow = _buildTitleRow(true, _titleSlot);
  slot->addWidget(_narrowRow, 1);
  _narrowActions = _buildActions(true, _titleSlot);
  slot->addWidget(_narrowActions);

  auto* bar = static_cast<QHBoxLayout*>(_documentBar->layout());
  _wideRow = _buildTitleRow(false, _documentBar);
  bar->addWidget(_wideRow, 1);
  _wideActions = _buildActions(false, _documentBar);
  bar->addWidget(_wideActions);

  _wideScriptActions = _buildScriptActions(false, _scriptActions);
  _narrowScriptActions = _buildScriptActions(true, _scriptActions);
  _scriptActions->layout()->addWidget(_wideScriptActions);
  _scriptActions->layout()->addWidget(_narrowScriptActions);
  _makeDeveloperEntries();
  _applyLook();
}

// Visibility follows from three inputs. With a local document on a wide page, the centred title
// and the document bar show. When narrow, the title slot shows the narrow row and actions instead.
// Without a document, or on a remote profile, only the centred title is left. Texts, tooltips and
// the dirty marks are refreshed afterwards for both variants.
void EditorPage::_refreshBars() {
  if (!_titleSlot) return;  // the frame is going
  const UniversalDocument* document = _controller ? _controller->activeDocument() : nullptr;
  const bool remote = isRemoteProfile();
  const bool shown = document && !remote;
  _centredTitle->setVisible(!shown || _wide);
  _narrowRow->setVisible(shown && !_wide);
  _narrowActions->setVisible(shown && !_wide);
  _documentBar->setVisible(shown && _wide);
  _scriptActions->setVisible(bool(document));
  _wideScriptActions->setVisible(_wide);
  _narrowScriptActions->setVisible(!_wide);
  // Locates the visible variant's menu and menu button so that action() and menuButton() report
  // what the user can reach.
  _menu = _wide ? _wideMenu : _narrowMenu;
  _menuButton = (_wide ? _wideActions : _narrowActions)->findChild<QToolButton*>(QStringLiteral("editorMenu"));
  _actions->refresh();
  _actions->retranslate();
  const QString title = _titleText();
  const QString location = _locationText();
  for (AppElidedLabel* label : std::as_const(_titles)) {
    label->setText(title);
    // A path a peer sent may hold anything: shown as the text it is, never as markup.
    label->setToolTip(QStringLiteral("<p style='white-space:pre'>") + location.toHtmlEscaped() + QStringLiteral("</p>"));
  }
  // Buttons show their action's state; rename and remove are there only while a script is active.
  const bool active = document && document->activeScriptIndex.has_value();
  for (QWidget* box : {_wideScriptActions, _narrowScriptActions}) {
    for (const char* key : {EditorActions::renameScript, EditorActions::removeScript})
      if (auto* b = box->findChild<QWidget*>(QString::fromLatin1(key))) b->setVisible(active);
  }
  if (QToolButton* more = _narrowScriptActions->findChild<QToolButton*>(QStringLiteral("editorScriptMenu")))
    for (QAction* a : more->menu()->actions()) {
      a->setText(tr_(a->objectName()));
      a->setVisible(a->objectName() == QLatin1String(EditorActions::addScript) || active);
    }
  // Applied to every child of that name under root, so both variants get the same text with the
  // action's shortcut added.
  auto tip = [this](QWidget* root, const QString& name, const char* key, const QString& text) {
    for (QWidget* w : root->findChildren<QWidget*>(name))
      w->setToolTip(EditorActions::withShortcut(text, _actions->action(QString::fromLatin1(key))));
  };
  for (QWidget* root : {_wideActions, _narrowActions}) {
    tip(root, QStringLiteral("editorClose"), EditorActions::close, tr_(QStringLiteral("editorCloseTooltip")));
    tip(root, QStringLiteral("editorSave"), EditorActions::save, tr_(QStringLiteral("editorSaveTooltip")));
    if (auto* more = root->findChild<QWidget*>(QStringLiteral("editorMenu"))) {
      more->setToolTip(tr_(QStringLiteral("labelShowMenu")));
      more->setAccessibleName(tr_(QStringLiteral("labelShowMenu")));
    }
  }
  if (auto* more = _narrowScriptActions->findChild<QWidget*>(QStringLiteral("editorScriptMenu")))
    more->setAccessibleName(tr_(QStringLiteral("labelShowMenu")));
  // Only the wide buttons get tooltips; in the narrow variant the same texts are the menu entries'
  // labels.
  for (QWidget* root : {_wideScriptActions})
    for (const char* key : {EditorActions::addScript, EditorActions::renameScript, EditorActions::removeScript})
      tip(root, QString::fromLatin1(key), key, tr_(QString::fromLatin1(key)));
  if (auto* b = _wideActions->findChild<QPushButton*>(QStringLiteral("editorDocumentProperties"))) {
    b->setToolTip(tr_(QStringLiteral("editorDocumentPropertiesTooltip")));
    b->setAccessibleName(b->toolTip());  // it shows only an icon
  }
  if (auto* b = _wideActions->findChild<QPushButton*>(QStringLiteral("editorClose"))) b->setText(tr_(QStringLiteral("editorClose")));
  if (auto* b = _wideActions->findChild<QPushButton*>(QStringLiteral("editorSave"))) b->setText(tr_(QStringLiteral("editorSave")));
  _refreshDirty();
}

// Redraws every icon at the page's current device pixel ratio and theme colours. It runs after the
// bars are built, before either menu is shown, and after a palette change.
void EditorPage::_applyLook() {
  const AppThemeData& theme = AppThemes::currentTheme();
  const qreal ratio = devicePixelRatioF();
  const QColor ink = primaryText();
  auto onPrimary = [&](const QString& icon, int size) { return QIcon(MaterialIcons::pixmap(icon, size, theme.onPrimary, ratio)); };
  if (auto* b = _wideActions->findChild<QPushButton*>(QStringLiteral("editorDocumentProperties")))
    b->setIcon(onPrimary(QStringLiteral("list"), 18));
  if (auto* b = _wideActions->findChild<QPushButton*>(QStringLiteral("editorClose"))) b->setIcon(onPrimary(QStringLiteral("close"), 18));
  if (auto* b = _wideActions->findChild<QPushButton*>(QStringLiteral("editorSave"))) b->setIcon(onPrimary(QStringLiteral("check"), 18));
  if (auto* more = _wideActions->findChild<QToolButton*>(QStringLiteral("editorMenu"))) {
    more->setIcon(onPrimary(QStringLiteral("more_horiz"), 20));
    more->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 4px; padding: 6px 8px; }"
                                       "QToolButton:hover { background: %2; }"
                                       "QToolButton::menu-indicator { image: none; width: 0px; }")
                            .arg(theme.primary.name(), theme.primarySwatch.shade(700).name()));
  }
  for (QWidget* root : {_narrowActions, _wideScriptActions, _narrowScriptActions})
    for (ToolbarIconButton* b : root->findChildren<ToolbarIconButton*>()) b->setIconColor(ink);
  for (QLabel* dirty : _titleSlot->findChildren<QLabel*>(QStringLiteral("editorDocumentDirty")) +
                           _documentBar->findChildren<QLabel*>(QStringLiteral("editorDocumentDirty")))
    dirty->setPixmap(MaterialIcons::pixmap(QStringLiteral("edit_note"), 16, ink, ratio));
  for (AppElidedLabel* label : std::as_const(_titles)) label->setColor(ink);
  // The menus' icons, in the colour that reads on a menu.
  const QColor menuInk = AppThemes::getInvertPrimaryTextColor();
  // The open-host entry shows whether the remote link is connected at the moment this runs.
  const bool connected = _controller && _controller->remoteLink() && _controller->remoteLink()->isConnected();
  const QList<std::pair<const char*, QString>> icons{
      {EditorActions::create, QStringLiteral("add")},
      {EditorActions::open, QStringLiteral("folder_open")},
      {EditorActions::openHost, connected ? QStringLiteral("file_download") : QStringLiteral("file_download_off")},
      {EditorActions::saveAs, QStringLiteral("save_as")},
      {EditorActions::exportTxt, QStringLiteral("save")},
      {EditorActions::exportRtf, QStringLiteral("save")},
      {EditorActions::exportWord, QStringLiteral("save")},
      {EditorActions::loadDemo, QStringLiteral("auto_fix_high")},
      {EditorActions::documentProperties, QStringLiteral("list")}};
  for (const auto& [key, icon] : icons)
    _actions->action(QString::fromLatin1(key))->setIcon(QIcon(MaterialIcons::pixmap(icon, 20, menuInk, ratio)));
  const QIcon debug(MaterialIcons::pixmap(QStringLiteral("bug_report"), 20, menuInk, ratio));
  for (QAction* a : std::as_const(_developerActions))
    if (!a->isSeparator()) a->setIcon(debug);
  for (QMenu* menu : {_wideMenu, _narrowMenu})
    menu->setStyleSheet(QStringLiteral("QMenu::item { padding: 14px 32px 14px 12px; } QMenu::icon { padding-left: 12px; }"));
}

// The timer has the page as its context, so a deferred operation is dropped if the page is
// destroyed during the 100 ms.
void EditorPage::_later(std::function<void()> operation) {
  QTimer::singleShot(100, this, [operation = std::move(operation)] { operation(); });
}

void EditorPage::_toggleFindPanel() {
  if (_findPanel) _findPanel->togglePanelVisible();
}

// Does nothing while the panel is hidden or closing, so a clearance cleared by the status handler
// is not set again.
void EditorPage::_keepTextClearOfFindPanel() {
  if (!_findPanel || _findPanel->status() == SlidePanelAnimation::Status::outOfView ||
      _findPanel->status() == SlidePanelAnimation::Status::closing)
    return;
  // The text starts below the open panel, so that it covers none of the first lines; the panel
  // slides across, and only its height counts.
  constexpr int gap = 8;
  const SlidePanelCard* card = _findPanel->card();
  const int panelBottom = card->mapToGlobal(card->plateRect().bottomLeft().toPoint()).y();
  for (const auto& view : std::as_const(_views)) {
    if (!view) continue;
    ScriptTextEdit* edit = view->textEdit();
    // Example: the card's bottom is at global y 300 and a text's frame top at y 200, which gives
    // 300 + 1 + 8 - 200 = 109 px of clearance above its first line.
    const int below = panelBottom + 1 + gap - edit->mapToGlobal(QPoint(0, edit->frameWidth())).y();
    edit->setTopClearance(below);
  }
}

// Only runs when the selected match's rectangle, mapped into the viewport, overlaps the panel.
void EditorPage::_keepMatchClearOfFindPanel() {
  EditorDocument* view = activeDocumentView();
  if (!view || !_findPanel || _findPanel->status() == SlidePanelAnimation::Status::outOfView) return;
  ScriptTextEdit* edit = view->textEdit();
  const QTextCursor match = edit->textCursor();
  if (!match.hasSelection()) return;
  QTextCursor first(match), last(match);
  first.setPosition(match.selectionStart());
  last.setPosition(match.selectionEnd());
  const QRect shown = edit->cursorRect(first).united(edit->cursorRect(last));
  QWidget* viewport = edit->viewport();
  const QRect panel(viewport->mapFromGlobal(_findPanel->mapToGlobal(QPoint(0, 0))), _findPanel->size());
  if (!shown.intersects(panel)) return;
  // Down below the panel: the text scrolls back as far as it can, and a match on the first lines
  // gets room above the text for the rest.
  constexpr int gap = 8;
  // Example: the panel's bottom is at 120 and the match's top at 60, so 69 px are needed. With the
  // bar only 40 above its minimum, the text scrolls back 40 and the remaining 29 are added to the
  // top clearance.
  const int needed = panel.bottom() + 1 + gap - shown.top();
  QScrollBar* bar = edit->verticalScrollBar();
  const int scrolled = std::min(needed, bar->value() - bar->minimum());
  bar->setValue(bar->value() - scrolled);
  if (needed > scrolled) edit->setTopClearance(edit->topClearance() + needed - scrolled);
}

// The frame's width decides when the page sits in a scaffold, because the title slot lives in the
// frame's bar. A width equal to wideWidth counts as narrow, and the bars are rebuilt only when the
// mode flips.
void EditorPage::_applyWidth() {
  const AppScaffold* frame = AppScaffold::of(this);
  const int width = frame ? frame->width() : this->width();
  const bool wide = width > wideWidth;
  if (wide == _wide) return;
  _wide = wide;
  _refreshBars();
}

// A resize moves both the card and the texts, so the clearance is worked out again from their new
// positions.
void EditorPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _applyWidth();
  _keepTextClearOfFindPanel();
}

void EditorPage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A theme change: every colour and icon is drawn again.
  if (event->type() == QEvent::PaletteChange && _built && !_rebuilding) {
    static_cast<ScriptTabBar*>(_tabs)->restyle();
    QTimer::singleShot(0, this, [this] {
      _applyLook();
      _rebuild();
    });
  }
}

void EditorPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The text takes the keyboard when asked (a click, Tab, F6), not because the page came back. The
  // screen does: its keys work only where the keyboard is on it, so a screen that comes into view
  // while the keyboard is on another one, or nowhere, takes it (never from an open prompt).
  if (!event->spontaneous() && Prompts::instance().openCount() == 0) {
    QWidget* screen = _actions->screen();
    QWidget* focus = QApplication::focusWidget();
    if (!focus || (focus->window() == window() && focus != screen && !screen->isAncestorOf(focus)))
      setFocus(Qt::OtherFocusReason);
  }
  _applyWidth();
}

// The guard drops nested calls, for example from signals sent while tabs and views are updated.
// The flag is cleared before the dirty marks are refreshed and the focus is moved, so later
// signals are handled normally again.
void EditorPage::_rebuild() {
  if (_rebuilding) return;
  _rebuilding = true;
  UniversalDocument* document = _controller ? _controller->activeDocument() : nullptr;
  const bool remote = isRemoteProfile();
  // The keyboard on the body that goes (the start screen's button that opened a document, the
  // document bar's Close) would be left nowhere, where not even F6 reaches the screen: it moves to
  // the screen itself (the text is one F6 away, as after coming back) or to the first start button.
  QWidget* focus = QApplication::focusWidget();
  QWidget* shown = document && !remote ? _documentBody : _startBody;
  // Worked out before the switch: afterwards the old body is no longer current, and whether it
  // held the focus could not be told.
  const bool focusLeaves = focus && _bodies->currentWidget() != shown && _bodies->currentWidget()->isAncestorOf(focus);
  _bodies->setCurrentWidget(shown);
  if (!remote)
    if (auto* host = _startBody->findChild<QPushButton*>(QStringLiteral("editorOpenHost"))) {
      const bool connected = _controller && _controller->remoteLink() && _controller->remoteLink()->isConnected();
      host->setIcon(QIcon(MaterialIcons::pixmap(connected ? QStringLiteral("file_download") : QStringLiteral("file_download_off"),
                                                18, AppThemes::currentTheme().onPrimary, devicePixelRatioF())));
    }
  _refreshBars();
  if (document && !remote) {
    _syncTabs();
    for (const auto& view : std::as_const(_views))
      if (view) view->restyle();
    _followScriptBackground();
  }
  _actions->setView(activeDocumentView());
  _rebuilding = false;
  _refreshDirty();
  if (focusLeaves && Prompts::instance().openCount() == 0) {
    // findChild searches recursively, so the start body yields its first push button in child
    // order.
    QWidget* first = shown == _documentBody ? static_cast<QWidget*>(this) : _startBody->findChild<QPushButton*>();
    if (first) first->setFocus(Qt::OtherFocusReason);
  }
}

// Reconciles the views with the document's scripts. A different tab controller has the old one's
// connections dropped before new ones are made, so signals never arrive twice.
void EditorPage::_syncTabs() {
  UniversalDocument* document = _controller->activeDocument();
  ScriptTabController* tabs = _controller->tabController();
  if (_connectedTabs != tabs) {
    if (_connectedTabs) disconnect(_connectedTabs, nullptr, this, nullptr);
    _connectedTabs = tabs;
    if (tabs) {
      connect(tabs, &ScriptTabController::indexChanged, this, [this](int index) { _showTab(index); });
      connect(tabs, &ScriptTabController::animationChanged, this, &EditorPage::_slide);
    }
  }
  const bool empty = document->scripts.empty();
  _tabs->setVisible(!empty);
  _tabStrip->setVisible(empty);
  // Every view knows its script's place again, and registers its editor under it. Most views'
  // scripts are where they were: the places of all scripts are looked up only when one moved.
  const auto at = [document](const QString& id, int index) {
    return index >= 0 && index < int(document->scripts.size()) && document->scripts[size_t(index)]->id == id;
  };
  bool moved = false;
  // The scan stops at the first view that is null or no longer matches its script at its stored
  // index; only then is the id-to-index table built.
  for (auto it = _views.cbegin(); it != _views.cend() && !moved; ++it) moved = !it.value() || !at(it.key(), it.value()->scriptIndex());
  QHash<QString, int> indexes;
  if (moved) {
    indexes.reserve(qsizetype(document->scripts.size()));
    for (size_t i = 0; i < document->scripts.size(); ++i) indexes.insert(document->scripts[i]->id, int(i));
  }
  for (auto it = _views.begin(); it != _views.end();) {
    // A view stays while its script is at the same index or, when something moved, still appears
    // in the document under its id. Any other view belongs to a removed script and is deleted.
    const bool stays = it.value() && (at(it.key(), it.value()->scriptIndex()) || indexes.contains(it.key()));
    if (!stays) {
      if (it.value()) delete it.value().data();
      it = _views.erase(it);
      continue;
    }
    it.value()->setScriptIndex(at(it.key(), it.value()->scriptIndex()) ? it.value()->scriptIndex() : indexes.value(it.key()));
    ++it;
  }
  // The tabs are removed with signals blocked so no currentChanged reaches the tab controller, and
  // the window offset starts again at 0.
  if (empty) {
    const QSignalBlocker block(_tabs);
    while (_tabs->count() > 0) _tabs->removeTab(_tabs->count() - 1);
    _tabOffset = 0;
    _scripts->setCurrentWidget(_emptyBody);
    return;
  }
  _showTab(tabs ? tabs->index() : 0);
}

// Example with 10 tabs shown of 30 scripts and offset 0: index 9 is on the last tab while more
// scripts follow, so the offset becomes 9 - 5 = 4, clamped to the range 0 to 20, and the bar shows
// scripts 4 to 13 with index 9 in the middle.
void EditorPage::_placeTabs(int index) {
  // The tabs are the same widgets from one update to the next: only their number and the names
  // that changed are touched. A document of more scripts than a bar can show gets a window of
  // tabs around the current script, which moves along when the current script nears its edge.
  const UniversalDocument* document = _controller->activeDocument();
  const int total = int(document->scripts.size());
  const int shown = std::min(total, int(maxShownTabs));
  int offset = _tabOffset;
  const bool inside = index >= offset && index < offset + shown;
  const bool atEdge = (index == offset && offset > 0) || (index == offset + shown - 1 && offset + shown < total);
  if (!inside || atEdge) offset = index - shown / 2;
  _tabOffset = offset = std::clamp(offset, 0, total - shown);
  const QSignalBlocker block(_tabs);
  // Counts the tabs to add or remove plus the labels that differ, and stops at 2, since only more
  // than one change matters.
  int changed = std::abs(_tabs->count() - shown);
  for (int i = 0; i < shown && changed < 2; ++i)
    if (i >= _tabs->count() || _tabs->tabText(i) != shownName(document->scripts[size_t(offset + i)]->name)) ++changed;
  // A bar on screen lays all its tabs out again for every tab changed; out of view it waits.
  const bool batch = changed > 1 && _tabs->isVisible() && !_tabs->hasFocus();
  if (batch) _tabs->hide();
  while (_tabs->count() > shown) _tabs->removeTab(_tabs->count() - 1);
  while (_tabs->count() < shown) _tabs->addTab(QString());
  for (int i = 0; i < shown; ++i) {
    const QString& name = document->scripts[size_t(offset + i)]->name;
    const QString label = shownName(name);
    if (_tabs->tabText(i) == label) continue;
    _tabs->setTabText(i, label);
    // A tooltip is set only when the label was shortened; it shows the name cut at 400 characters
    // instead.
    _tabs->setTabToolTip(i, label == name ? QString() : shownName(name, 400));
  }
  // The current tab is the script's position inside the window, not its index in the document.
  if (_tabs->currentIndex() != index - offset) _tabs->setCurrentIndex(index - offset);
  if (batch) _tabs->show();
}

// Only the script-actions panel follows the script's background; the find panel keeps its own
// colours.
void EditorPage::_followScriptBackground() {
  // The panels stand on the script's own background: their card takes its brightness, not the theme's.
  EditorDocument* view = activeDocumentView();
  if (!view) return;
  // Its parts are polished by the style sheet with palettes of their own: each one is told.
  QList<QWidget*> parts = _scriptPanel->findChildren<QWidget*>();
  parts.prepend(_scriptPanel);
  for (QWidget* part : parts) {
    QPalette p = part->palette();
    p.setColor(QPalette::Window, view->background());
    part->setPalette(p);
  }
}

// An index outside the document's scripts is ignored. Views are keyed by script id, so a script
// that moves keeps its view.
void EditorPage::_showTab(int index) {
  UniversalDocument* document = _controller ? _controller->activeDocument() : nullptr;
  if (!document || index < 0 || index >= int(document->scripts.size())) return;
  _placeTabs(index);
  const std::shared_ptr<UniversalScript>& script = document->scripts[size_t(index)];
  QPointer<EditorDocument> view = _views.value(script->id);
  if (!view) {
    // Made when its tab is first shown; from then on it keeps cursor, scroll and undo.
    view = new EditorDocument(index, _controller, script, _scripts);
    view->onToggleFind = [this] { _toggleFindPanel(); };
    // The toolbar tells the keys of its buttons.
    for (const auto& [name, key] : {std::pair{"bold", EditorActions::bold}, std::pair{"italic", EditorActions::italic},
                                    std::pair{"underline", EditorActions::underline}, std::pair{"findReplace", EditorActions::find}}) {
      // Each toolbar button keeps its own tooltip when it has one and otherwise uses the action's
      // text, with the action's shortcut appended.
      if (ToolbarIconButton* b = view->toolbarButton(QString::fromLatin1(name))) {
        QAction* a = _actions->action(QString::fromLatin1(key));
        const QString text = b->toolTip().isEmpty() ? a->text() : b->toolTip();
        b->setToolTip(EditorActions::withShortcut(text, a));
      }
    }
    _fitView(view);
    // Once it is placed, below an open find panel.
    QTimer::singleShot(0, this, [this] { _keepTextClearOfFindPanel(); });
    _scripts->addWidget(view);
    _views.insert(script->id, view);
  }
  // A screen reader names the text by its script, as its tab does.
  view->textEdit()->setAccessibleName(script->name);
  QWidget* before = _scripts->currentWidget();
  // A view left part-way through a slide is put back at the origin before it is hidden.
  if (before && before != view) before->move(0, 0);
  // The keyboard stays in the text when it was there: the next script's text takes it over.
  const bool textHadFocus = before && before != view && before->isAncestorOf(QApplication::focusWidget());
  _scripts->setCurrentWidget(view);
  _actions->setView(view);
  _followScriptBackground();
  if (textHadFocus) view->textEdit()->setFocus(Qt::OtherFocusReason);
}

void EditorPage::_fitView(EditorDocument* view) {
  // The text keeps the inner margin the page's other text has (the tabs' labels), on the view:
  // the document's own margin is part of its undo history.
  ScriptTextEdit* edit = view->textEdit();
  // The side margin is set on the edit widget, not in the document, so it adds nothing to undo.
  edit->setSideMargin(textMargin);
  // A toolbar click hands the keyboard back to the text, caret and selection as they were, also
  // when the find panel had it; a button the keyboard reached keeps it.
  for (QAbstractButton* button : view->toolbar()->findChildren<QAbstractButton*>()) {
    // The find button and the bookmark button are left out of the focus hand-back: both open
    // something that should take the keyboard.
    if (button->objectName() == QLatin1String("findReplace") || button == view->bookmarkButton())
      continue;
    connect(button, &QAbstractButton::clicked, edit, [button, edit] {
      if (!button->hasFocus() && Prompts::instance().openCount() == 0) edit->setFocus(Qt::OtherFocusReason);
    });
  }
  new LinkOpener(edit);
}

// value runs from the previous index towards the new one. Example: from 2 to 5 at value 3.5 gives
// left = (5 - 3.5) / 3 = 0.5, so the view sits half a page to the right and reaches 0 when value
// reaches 5.
void EditorPage::_slide(double value) {
  // The new script comes in from the side of the tab it follows, over the width of one page
  // however many tabs the change jumps.
  ScriptTabController* tabs = _controller ? _controller->tabController() : nullptr;
  QWidget* view = _scripts->currentWidget();
  if (!tabs || !view || view == _emptyBody) return;
  const int from = tabs->previousIndex(), to = tabs->index();
  const double left = from == to ? 0.0 : std::clamp((to - value) / double(to - from), 0.0, 1.0);
  const int direction = to > from ? 1 : -1;
  view->move(int(std::lround(direction * left * _scripts->width())), 0);
}

// Wraps around both ends: index 0 with a step of -1 among 4 scripts gives ((-1 % 4) + 4) % 4 = 3.
// A document with fewer than two scripts has nowhere to step.
void EditorPage::_stepScript(int step) {
  const UniversalDocument* document = _controller ? _controller->activeDocument() : nullptr;
  ScriptTabController* tabs = _controller ? _controller->tabController() : nullptr;
  if (!document || !tabs || tabs->length() < 2) return;
  const int n = tabs->length();
  tabs->animateTo(((tabs->index() + step) % n + n) % n);
}

// Focus outside all three panes starts the cycle at the text. Example: the keyboard on the tabs
// and forward gives index 0, the text, because the tabs are the last pane.
void EditorPage::_cyclePane(bool forward) {
  EditorDocument* view = activeDocumentView();
  if (!view) return;
  // The panes in order: the text, its toolbar, the tabs.
  QWidget* toolbarStop = nullptr;
  // Only direct children of the toolbar count, and the first of them that Tab can reach, is shown
  // and is enabled becomes its stop.
  for (QWidget* w : view->toolbar()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(view->toolbar()) && w->isEnabled()) {
      toolbarStop = w;
      break;
    }
  QList<QWidget*> panes{view->textEdit()};
  if (toolbarStop) panes << toolbarStop;
  if (_tabs->isVisible()) panes << _tabs;
  QWidget* focus = QApplication::focusWidget();
  int at = -1;
  if (focus == view->textEdit() || view->textEdit()->isAncestorOf(focus)) at = 0;
  else if (view->toolbar()->isAncestorOf(focus)) at = panes.indexOf(toolbarStop);
  else if (focus == _tabs) at = int(panes.indexOf(_tabs));
  const int n = int(panes.size());
  const int next = at < 0 ? 0 : ((at + (forward ? 1 : -1)) % n + n) % n;
  panes[next]->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

// Sets which field should get the keyboard when the panel opens. When it is already open, the
// field takes the keyboard at once and its text is selected so typing replaces it.
void EditorPage::_openFind(bool replace) {
  if (!_findPanel || !activeDocumentView()) return;
  _findWantsReplace = replace;
  const SlidePanelAnimation::Status status = _findPanel->status();
  if (status == SlidePanelAnimation::Status::outOfView || status == SlidePanelAnimation::Status::closing) {
    _findPanel->togglePanelVisible();
    return;  // the opening panel hands the keyboard to the field
  }
  QLineEdit* field = replace ? _findForm->replaceField() : _findForm->findField();
  field->setFocus(Qt::ShortcutFocusReason);
  field->selectAll();
}

// An empty id drops every view; any other id drops only the view kept under it.
void EditorPage::_dropViews(const QString& scriptId) {
  // A view lets go of its script's content before the content goes.
  for (auto it = _views.begin(); it != _views.end();) {
    if (scriptId.isEmpty() || it.key() == scriptId) {
      if (it.value()) delete it.value().data();
      it = _views.erase(it);
    } else {
      ++it;
    }
  }
}

// The marks in both title rows follow the controller's dirty state; marks already deleted are
// skipped.
void EditorPage::_refreshDirty() {
  const bool dirty = _controller && _controller->activeDocumentDirty();
  for (const auto& mark : std::as_const(_dirtyMarks))
    if (mark) mark->setVisible(dirty);
}

// isHidden looks only at the mark's own flag, so the answer does not depend on whether its row or
// frame is visible.
bool EditorPage::dirtyIndicatorShown() const {
  for (const auto& mark : _dirtyMarks)
    if (mark && !mark->isHidden()) return true;
  return false;
}

// Returns null when there is no active script, or when its view has not been created yet by
// _showTab.
EditorDocument* EditorPage::activeDocumentView() const {
  const UniversalDocument* document = _controller ? _controller->activeDocument() : nullptr;
  if (!document || !document->activeScriptIndex) return nullptr;
  return documentView(*document->activeScriptIndex);
}

// The index is checked against the document's scripts and then turned into the script's id, which
// is the key _views uses.
EditorDocument* EditorPage::documentView(int scriptIndex) const {
  const UniversalDocument* document = _controller ? _controller->activeDocument() : nullptr;
  if (!document || scriptIndex < 0 || scriptIndex >= int(document->scripts.size())) return nullptr;
  return _views.value(document->scripts[size_t(scriptIndex)]->id);
}

QTextEdit* EditorPage::textEdit() const {
  EditorDocument* view = activeDocumentView();
  return view ? view->textEdit() : nullptr;
}

QToolButton* EditorPage::menuButton() const { return _menuButton; }

// Searches only the menu of the visible variant, set in _refreshBars; before that runs, or for a
// key that menu lacks, it returns null.
QAction* EditorPage::action(const QString& key) const {
  if (!_menu) return nullptr;
  for (QAction* a : _menu->actions())
    if (a->objectName() == key) return a;
  return nullptr;
}

// The title slot is searched first, then the page. Of the widgets with this name, the first that
// is not hidden and whose ancestors up to the root are not hidden is returned.
QWidget* EditorPage::control(const QString& name) const {
  for (QWidget* root : {static_cast<QWidget*>(_titleSlot.data()), static_cast<QWidget*>(const_cast<EditorPage*>(this))}) {
    if (!root) continue;
    const QList<QWidget*> found = root->findChildren<QWidget*>(name);
    for (QWidget* w : found)
      if (!w->isHidden() && w->isVisibleTo(root)) return w;
  }
  return nullptr;
}

// Four names: remote or start for the start body, chosen by the profile mode; otherwise empty when
// the document has no scripts, and document.
QString EditorPage::bodyName() const {
  if (_bodies->currentWidget() == _startBody) return isRemoteProfile() ? QStringLiteral("remote") : QStringLiteral("start");
  return _scripts->currentWidget() == _emptyBody ? QStringLiteral("empty") : QStringLiteral("document");
}
