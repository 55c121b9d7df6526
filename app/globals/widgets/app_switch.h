#pragma once
// An on/off switch in the theme's toggle colours: a track with a round thumb that slides across.
#include <QAbstractButton>
#include "app_export.h"

class APP_EXPORT AppSwitch : public QAbstractButton {
  Q_OBJECT
 public:
  explicit AppSwitch(QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

 private:
  bool _hovered = false;
};
