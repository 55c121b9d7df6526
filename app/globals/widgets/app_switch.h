#pragma once
// An on/off switch in the theme's toggle colours: a track with a round thumb that slides across.
#include <QAbstractButton>
#include <optional>
#include "app_export.h"

class APP_EXPORT AppSwitch : public QAbstractButton {
  Q_OBJECT
 public:
  explicit AppSwitch(QWidget* parent = nullptr);

  // The colour of a switch that is on; none: the theme's toggle colour. Forms on the page
  // background use the primary text colour, which the theme's colours would not stand out against.
  void setAccent(std::optional<QColor> color);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

 private:
  bool _hovered = false;
  std::optional<QColor> _accent;
};
