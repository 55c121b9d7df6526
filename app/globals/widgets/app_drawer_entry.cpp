#include "globals/widgets/app_drawer_entry.h"

#include <QKeyEvent>

#include <QPainter>
#include "core/values/app_themes.h"
#include "core/values/readable_colors.h"
#include "globals/widgets/app_drawer.h"
#include "globals/widgets/material_icons.h"
#include "core/utils/logical_keys.h"

AppDrawerEntry::AppDrawerEntry(const QString& iconName, const QString& text, const QString& route, QWidget* parent)
    : QAbstractButton(parent), _iconName(iconName), _route(route) {
  setText(text);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAttribute(Qt::WA_Hover, true);
}

void AppDrawerEntry::setSelected(bool selected) {
  _selected = selected;
  update();
}

QSize AppDrawerEntry::sizeHint() const { return {200, entryHeight}; }

void AppDrawerEntry::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppThemeData& theme = AppThemes::currentTheme();
  const QRectF box = QRectF(rect()).adjusted(8, 2, -8, -2);
  if (_selected || _hovered || isDown()) {
    QColor fill(Qt::white);
    fill.setAlphaF(_selected ? 0.1f : (isDown() ? 0.12f : 0.05f));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 6, 6);
  }
  // What the entries lie on: their drawer, which when modal lets the page show through; a text in
  // a softened colour on it must still read. All of them are measured on the same grounds, those
  // of every entry, so that they share one colour wherever the page behind is lighter.
  QList<QColor> grounds{theme.isDark() ? QColor(0xFF252525) : theme.primary};
  for (const QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (const auto* drawer = qobject_cast<const AppDrawer*>(w)) {
      grounds.clear();
      for (const AppDrawerEntry* entry : drawer->entries())
        if (!entry->isHidden())
          grounds << drawer->groundsIn(QRect(entry->mapTo(drawer, box.topLeft().toPoint()), box.size().toSize()));
      if (grounds.isEmpty()) grounds << drawer->background();
      break;
    }
  QColor color = AppThemes::getPrimaryTextColor();
  color.setAlphaF(0.6f);
  if (_selected) color = theme.isDark() ? theme.primary : QColor(Qt::white);
  if (_selected)
    for (QColor& ground : grounds) ground = ReadableColors::over(QColor(255, 255, 255, 26), ground);
  color = ReadableColors::readableOn(ReadableColors::over(color, grounds.first()), grounds, ReadableColors::textTarget);
  MaterialIcons::paint(painter, QRectF(box.left() + 12, box.center().y() - 12, 24, 24), _iconName, color);
  QFont f = font();
  f.setPixelSize(14);
  f.setWeight(_selected ? QFont::DemiBold : QFont::Medium);
  painter.setFont(f);
  painter.setPen(color);
  const QRectF textBox = box.adjusted(52, 0, -8, 0);
  painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(f).elidedText(text(), Qt::ElideRight, int(textBox.width())));
}

void AppDrawerEntry::enterEvent(QEnterEvent* event) {
  _hovered = true;
  update();
  QAbstractButton::enterEvent(event);
}

void AppDrawerEntry::leaveEvent(QEvent* event) {
  _hovered = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void AppDrawerEntry::keyPressEvent(QKeyEvent* event) {
  // An entry leads somewhere as a link does: Return goes there, as Space does.
  if (LogicalKeys::isPlainReturn(*event)) {
    animateClick();
    event->accept();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}
