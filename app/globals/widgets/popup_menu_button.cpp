#include "globals/widgets/popup_menu_button.h"

#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include "core/values/app_themes.h"
#include "globals/widgets/material_icons.h"

namespace {
constexpr int padding = 8;
constexpr int gap = 8;
constexpr int buttonHeight = 36;
constexpr int textPixels = 14;
const char* const entryColorProperty = "popupMenuEntryColor";
// The menus' entries: 12 before the text and 32 after it, room for a mark.
constexpr int entryLeftPadding = 12;
constexpr int entryRightPadding = 32;

// A style sheet gives every entry of a menu the same text colour, and the selected one the
// theme's primary colour behind it. Entries with a colour of their own (the theme names, each in
// its theme's colour) are drawn here instead, over what the style drew: the name and the mark in
// the entry's colour, and under the pointer a neutral tint, so that an entry in the theme's own
// colour never lies on that same colour.
class ColoredEntryMenu : public QMenu {
 public:
  using QMenu::QMenu;

 protected:
  void paintEvent(QPaintEvent* event) override {
    QMenu::paintEvent(event);
    const AppThemeData& theme = AppThemes::currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (QAction* action : actions()) {
      const QVariant color = action->property(entryColorProperty);
      const QRect r = actionGeometry(action);
      if (!color.isValid() || !r.intersects(event->rect())) continue;
      const QColor ink = color.value<QColor>();
      p.fillRect(r, theme.surface);
      if (action == activeAction()) {
        QColor tint = theme.onSurface;
        tint.setAlphaF(0.10f);
        p.fillRect(r, tint);
      }
      // The icon after the left padding, the name one padding after the icon, the check mark in the right padding.
      const int iconSize = PopupMenuButton::iconSize;
      const int x = r.left() + entryLeftPadding + iconSize + entryLeftPadding;
      if (!action->icon().isNull())
        action->icon().paint(&p, QRect(r.left() + entryLeftPadding, r.center().y() - iconSize / 2 + 1, iconSize, iconSize));
      if (action->isChecked())
        MaterialIcons::paint(p, QRectF(r.right() + 1 - (entryRightPadding + iconSize) / 2.0, r.center().y() - iconSize / 2 + 1,
                                       iconSize, iconSize),
                             QStringLiteral("check"), ink);
      const QFont f = action->font().resolve(font());
      p.setFont(f);
      p.setPen(ink);
      const QRect textBox(x, r.top(), std::max(0, r.right() + 1 - entryRightPadding - x), r.height());
      p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                 QFontMetrics(f).elidedText(action->text(), Qt::ElideRight, textBox.width()));
    }
  }
};
}  // namespace

PopupMenuButton::PopupMenuButton(QWidget* parent) : QAbstractButton(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  QFont f = font();
  f.setPixelSize(textPixels);
  setFont(f);
  connect(this, &QAbstractButton::clicked, this, &PopupMenuButton::openMenu);
}

void PopupMenuButton::setEntries(QList<Entry> entries, const QString& current) {
  _entries = std::move(entries);
  _current = current;
  updateGeometry();
  update();
}

std::optional<PopupMenuButton::Entry> PopupMenuButton::shownEntry() const {
  for (const Entry& e : _entries)
    if (e.value == _current) return e;
  return std::nullopt;
}

QString PopupMenuButton::shownText() const {
  const auto entry = shownEntry();
  return entry ? entry->label : _current;
}

void PopupMenuButton::setTextColor(std::optional<QColor> color) {
  _textColor = color;
  update();
}

QColor PopupMenuButton::_color() const { return _textColor.value_or(palette().color(QPalette::WindowText)); }

QFont PopupMenuButton::_shownFont() const {
  const auto entry = shownEntry();
  if (!entry || !entry->font) return font();
  QFont f = *entry->font;
  f.setPixelSize(QFontInfo(font()).pixelSize());
  return f;
}

QSize PopupMenuButton::sizeHint() const {
  const auto entry = shownEntry();
  const int iconPart = entry && entry->icon ? iconSize + gap : 0;
  const int text = std::min(QFontMetrics(_shownFont()).horizontalAdvance(shownText()) + 2, maxTextWidth);
  return {padding + iconPart + text + 4 + arrowSize + padding, buttonHeight};
}

QSize PopupMenuButton::minimumSizeHint() const { return {padding * 2 + arrowSize + 48, buttonHeight}; }

void PopupMenuButton::enterEvent(QEnterEvent* event) {
  _hovered = true;
  update();
  QAbstractButton::enterEvent(event);
}

void PopupMenuButton::leaveEvent(QEvent* event) {
  _hovered = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void PopupMenuButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor color = isEnabled() ? _color() : palette().color(QPalette::Disabled, QPalette::WindowText);
  if (isEnabled() && (_hovered || hasFocus() || isDown())) {
    QColor tint = color;
    tint.setAlphaF(isDown() ? 0.16f : hasFocus() ? 0.14f : 0.08f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
  }
  int x = padding;
  const auto entry = shownEntry();
  if (entry && entry->icon) {
    const QPixmap pm = entry->icon(iconSize, color);
    painter.drawPixmap(QRect(x, (height() - iconSize) / 2, iconSize, iconSize), pm);
    x += iconSize + gap;
  }
  const int textRight = width() - padding - arrowSize - 4;
  painter.setFont(_shownFont());
  painter.setPen(color);
  const QRect textBox(x, 0, std::max(0, textRight - x), height());
  painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(_shownFont()).elidedText(shownText(), Qt::ElideRight, textBox.width()));
  MaterialIcons::paint(painter, QRectF(width() - padding - arrowSize, (height() - arrowSize) / 2.0, arrowSize, arrowSize),
                       QStringLiteral("arrow_drop_down"), color);
}

QMenu* PopupMenuButton::createMenu(const QList<Entry>& entries, const std::optional<QString>& current, QWidget* parent) {
  const bool colored = std::any_of(entries.begin(), entries.end(), [](const Entry& e) { return e.color.has_value(); });
  auto* menu = colored ? new ColoredEntryMenu(parent) : new QMenu(parent);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setObjectName(QStringLiteral("popupMenuButtonMenu"));
  // Entries are 48 high, as touch targets; the label keeps its own font.
  menu->setStyleSheet(QStringLiteral("QMenu::item { padding: 0px %1px 0px %2px; height: %3px; }")
                          .arg(entryRightPadding)
                          .arg(entryLeftPadding)
                          .arg(entryHeight));
  const QColor menuText = menu->palette().color(QPalette::Text);
  QAction* currentAction = nullptr;
  for (const Entry& e : entries) {
    QAction* action = menu->addAction(e.label);
    action->setData(e.value);
    if (current) {
      action->setCheckable(true);
      action->setChecked(e.value == *current);
    }
    if (e.icon) action->setIcon(QIcon(e.icon(iconSize * 2, menuText)));
    if (e.font) {
      QFont f = *e.font;
      f.setPixelSize(QFontInfo(menu->font()).pixelSize() + 1);
      action->setFont(f);
    }
    if (e.color) action->setProperty(entryColorProperty, *e.color);
    if (current && e.value == *current) currentAction = action;
  }
  if (currentAction) menu->setActiveAction(currentAction);
  if (colored) {
    // The style sized the entries for its own drawing, which keeps less room before the name than
    // the icon and its paddings take here: the menu widens by what is missing.
    menu->ensurePolished();
    const int styleWidth = menu->sizeHint().width();
    int missing = 0;
    for (QAction* action : menu->actions()) {
      if (!action->property(entryColorProperty).isValid()) continue;
      const int wanted = 2 * entryLeftPadding + iconSize +
                         QFontMetrics(action->font().resolve(menu->font())).horizontalAdvance(action->text()) + 2 +
                         entryRightPadding;
      missing = std::max(missing, wanted - menu->actionGeometry(action).width());
    }
    if (missing > 0) menu->setMinimumWidth(styleWidth + missing);
  }
  return menu;
}

void PopupMenuButton::openMenu() {
  if (_menu) return;
  QMenu* menu = createMenu(_entries, _current, this);
  menu->setMinimumWidth(std::max(menu->minimumWidth(), width()));
  connect(menu, &QMenu::triggered, this, [this](QAction* action) { Q_EMIT chosen(action->data().toString()); });
  _menu = menu;
  menu->popup(mapToGlobal(QPoint(0, height())));
}
