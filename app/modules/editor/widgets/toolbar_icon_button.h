#pragma once
// An icon button of the editor screen: a Material icon drawn in a colour its owner chooses (the
// toolbar's follows the editor's background, the bars' the theme), optionally checkable.
#include <QColor>
#include <QToolButton>
#include "app_export.h"

class APP_EXPORT ToolbarIconButton : public QToolButton {
  Q_OBJECT
 public:
  ToolbarIconButton(const QString& icon, int iconSize, const QString& toolTip, QWidget* parent = nullptr);

  QString iconName() const { return _icon; }
  void setIconName(const QString& icon);
  void setIconColor(const QColor& color);
  QColor iconColor() const { return _color; }
  // A thin border in the icon colour (the script bar's outlined buttons).
  void setOutlined(bool outlined);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  // A screen reader names the button by its tooltip, whenever that changes (a shortcut added, a
  // language changed), unless it was given a name of its own.
  bool event(QEvent* event) override;

 private:
  QString _icon;
  int _iconSize;
  QColor _color;
  bool _outlined = false;
  QString _namedAfter;  // the tooltip the accessible name was taken from
};
