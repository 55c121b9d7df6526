#pragma once
// One line of text that ends in an ellipsis when its room is too small.
#include <QWidget>
#include "app_export.h"

class APP_EXPORT AppElidedLabel : public QWidget {
  Q_OBJECT
 public:
  explicit AppElidedLabel(const QString& text, QWidget* parent = nullptr);

  QString text() const { return _text; }
  void setText(const QString& text);
  void setColor(const QColor& color);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _text;
};
