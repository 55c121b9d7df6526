/*
 * Wraps the window content in a layout. On a native desktop it leaves a margin of one border width
 * and paints the border in that margin.
 */
#include "globals/widgets/app_window_border.h"

#include <QPainter>
#include <QVBoxLayout>
#include "core/utils/platform_helper.h"
#include "core/values/app_themes.h"

AppWindowBorder::AppWindowBorder(QWidget* content, QWidget* parent)
    : QWidget(parent), _content(content), _border(PlatformHelper::isNativeDesktop()) {
  auto* layout = new QVBoxLayout(this);
  // With no border the content fills the whole widget.
  const int margin = _border ? borderWidth : 0;
  layout->setContentsMargins(margin, margin, margin, margin);
  layout->setSpacing(0);
  if (_content) layout->addWidget(_content);
}

void AppWindowBorder::paintEvent(QPaintEvent*) {
  if (!_border) return;
  QPainter painter(this);
  const QColor color = AppThemes::getBaseColor(AppThemes::currentTheme().themeName, AppThemeColorType::dark);
  painter.setPen(QPen(color, borderWidth));
  painter.setBrush(Qt::NoBrush);
  // The half-pixel inset puts the one-pixel pen on the pixel centres of the outermost row and
  // column, inside the widget.
  painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
