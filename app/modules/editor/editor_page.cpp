#include "modules/editor/editor_page.h"

#include <QAction>
#include <QApplication>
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
#include "modules/editor/editor_controller.h"
#include "modules/editor/editor_remote_link.h"
#include "modules/editor/editor_tab_controller.h"
#include "modules/editor/widgets/editor_document.h"
#include "modules/editor/widgets/popup_form_find_replace.h"
#include "modules/editor/widgets/toolbar_icon_button.h"
#include "translations/app_translations.h"

namespace {
bool isRemoteProfile() {
  return GlobalController::hasAppProfile() && GlobalController::appProfile().profileMode == ProfileModes::remote;
}

QColor primaryText() { return AppThemes::getPrimaryTextColor(); }

// A raised button of the theme's primary colour with an icon before its label.
QPushButton* raisedButton(const QString& name, const QString& icon, const QString& label, const QString& tip,
                          QWidget* parent) {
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
  explicit ScriptTabBar(QWidget* parent) : QTabBar(parent) {
    setObjectName(QStringLiteral("scriptTabBar"));
    setExpanding(false);
    setUsesScrollButtons(true);
    setDrawBase(false);
    setElideMode(Qt::ElideNone);
    setFocusPolicy(Qt::NoFocus);
    restyle();
  }
  void restyle() {
    QColor fill = AppThemes::currentTheme().primary;
    fill.setAlphaF(0.5f);
    const QColor ink = primaryText();
    QColor muted = ink;
    muted.setAlphaF(0.75f);
    setStyleSheet(QStringLiteral("QTabBar::tab { background: transparent; color: %1; padding: 0px 16px; height: %3px;"
                                 " border: none; border-top-left-radius: 8px; border-top-right-radius: 8px; font-weight: 600; }"
                                 "QTabBar::tab:selected { background: %2; color: %4; }"
                                 "QTabBar::tab:hover:!selected { background: rgba(127,127,127,40); }")
                      .arg(muted.name(QColor::HexArgb), fill.name(QColor::HexArgb))
                      .arg(EditorPage::tabBarHeight)
                      .arg(ink.name(QColor::HexArgb)));
  }
};

// Reports a plain click, for the title that shows where the document lives.
class ClickFilter : public QObject {
 public:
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

void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    if (QLayout* inner = item->layout()) clearLayout(inner);
    delete item;
  }
}

QLabel* bigIcon(const QString& name, QWidget* parent) {
  auto* label = new QLabel(parent);
  QColor color = primaryText();
  color.setAlphaF(0.75f);
  label->setPixmap(MaterialIcons::pixmap(name, 128, color, parent ? parent->devicePixelRatioF() : 1.0));
  label->setAlignment(Qt::AlignCenter);
  return label;
}
}  // namespace

EditorPage::EditorPage(EditorController* controller, QWidget* parent) : QWidget(parent), _controller(controller) {
  setObjectName(QStringLiteral("EditorPage"));
  _titleSlot = new QWidget;
  _titleSlot->setObjectName(QStringLiteral("editorTitleSlot"));
  auto* slotLayout = new QHBoxLayout(_titleSlot);
  slotLayout->setContentsMargins(0, 0, 0, 0);
  slotLayout->setSpacing(8);
  _build();
  if (controller) {
    connect(controller, &EditorController::documentClosing, this, [this] { _dropViews(); });
    connect(controller, &EditorController::scriptRemoving, this, [this](const QString& id) { _dropViews(id); });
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

QWidget* EditorPage::createFramed(EditorController* controller) {
  auto* page = new EditorPage(controller);
  AppScaffoldOptions options;
  options.titleWidget = page->titleSlot();
  // The row fills the bar and places its own title: centred, or at the start with actions.
  options.titleAlignment = Qt::Alignment();
  options.body = page;
  return new AppScaffold(std::move(options));
}

void EditorPage::_build() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  _bodies = new QStackedWidget(this);
  layout->addWidget(_bodies);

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
  _tabStrip->setFixedHeight(tabBarHeight);
  scriptRow->addWidget(_tabs, 1);
  scriptRow->addWidget(_tabStrip, 1);
  _scriptActions = new QWidget(_scriptBar);
  auto* actionsLayout = new QHBoxLayout(_scriptActions);
  actionsLayout->setContentsMargins(0, 0, 0, 0);
  actionsLayout->setSpacing(4);
  scriptRow->addWidget(_scriptActions);
  column->addWidget(_scriptBar);
  connect(_tabs, &QTabBar::currentChanged, this, [this](int index) {
    if (_rebuilding || !_controller || !_controller->tabController() || index < 0) return;
    _controller->tabController()->animateTo(index);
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
  // Out of view the form takes no focus: neither Tab nor a page switch may land in it.
  _findForm->setEnabled(false);
  connect(_findPanel, &SlidePanel::statusChanged, this, [this](SlidePanelAnimation::Status status) {
    const bool shown = status != SlidePanelAnimation::Status::outOfView;
    _findForm->setEnabled(shown);
    if (status == SlidePanelAnimation::Status::opening) _findForm->findField()->setFocus(Qt::OtherFocusReason);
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
  scripts.isOpen = !global || global->appSettings.lastEditorScriptSlidePanelOpened.value_or(true);
  scripts.key = QString::fromLatin1(scriptPanelKey);
  QPointer<GlobalController> settings(global);
  scripts.onOpenChanged = [settings](bool open) {
    if (!settings) return;
    settings->appSettings.lastEditorScriptSlidePanelOpened = open;
    spawn(settings->persistAppSettings());
  };
  _scriptPanel = new SlidePanel({properties, gap, start}, scripts, _scriptsArea);

  _bodies->addWidget(_documentBody);
  _built = true;
}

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

QString EditorPage::_titleText() const {
  if (!_controller || !_controller->documentPath()) return tr_(QStringLiteral("placeholderUnsavedDocument"));
  return FileHelper::getFilePathAndName(*_controller->documentPath()).second;
}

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
  auto* title = new AppElidedLabel(_titleText(), row);
  title->setObjectName(QStringLiteral("editorDocumentTitle"));
  QFont f = title->font();
  f.setPixelSize(14);
  title->setFont(f);
  title->setColor(primaryText());
  const QString location = _locationText();
  // A path a peer sent may hold anything: shown as the text it is, never as markup.
  title->setToolTip(QStringLiteral("<p style='white-space:pre'>") + location.toHtmlEscaped() + QStringLiteral("</p>"));
  title->setCursor(Qt::PointingHandCursor);
  new ClickFilter(title, [location] { MiscHelper::showSnackbar(location, MiscHelperSnackbarTypes::info); });
  layout->addWidget(title);
  auto* dirty = new QLabel(row);
  dirty->setObjectName(QStringLiteral("editorDocumentDirty"));
  dirty->setFixedSize(24, 24);
  dirty->setAlignment(Qt::AlignCenter);
  dirty->setPixmap(MaterialIcons::pixmap(QStringLiteral("edit_note"), 16, primaryText(), devicePixelRatioF()));
  dirty->setToolTip(tr_(QStringLiteral("editorDocumentDirtyTooltip")));
  layout->addWidget(dirty);
  layout->addStretch(1);
  _dirtyMarks << dirty;
  return row;
}

QWidget* EditorPage::_buildActions(bool narrow, QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setObjectName(QStringLiteral("editorActions"));
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(narrow ? 0 : 8);
  QPointer<EditorController> c(_controller);
  auto* menu = new QMenu(box);
  menu->setObjectName(QStringLiteral("editorDocumentMenu"));
  connect(menu, &QMenu::aboutToShow, this, [this, menu, narrow] { _fillDocumentMenu(menu, narrow); });
  _fillDocumentMenu(menu, narrow);
  _menu = menu;
  if (narrow) {
    auto icon = [&](const QString& name, const QString& glyph, const QString& tip) {
      auto* b = new ToolbarIconButton(glyph, 22, tr_(tip), box);
      b->setObjectName(name);
      b->setFixedSize(36, 36);
      b->setIconColor(primaryText());
      layout->addWidget(b);
      return b;
    };
    connect(icon(QStringLiteral("editorClose"), QStringLiteral("close"), QStringLiteral("editorCloseTooltip")),
            &QToolButton::clicked, this, [c] { if (c) spawn(c->closeDocument()); });
    connect(icon(QStringLiteral("editorSave"), QStringLiteral("check"), QStringLiteral("editorSaveTooltip")),
            &QToolButton::clicked, this, [c] { if (c) spawn(c->saveDocument()); });
    ToolbarIconButton* more = icon(QStringLiteral("editorMenu"), QStringLiteral("more_vert"), QStringLiteral("labelShowMenu"));
    more->setMenu(menu);
    more->setPopupMode(QToolButton::InstantPopup);
    more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    _menuButton = more;
    return box;
  }
  auto* properties = new QPushButton(box);
  properties->setObjectName(QStringLiteral("editorDocumentProperties"));
  properties->setToolTip(tr_(QStringLiteral("editorDocumentPropertiesTooltip")));
  properties->setIcon(QIcon(MaterialIcons::pixmap(QStringLiteral("list"), 18, AppThemes::currentTheme().onPrimary,
                                                  devicePixelRatioF())));
  properties->setIconSize(QSize(18, 18));
  properties->setStyleSheet(QStringLiteral("QPushButton { min-width: 0px; padding-left: 10px; padding-right: 10px; }"));
  properties->setCursor(Qt::PointingHandCursor);
  connect(properties, &QPushButton::clicked, this, [c] { if (c) spawn(c->documentProperties()); });
  layout->addWidget(properties);
  QPushButton* close = raisedButton(QStringLiteral("editorClose"), QStringLiteral("close"), tr_(QStringLiteral("editorClose")),
                                    tr_(QStringLiteral("editorCloseTooltip")), box);
  connect(close, &QPushButton::clicked, this, [c] { if (c) spawn(c->closeDocument()); });
  layout->addWidget(close);
  QPushButton* save = raisedButton(QStringLiteral("editorSave"), QStringLiteral("check"), tr_(QStringLiteral("editorSave")),
                                   tr_(QStringLiteral("editorSaveTooltip")), box);
  connect(save, &QPushButton::clicked, this, [c] { if (c) spawn(c->saveDocument()); });
  layout->addWidget(save);
  // The menu tab: a small raised tab in the primary colour.
  auto* more = new QToolButton(box);
  more->setObjectName(QStringLiteral("editorMenu"));
  more->setToolTip(tr_(QStringLiteral("labelShowMenu")));
  more->setIcon(QIcon(MaterialIcons::pixmap(QStringLiteral("more_horiz"), 20, AppThemes::currentTheme().onPrimary,
                                            devicePixelRatioF())));
  more->setIconSize(QSize(20, 20));
  more->setMenu(menu);
  more->setPopupMode(QToolButton::InstantPopup);
  more->setCursor(Qt::PointingHandCursor);
  more->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 4px; padding: 6px 8px; }"
                                     "QToolButton:hover { background: %2; }"
                                     "QToolButton::menu-indicator { image: none; width: 0px; }")
                          .arg(AppThemes::currentTheme().primary.name(), AppThemes::currentTheme().primarySwatch.shade(700).name()));
  layout->addWidget(more);
  _menuButton = more;
  return box;
}

QWidget* EditorPage::_buildScriptActions(bool narrow, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  QPointer<EditorController> c(_controller);
  const UniversalDocument* document = _controller ? _controller->activeDocument() : nullptr;
  const bool active = document && document->activeScriptIndex.has_value();
  if (narrow) {
    auto* more = new ToolbarIconButton(QStringLiteral("more_horiz"), 22, QString(), box);
    more->setObjectName(QStringLiteral("editorScriptMenu"));
    more->setFixedSize(36, 36);
    more->setIconColor(primaryText());
    auto* menu = new QMenu(more);
    auto entry = [&](const QString& key, std::function<QCoro::Task<>()> run) {
      QAction* a = menu->addAction(tr_(key));
      a->setObjectName(key);
      connect(a, &QAction::triggered, this, [this, run, c] { _later([run, c] { if (c) spawn(run()); }); });
    };
    entry(QStringLiteral("editorAddScript"), [c] { return c->addScript(); });
    if (active) {
      entry(QStringLiteral("editorRenameScript"), [c] { return c->renameScript(); });
      entry(QStringLiteral("editorRemoveScript"), [c] { return c->removeScript(); });
    }
    more->setMenu(menu);
    more->setPopupMode(QToolButton::InstantPopup);
    more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    layout->addWidget(more);
    return box;
  }
  auto outlined = [&](const QString& key, const QString& icon, std::function<QCoro::Task<>()> run) {
    auto* b = new ToolbarIconButton(icon, 20, tr_(key), box);
    b->setObjectName(key);
    b->setFixedSize(34, 34);
    b->setOutlined(true);
    b->setIconColor(primaryText());
    connect(b, &QToolButton::clicked, this, [run, c] { if (c) spawn(run()); });
    layout->addWidget(b);
  };
  outlined(QStringLiteral("editorAddScript"), QStringLiteral("add"), [c] { return c->addScript(); });
  if (active) {
    outlined(QStringLiteral("editorRenameScript"), QStringLiteral("edit"), [c] { return c->renameScript(); });
    outlined(QStringLiteral("editorRemoveScript"), QStringLiteral("delete"), [c] { return c->removeScript(); });
  }
  return box;
}

void EditorPage::_later(std::function<void()> operation) {
  QTimer::singleShot(100, this, [operation = std::move(operation)] { operation(); });
}

void EditorPage::_toggleFindPanel() {
  if (_findPanel) _findPanel->togglePanelVisible();
}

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
  const int needed = panel.bottom() + 1 + gap - shown.top();
  QScrollBar* bar = edit->verticalScrollBar();
  const int scrolled = std::min(needed, bar->value() - bar->minimum());
  bar->setValue(bar->value() - scrolled);
  if (needed > scrolled) edit->setTopClearance(edit->topClearance() + needed - scrolled);
}

void EditorPage::_applyWidth() {
  const AppScaffold* frame = AppScaffold::of(this);
  const int width = frame ? frame->width() : this->width();
  const bool wide = width > wideWidth;
  if (wide == _wide) return;
  _wide = wide;
  _rebuildBars();
}

void EditorPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _applyWidth();
}

void EditorPage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A theme change: every colour and icon is drawn again.
  if (event->type() == QEvent::PaletteChange && _built && !_rebuilding) {
    static_cast<ScriptTabBar*>(_tabs)->restyle();
    QTimer::singleShot(0, this, &EditorPage::_rebuild);
  }
}

void EditorPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  _applyWidth();
  // Shown again when a page above it closes (the prompter): the next keystroke lands in the text.
  // A window coming back from the task bar keeps whatever had the focus in it.
  if (!event->spontaneous())
    if (QTextEdit* edit = textEdit()) edit->setFocus(Qt::OtherFocusReason);
}

void EditorPage::_rebuildBars() {
  if (!_titleSlot) return;  // the frame is going
  clearLayout(_titleSlot->layout());
  clearLayout(_documentBar->layout());
  clearLayout(_scriptActions->layout());
  _dirtyMarks.clear();
  const UniversalDocument* document = _controller ? _controller->activeDocument() : nullptr;
  auto* slot = static_cast<QHBoxLayout*>(_titleSlot->layout());
  const bool remote = isRemoteProfile();
  if (!document || remote || _wide) {
    slot->addStretch(1);
    slot->addWidget(AppScaffold::defaultTitle(tr_(remote ? QStringLiteral("document") : QStringLiteral("editor")), _titleSlot));
    slot->addStretch(1);
  } else {
    slot->addWidget(_buildTitleRow(true, _titleSlot), 1);
    slot->addWidget(_buildActions(true, _titleSlot));
  }
  _documentBar->setVisible(document && _wide && !remote);
  if (document && _wide && !remote) {
    auto* bar = static_cast<QHBoxLayout*>(_documentBar->layout());
    bar->addWidget(_buildTitleRow(false, _documentBar), 1);
    bar->addWidget(_buildActions(false, _documentBar));
  }
  if (document) _scriptActions->layout()->addWidget(_buildScriptActions(!_wide, _scriptActions));
  _refreshDirty();
}

void EditorPage::_rebuild() {
  if (_rebuilding) return;
  _rebuilding = true;
  UniversalDocument* document = _controller ? _controller->activeDocument() : nullptr;
  const bool remote = isRemoteProfile();
  _bodies->setCurrentWidget(document && !remote ? _documentBody : _startBody);
  if (!remote)
    if (auto* host = _startBody->findChild<QPushButton*>(QStringLiteral("editorOpenHost"))) {
      const bool connected = _controller && _controller->remoteLink() && _controller->remoteLink()->isConnected();
      host->setIcon(QIcon(MaterialIcons::pixmap(connected ? QStringLiteral("file_download") : QStringLiteral("file_download_off"),
                                                18, AppThemes::currentTheme().onPrimary, devicePixelRatioF())));
    }
  _rebuildBars();
  if (!document) _shownDocument = nullptr;
  if (document && !remote) {
    _rebuildTabs();
    for (const auto& view : std::as_const(_views))
      if (view) view->restyle();
    _followScriptBackground();
  }
  _rebuilding = false;
  _refreshDirty();
}

void EditorPage::_rebuildTabs() {
  UniversalDocument* document = _controller->activeDocument();
  ScriptTabController* tabs = _controller->tabController();
  if (_connectedTabs != tabs) {
    if (_connectedTabs) disconnect(_connectedTabs, nullptr, this, nullptr);
    _connectedTabs = tabs;
    if (tabs) connect(tabs, &ScriptTabController::indexChanged, this, [this](int index) { _showTab(index, true); });
  }
  while (_tabs->count() > 0) _tabs->removeTab(0);
  for (const auto& script : document->scripts) _tabs->addTab(script->name);
  const bool empty = document->scripts.empty();
  _tabs->setVisible(!empty);
  _tabStrip->setVisible(empty);
  // Every view knows its script's place again, and registers its editor under it.
  QHash<QString, int> indexes;
  for (size_t i = 0; i < document->scripts.size(); ++i) indexes.insert(document->scripts[i]->id, int(i));
  for (auto it = _views.begin(); it != _views.end();) {
    if (!it.value() || !indexes.contains(it.key())) {
      if (it.value()) delete it.value().data();
      it = _views.erase(it);
      continue;
    }
    it.value()->setScriptIndex(indexes.value(it.key()));
    ++it;
  }
  if (empty) {
    _scripts->setCurrentWidget(_emptyBody);
    _shownDocument = document;
    return;
  }
  // A document just opened takes the keyboard: the first keystroke after New lands in its text.
  const bool opened = _shownDocument != document;
  _shownDocument = document;
  _showTab(tabs ? tabs->index() : 0, opened);
}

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

void EditorPage::_showTab(int index, bool focus) {
  UniversalDocument* document = _controller ? _controller->activeDocument() : nullptr;
  if (!document || index < 0 || index >= int(document->scripts.size())) return;
  {
    const QSignalBlocker block(_tabs);
    if (_tabs->currentIndex() != index) _tabs->setCurrentIndex(index);
  }
  const std::shared_ptr<UniversalScript>& script = document->scripts[size_t(index)];
  QPointer<EditorDocument> view = _views.value(script->id);
  if (!view) {
    // Made when its tab is first shown; from then on it keeps cursor, scroll and undo.
    view = new EditorDocument(index, _controller, script, _scripts);
    view->onToggleFind = [this] { _toggleFindPanel(); };
    _scripts->addWidget(view);
    _views.insert(script->id, view);
  }
  _scripts->setCurrentWidget(view);
  _followScriptBackground();
  // A tab chosen is a script to write in; the find form keeps the keyboard while it searches.
  if (focus && !(_findForm && _findForm->isAncestorOf(QApplication::focusWidget())))
    view->textEdit()->setFocus(Qt::OtherFocusReason);
}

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

void EditorPage::_refreshDirty() {
  const bool dirty = _controller && _controller->activeDocumentDirty();
  for (const auto& mark : std::as_const(_dirtyMarks))
    if (mark) mark->setVisible(dirty);
}

bool EditorPage::dirtyIndicatorShown() const {
  for (const auto& mark : _dirtyMarks)
    if (mark && !mark->isHidden()) return true;
  return false;
}

EditorDocument* EditorPage::activeDocumentView() const {
  const UniversalDocument* document = _controller ? _controller->activeDocument() : nullptr;
  if (!document || !document->activeScriptIndex) return nullptr;
  return documentView(*document->activeScriptIndex);
}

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

QAction* EditorPage::action(const QString& key) const {
  if (!_menu) return nullptr;
  for (QAction* a : _menu->actions())
    if (a->objectName() == key) return a;
  return nullptr;
}

QWidget* EditorPage::control(const QString& name) const {
  for (QWidget* root : {static_cast<QWidget*>(_titleSlot.data()), static_cast<QWidget*>(const_cast<EditorPage*>(this))}) {
    if (!root) continue;
    const QList<QWidget*> found = root->findChildren<QWidget*>(name);
    for (QWidget* w : found)
      if (!w->isHidden() && w->isVisibleTo(root)) return w;
  }
  return nullptr;
}

QString EditorPage::bodyName() const {
  if (_bodies->currentWidget() == _startBody) return isRemoteProfile() ? QStringLiteral("remote") : QStringLiteral("start");
  return _scripts->currentWidget() == _emptyBody ? QStringLiteral("empty") : QStringLiteral("document");
}
