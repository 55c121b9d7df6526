#pragma once
// A 48 px icon button of the prompter's control box, drawn at an opacity the controller keeps,
// that reports the pointer entering and leaving it.
#include <QAbstractButton>
#include <QColor>
#include <functional>
#include "app_export.h"

class APP_EXPORT PrompterIconButton : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr int iconSize = 48;
  static constexpr int margin = 8;

  PrompterIconButton(const QString& icon, const QColor& color, double opacity, QWidget* parent = nullptr);

  QString iconName() const { return _icon; }
  QColor color() const { return _color; }
  double opacity() const { return _opacity; }
  void setFace(const QString& icon, const QColor& color);
  void setOpacity(double opacity);
  // A second, smaller glyph drawn over the centre of the icon (the pause sign of a muted voice scroll).
  void setOverlay(const QString& icon, const QColor& color);
  QString overlayName() const { return _overlay; }

  // True on entering, false on leaving.
  std::function<void(bool)> onHover;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  // A screen reader names the button by its tooltip unless it was given a name of its own.
  bool event(QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString _namedAfter;
  QString _icon;
  QColor _color;
  double _opacity;
  QString _overlay;
  QColor _overlayColor;
};
