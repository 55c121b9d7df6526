#pragma once
// The labelled icon button of the slide panels: an icon above a short label on a translucent plate.
#include <QAbstractButton>
#include <functional>
#include "app_export.h"

class APP_EXPORT SlidePanelButton : public QAbstractButton {
  Q_OBJECT
 public:
  // With onTapDown the press itself is the action and a completed tap adds nothing;
  // without it onTap runs when a tap completes. quarterTurns turns the icon clockwise.
  SlidePanelButton(const QString& label, const QString& icon, std::function<void()> onTap = {},
                   std::function<void()> onTapDown = {}, int quarterTurns = 0, QWidget* parent = nullptr);

  QString label() const { return text(); }
  void setLabel(const QString& label);
  QString iconName() const { return _iconName; }
  void setIconName(const QString& icon);
  int quarterTurns() const { return _quarterTurns; }
  // Where the last press went down, on the screen; the button's centre for a press by key.
  QPoint pressPoint() const { return _pressPoint; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  static constexpr int iconSize = 24;
  static constexpr int labelPixelSize = 12;
  static constexpr qreal cornerRadius = 6;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QFont labelFont() const;

  QString _iconName;
  std::function<void()> _onTap;
  std::function<void()> _onTapDown;
  int _quarterTurns = 0;
  QPoint _pressPoint;
};
