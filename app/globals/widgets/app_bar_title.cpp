/*
 * Lays out a bar title with optional actions and, on native desktop, a separator plus minimize,
 * maximize and close buttons that drive WindowManager. The title sits in a stretching box at index
 * 0, and setActions inserts actions after it, giving the order title, actions, separator, buttons.
 * An event filter on each action keeps the separator shown only while an action is, and
 * WindowManager::stateChanged keeps the maximize button in step with the window. The bar's own
 * mouse handlers turn a drag beyond TapLongPressFilter::slop into a window move and a double click
 * into maximize or restore.
 */
#include "globals/widgets/app_bar_title.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include "core/utils/platform_helper.h"
#include "core/values/app_themes.h"
#include "core/window_manager.h"
#include "globals/widgets/app_window_button.h"
#include "globals/widgets/tap_long_press_filter.h"

namespace {
// A short upright rule in the bar's text colour, with room on both sides.
class Separator : public QWidget {
 public:
  explicit Separator(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("appBarSeparator"));
    setFixedWidth(AppBarTitle::separatorWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  }

 protected:
  // The rule is 1 px wide at the horizontal centre. Its length is the height minus 16, capped at
  // 24: a height of 32 gives 16, and a height of 56 gives 24.
  void paintEvent(QPaintEvent*) override {
    QColor color = AppThemes::getPrimaryTextColor();
    // 35% alpha makes the rule fainter than the text it takes its colour from.
    color.setAlphaF(0.35f);
    const int length = std::min(height() - 16, 24);
    QPainter(this).fillRect(QRect(width() / 2, (height() - length) / 2, 1, length), color);
  }
};
}  // namespace

AppBarTitle::AppBarTitle(QWidget* title, Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent), _title(title), _layout(new QHBoxLayout(this)) {
  setObjectName(QStringLiteral("appBarTitle"));
  _layout->setContentsMargins(0, 0, 0, 0);
  _layout->setSpacing(0);
  auto* titleBox = new QWidget(this);
  auto* titleLayout = new QHBoxLayout(titleBox);
  titleLayout->setContentsMargins(12, 0, 12, 0);
  // Only the horizontal part of the caller's alignment is kept; the title is always centred
  // vertically.
  if (_title) titleLayout->addWidget(_title, 0, (alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
  _layout->addWidget(titleBox, 1);
  // Taps and long presses on the title view are re-emitted as this widget's own signals.
  if (_title) {
    auto* gesture = new TapLongPressFilter(_title);
    connect(gesture, &TapLongPressFilter::tapped, this, &AppBarTitle::titleTapped);
    connect(gesture, &TapLongPressFilter::longPressed, this, &AppBarTitle::titleLongPressed);
  }
  // Off native desktop the bar has no separator or buttons: _separator stays null and _buttons
  // stays empty, which _syncSeparator, windowButton and _syncMaximized all check for.
  if (!PlatformHelper::isNativeDesktop()) return;
  // A screen's own buttons end where the window's begin; a screen's close (×) beside the window's
  // buttons reads as one of them, so a rule and some room stand between the two groups.
  _separator = new Separator(this);
  // Starts hidden; _syncSeparator shows it once a visible action exists.
  _separator->hide();
  _layout->addWidget(_separator);
  // This order fixes the indices used below and by windowButton: 0 is minimize, 1 is maximize, 2
  // is close.
  for (auto kind : {AppWindowButton::Kind::minimize, AppWindowButton::Kind::maximize, AppWindowButton::Kind::close}) {
    auto* button = new AppWindowButton(kind, this);
    _buttons << button;
    _layout->addWidget(button);
  }
  WindowManager& wm = WindowManager::instance();
  connect(_buttons[0], &QAbstractButton::clicked, this, [] { WindowManager::instance().minimize(); });
  connect(_buttons[1], &QAbstractButton::clicked, this, &AppBarTitle::_toggleMaximized);
  connect(_buttons[2], &QAbstractButton::clicked, this, [] { WindowManager::instance().close(); });
  connect(&wm, &WindowManager::stateChanged, this, &AppBarTitle::_syncMaximized);
  // Syncs once at construction so the button matches a window that is already maximized.
  _syncMaximized();
}

// Insertion starts at 1, right after the title box, and each action goes after the previous one,
// so actions keep their given order ahead of the separator. Null entries are skipped. A second
// call inserts its actions in front of the earlier ones, and _actions keeps them all.
void AppBarTitle::setActions(const QList<QWidget*>& actions) {
  int at = 1;
  for (QWidget* action : actions) {
    if (!action) continue;
    _layout->insertWidget(at++, action, 0, Qt::AlignVCenter);
    _actions << action;
    // Screens show some of their actions only at some widths.
    action->installEventFilter(this);
  }
  _syncSeparator();
}

void AppBarTitle::_syncSeparator() {
  if (!_separator) return;
  // isVisibleTo(this) asks whether the action would show if the bar were shown, so the answer does
  // not depend on the bar already being visible. Entries whose action was deleted are null and
  // count as hidden.
  _separator->setVisible(std::any_of(_actions.begin(), _actions.end(),
                                     [this](const QPointer<QWidget>& action) { return action && action->isVisibleTo(this); }));
}

// ShowToParent and HideToParent arrive when a watched action itself is shown or hidden. The event
// is still passed on, not consumed.
bool AppBarTitle::eventFilter(QObject* watched, QEvent* event) {
  if ((event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) && watched->isWidgetType())
    _syncSeparator();
  return QWidget::eventFilter(watched, event);
}

// kind is an index in the button order above. Off desktop the list is empty, so this returns null.
AppWindowButton* AppBarTitle::windowButton(int kind) const { return kind < _buttons.size() ? _buttons[kind] : nullptr; }

void AppBarTitle::_toggleMaximized() {
  WindowManager& wm = WindowManager::instance();
  if (wm.isMaximized()) wm.unmaximize();
  else wm.maximize();
}

void AppBarTitle::_syncMaximized() {
  // Skipped when the buttons were never created.
  if (_buttons.size() > 1) _buttons[1]->setMaximized(WindowManager::instance().isMaximized());
}

// Accepting the press keeps it from propagating to parent widgets, so later moves and the release
// come to this bar.
void AppBarTitle::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    _pressed = true;
    _pressPos = event->globalPosition();
  }
  event->accept();
}

void AppBarTitle::mouseMoveEvent(QMouseEvent* event) {
  // Moving the window takes over the pointer; it starts once the press has clearly become a drag.
  if (_pressed && PlatformHelper::isNativeDesktop() &&
      (event->globalPosition() - _pressPos).manhattanLength() > TapLongPressFilter::slop) {
    // Clearing the flag means startDragging runs at most once per press.
    _pressed = false;
    WindowManager::instance().startDragging();
  }
  event->accept();
}

void AppBarTitle::mouseReleaseEvent(QMouseEvent* event) {
  _pressed = false;
  event->accept();
}

void AppBarTitle::mouseDoubleClickEvent(QMouseEvent* event) {
  // Only a left-button double click on native desktop toggles the window; other double clicks are
  // accepted and ignored.
  if (event->button() == Qt::LeftButton && PlatformHelper::isNativeDesktop()) _toggleMaximized();
  event->accept();
}
