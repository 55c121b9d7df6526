/*
 * Builds the on-screen remote. It is a grid of RemoteButtons in blocks stacked vertically by
 * weight, with a play/pause button laid over one block and an optional control box strip above
 * them all. Each tap becomes a PanelInputCommand for the handler given at construction. The panel
 * follows its parent's size through an event filter. On resize, a switch between the wide and tall
 * layouts rebuilds every widget; otherwise only the geometry is redone. The play/pause face is
 * refreshed from isPaused after each build and whenever the update hub posts its key.
 */
#include "modules/prompter/widgets/remote_panel.h"
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QResizeEvent>
#include <map>
#include "core/update_hub.h"
#include "globals/models/input_commands.h"
#include "modules/prompter/widgets/remote_button.h"
#include "translations/app_translations.h"

namespace {

// The icon colours: amber for scroll, orange for skip and script ends, green for scripts and for
// play, cyan for bookmarks, red for pause.
const QColor amber(0xFFCA28);
const QColor orange(0xFFA726);
const QColor green(0x66BB6A);
const QColor cyan(0x26C6DA);
const QColor red(0xEF5350);

// One label size for every grid button; only the play/pause button differs.
constexpr qreal labelFontSize = 9;

// One button of the grid: what it shows and does; margins and sizes follow from the layout.
struct Face {
  PrompterActions action;
  const char* labelKey;
  const char* icon;
  QColor color;
  bool largeIconWhenWide;  // the four scroll buttons get the bigger icon in the wide layout
  // The scroll and skip buttons pin the icon and label to opposite ends of the same side; the
  // others centre the icon over a full-width label.
  RelativeNullRect iconAt;
  RelativeNullRect labelAt;
  int quarterTurns;
};

// Every action not listed, togglePause included, falls to the default and gets the nextBookmark
// face and action. face therefore only returns actions found in _build's handler map.
Face face(PrompterActions action) {
  using R = RelativeNullRect;
  switch (action) {
    case PrompterActions::scrollDown:
      // The scroll pair puts icons at the top corners and labels below them; the skip pair swaps
      // this.
      return {action, "prompterPanelScrollDown", "arrow_downward", amber, true, R::topLeft(), R::bottomLeft(), 0};
    case PrompterActions::scrollUp:
      return {action, "prompterPanelScrollUp", "arrow_upward", amber, true, R::topRight(), R::bottomRight(), 0};
    case PrompterActions::skipDown:
      return {action, "prompterPanelSkipDown", "arrow_drop_down", orange, true, R::bottomLeft(), R::topLeft(), 0};
    case PrompterActions::skipUp:
      return {action, "prompterPanelSkipUp", "arrow_drop_up", orange, true, R::bottomRight(), R::topRight(), 0};
    case PrompterActions::toStart:
      // The start and end buttons use the same icons as the script buttons but with one quarter
      // turn.
      return {action, "prompterPanelTopScript", "skip_previous", orange, false, R::centered(), R::bottomFullWidth(), 1};
    case PrompterActions::toEnd:
      return {action, "prompterPanelBottomScript", "skip_next", orange, false, R::centered(), R::bottomFullWidth(), 1};
    case PrompterActions::previousScript:
      return {action, "prompterPanelPreviousScript", "skip_previous", green, false, R::centered(), R::bottomFullWidth(), 0};
    case PrompterActions::nextScript:
      return {action, "prompterPanelNextScript", "skip_next", green, false, R::centered(), R::bottomFullWidth(), 0};
    case PrompterActions::previousBookmark:
      return {action, "prompterPanelPreviousBookmark", "fast_rewind", cyan, false, R::centered(), R::bottomFullWidth(), 0};
    case PrompterActions::nextBookmark:
    default:
      return {PrompterActions::nextBookmark, "prompterPanelNextBookmark", "fast_forward", cyan, false, R::centered(),
              R::bottomFullWidth(), 0};
  }
}

using Rows = QList<QList<PrompterActions>>;

// The scroll block is the same in both layouts: two rows of two.
const Rows scrollRows{{PrompterActions::scrollDown, PrompterActions::scrollUp},
                      {PrompterActions::skipDown, PrompterActions::skipUp}};

}  // namespace

RemotePanel::RemotePanel(InputHandler handleInput, ControlBoxBuilder buildControlBox, std::function<bool()> isPaused,
                         QWidget* parent)
    : QWidget(parent),
      _handleInput(std::move(handleInput)),
      _buildControlBox(std::move(buildControlBox)),
      _isPaused(std::move(isPaused)) {
  // Opaque, because paintEvent fills the whole rect with the gradient.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // With a parent, the panel covers it, and the filter keeps it covering it after each parent
  // resize.
  if (parent) {
    setGeometry(parent->rect());
    parent->installEventFilter(this);
  }
  // _wide must be set before _build, which reads it for every size and margin.
  _wide = isWideLayout(size());
  _build();
}

bool RemotePanel::eventFilter(QObject* watched, QEvent* event) {
  // The base result is passed on, so the parent still gets its resize.
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, event);
}

bool RemotePanel::isWideLayout(const QSize& size) {
  // Wide means landscape, or portrait but wider than wideLayoutMinWidth.
  const bool landscape = size.width() > size.height();
  return landscape || size.width() > wideLayoutMinWidth;
}

void RemotePanel::_send(PrompterActions action) {
  // Each tap sends a new command; with no handler, taps do nothing.
  if (_handleInput) _handleInput(std::make_shared<PanelInputCommand>(action));
}

void RemotePanel::_handleScrollDown() { _send(PrompterActions::scrollDown); }
void RemotePanel::_handleScrollUp() { _send(PrompterActions::scrollUp); }
void RemotePanel::_handleSkipDown() { _send(PrompterActions::skipDown); }
void RemotePanel::_handleSkipUp() { _send(PrompterActions::skipUp); }
void RemotePanel::_handleToStart() { _send(PrompterActions::toStart); }
void RemotePanel::_handleToEnd() { _send(PrompterActions::toEnd); }
void RemotePanel::_handlePreviousScript() { _send(PrompterActions::previousScript); }
void RemotePanel::_handleNextScript() { _send(PrompterActions::nextScript); }
void RemotePanel::_handlePreviousBookmark() { _send(PrompterActions::previousBookmark); }
void RemotePanel::_handleNextBookmark() { _send(PrompterActions::nextBookmark); }
void RemotePanel::_handleTogglePause() { _send(PrompterActions::togglePause); }

// Recreates every widget in the current layout.
void RemotePanel::rebuild() { _build(); }

void RemotePanel::subscribe(UpdateHub* hub) {
  // A null hub leaves the panel unsubscribed.
  if (hub) hub->subscribe(QStringLiteral("widgetIdTogglePauseButtonDirty"), this, [this] { refreshTogglePause(); });
}

void RemotePanel::refreshTogglePause() {
  if (!_togglePause) return;
  // With no isPaused callback, the state counts as not paused, so the pause face is shown.
  const bool paused = _isPaused && _isPaused();
  // Paused shows the green play face, to start again; running shows the red pause face.
  if (paused)
    _togglePause->setFace(QStringLiteral("play_arrow"), green, tr_(QStringLiteral("prompterPanelToggleStart")));
  else
    _togglePause->setFace(QStringLiteral("pause"), red, tr_(QStringLiteral("prompterPanelTogglePause")));
}

void RemotePanel::_build() {
  // A control-box item may be the very sender that asked for this rebuild, so the old widgets go
  // once the event that triggered it is over.
  auto retire = [](QWidget* widget) {
    if (!widget) return;
    widget->hide();
    // The name is cleared so that a search by object name finds only the new widgets while the old
    // ones wait for deletion.
    widget->setObjectName(QString());
    widget->deleteLater();
  };
  retire(_controlBox);
  for (const auto& block : _blocks)
    for (const auto& row : block)
      for (RemoteButton* button : row) retire(button);
  // The retired pointers are forgotten now; the widgets themselves are deleted later.
  _blocks.clear();
  retire(_togglePause);
  _togglePause = nullptr;

  // The control box of the remote layout: on a controller it holds the switch back to the gestures.
  _controlBox = new QWidget(this);
  auto* row = new QHBoxLayout(_controlBox);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // With no builder, the items are empty, so the box is hidden and _layout gives it no height.
  const ControlBoxItems box = _buildControlBox ? _buildControlBox(this, true) : ControlBoxItems{};
  // A stretch before the items pushes them right; a stretch after them pushes them left.
  if (box.alignRight) row->addStretch(1);
  for (QWidget* item : box.items)
    if (item) row->addWidget(item);
  if (!box.alignRight) row->addStretch(1);
  _controlBox->setVisible(!box.items.isEmpty());

  // The handlers hold member pointers; face only yields these ten actions, so at() always finds
  // one.
  const std::map<PrompterActions, void (RemotePanel::*)()> handlers{
      {PrompterActions::scrollDown, &RemotePanel::_handleScrollDown},
      {PrompterActions::scrollUp, &RemotePanel::_handleScrollUp},
      {PrompterActions::skipDown, &RemotePanel::_handleSkipDown},
      {PrompterActions::skipUp, &RemotePanel::_handleSkipUp},
      {PrompterActions::toStart, &RemotePanel::_handleToStart},
      {PrompterActions::toEnd, &RemotePanel::_handleToEnd},
      {PrompterActions::previousScript, &RemotePanel::_handlePreviousScript},
      {PrompterActions::nextScript, &RemotePanel::_handleNextScript},
      {PrompterActions::previousBookmark, &RemotePanel::_handlePreviousBookmark},
      {PrompterActions::nextBookmark, &RemotePanel::_handleNextBookmark}};

  QList<Rows> blocks;
  // Wide has the scroll block at weight 2 over a single row of six at weight 1, with play/pause
  // over the scroll block.
  if (_wide) {
    blocks = {scrollRows,
              {{PrompterActions::previousBookmark, PrompterActions::toStart, PrompterActions::previousScript,
                PrompterActions::nextScript, PrompterActions::toEnd, PrompterActions::nextBookmark}}};
    _weights = {2, 1};
    _overlayBlock = 0;
  } else {
    blocks = {{{PrompterActions::toStart, PrompterActions::previousScript, PrompterActions::nextScript,
                PrompterActions::toEnd}},
              scrollRows,
              {{PrompterActions::previousBookmark, PrompterActions::nextBookmark}}};
    _weights = {1, 2, 1};
    _overlayBlock = 1;
  }

  for (const Rows& rows : blocks) {
    QList<QList<RemoteButton*>> blockButtons;
    for (int r = 0; r < rows.size(); ++r) {
      QList<RemoteButton*> rowButtons;
      const QList<PrompterActions>& actions = rows.at(r);
      for (int c = 0; c < actions.size(); ++c) {
        const Face f = face(actions.at(c));
        RemoteButtonOptions o;
        o.icon = QString::fromLatin1(f.icon);
        o.iconColor = f.color;
        o.label = tr_(QString::fromLatin1(f.labelKey));
        // The wide icons are 42 for the scroll and skip buttons and 36 for the rest; every tall
        // icon is 48.
        o.iconSize = _wide ? (f.largeIconWhenWide ? 42 : 36) : 48;
        o.labelFontSize = labelFontSize;
        o.iconPosition = f.iconAt;
        o.labelPosition = f.labelAt;
        const bool first = c == 0;
        const bool last = c == actions.size() - 1;
        if (_wide) {
          // Wide: 6 px all round, 12 px towards the window's left and right edges.
          o.margin = QMargins(first ? 12 : 6, 6, last ? 12 : 6, 6);
          o.innerSpacing = QSizeF(12, 6);
        } else {
          // Tall: 12 px towards the block's edges, 6 px towards a neighbour.
          o.margin = QMargins(first ? 12 : 6, r == 0 ? 12 : 6, last ? 12 : 6, r == rows.size() - 1 ? 12 : 6);
          o.innerSpacing = QSizeF(12, 12);
        }
        o.circular = false;
        const auto handler = handlers.at(f.action);
        // The member pointer is captured by value and called on the panel at tap time.
        o.onTap = [this, handler] { (this->*handler)(); };
        o.iconQuarterTurns = f.quarterTurns;
        auto* button = new RemoteButton(std::move(o), this);
        // Each button is named after its action, so it can be found by that name.
        button->setObjectName(enumName(f.action));
        rowButtons.append(button);
      }
      blockButtons.append(rowButtons);
    }
    _blocks.append(blockButtons);
  }

  // The play/pause button lies over the scroll block inside a dark ring of its own shape.
  RemoteButtonOptions o;
  o.iconSize = _wide ? 48 : 72;
  o.labelFontSize = _wide ? 12 : 18;
  o.iconPosition = RelativeNullRect::centered();
  o.labelPosition = RelativeNullRect::bottomFullWidth();
  o.margin = QMargins(12, 12, 12, 12);
  o.innerSpacing = _wide ? QSizeF(12, 6) : QSizeF(12, 12);
  // Round only in the tall layout; wide keeps a rounded rectangle.
  o.circular = !_wide;
  // The ring spacing shrinks the whole block to the centre. For example, a 300x300 tall block
  // gives a 172x172 ring and, after the 12 px margin, a 148 px circle.
  o.ringSpacing = _wide ? QMargins(128, 36, 128, 36) : QMargins(64, 64, 64, 64);
  o.onTap = [this] { _handleTogglePause(); };
  _togglePause = new RemoteButton(std::move(o), this);
  _togglePause->setObjectName(enumName(PrompterActions::togglePause));
  // The button is created without a face, so the current pause state sets it.
  refreshTogglePause();

  // Geometry is set before the buttons are shown, so they appear in place.
  _layout();
  for (const auto& block : _blocks)
    for (const auto& rowButtons : block)
      for (RemoteButton* button : rowButtons) button->show();
  _togglePause->show();
  // Raised above the scroll buttons it overlaps; its mask leaves their free corners reachable.
  _togglePause->raise();
}

void RemotePanel::_layout() {
  const QRect all = rect();
  int top = all.top();
  // The box is visible to the panel unless it was hidden in _build, even before the panel itself
  // is shown.
  if (_controlBox && _controlBox->isVisibleTo(this)) {
    const int h = _controlBox->sizeHint().height();
    _controlBox->setGeometry(all.left(), top, all.width(), h);
    top += h;
  }
  const QMargins pad = _wide ? QMargins(8, 4, 8, 4) : QMargins(8, 8, 8, 8);
  int weightSum = 0;
  for (int w : _weights) weightSum += w;
  // Plus 1 because QRect's bottom is inclusive.
  const qreal available = qMax(0, all.bottom() + 1 - top);
  qreal y = top;
  for (int b = 0; b < _blocks.size(); ++b) {
    // For example, tall with 800 px and weights 1, 2, 1 gives 200, 400 and 200. Rounding each
    // running edge, not each height, makes the blocks meet with no gap.
    const qreal height = weightSum > 0 ? available * _weights.value(b) / weightSum : 0;
    const QRect outer(all.left(), qRound(y), all.width(), qRound(y + height) - qRound(y));
    y += height;
    const QRect inner = outer.marginsRemoved(pad);
    const auto& rows = _blocks.at(b);
    for (int r = 0; r < rows.size(); ++r) {
      // Integer division spreads the leftover; a 100 px block of 3 rows splits at 0, 33, 66 and
      // 100.
      const int y0 = inner.top() + inner.height() * r / rows.size();
      const int y1 = inner.top() + inner.height() * (r + 1) / rows.size();
      const auto& buttons = rows.at(r);
      for (int c = 0; c < buttons.size(); ++c) {
        const int x0 = inner.left() + inner.width() * c / buttons.size();
        const int x1 = inner.left() + inner.width() * (c + 1) / buttons.size();
        buttons.at(c)->setGeometry(x0, y0, x1 - x0, y1 - y0);
      }
    }
    // The play/pause button gets the whole padded block; its own ring spacing and margin then
    // shrink it.
    if (b == _overlayBlock && _togglePause) _togglePause->setGeometry(inner);
  }
}

void RemotePanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Turning the device or widening the window switches the layout.
  const bool wide = isWideLayout(event->size());
  // Only a switch of layout rebuilds; a plain resize just moves the existing widgets.
  if (wide != _wide) {
    _wide = wide;
    _build();
  } else {
    _layout();
  }
}

void RemotePanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The same greys at the same stops as RemoteButton::darkColors.
  QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
  gradient.setColorAt(0.0, QColor(0x1E1E1E));
  gradient.setColorAt(0.75, QColor(0x242424));
  gradient.setColorAt(1.0, QColor(0x2A2A2A));
  painter.fillRect(rect(), gradient);
}
