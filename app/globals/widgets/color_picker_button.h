#pragma once
// The colour swatch of a settings row: shows the colour and opens the palette picker in a dialog.
#include <QAbstractButton>
#include <QColor>
#include <qcoro/qcorotask.h>
#include "app_export.h"

class APP_EXPORT ColorPickerButton : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr int side = 32;
  static constexpr int radius = 8;

  explicit ColorPickerButton(const QColor& color, QWidget* parent = nullptr);

  QColor color() const { return _color; }
  void setColor(const QColor& color);
  // Opens the picker dialog; completes when it closes. A tapped shade closes the dialog first
  // and is reported afterwards through colorChanged.
  QCoro::Task<> pick();

  QSize sizeHint() const override { return {side, side}; }

 Q_SIGNALS:
  void colorChanged(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor _color;
  bool _open = false;
};
