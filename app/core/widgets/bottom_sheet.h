#pragma once
// A sheet from the bottom edge over a blurred copy of what lies behind it; can be dragged down to close.
#include <QImage>
#include <QWidget>
#include "app_export.h"

class APP_EXPORT BottomSheet : public QWidget {
  Q_OBJECT
 public:
  static constexpr int cornerRadius = 12;
  static constexpr double blurSigma = 5.0;

  // Takes ownership of content.
  BottomSheet(QWidget* content, bool enableDrag, QWidget* parent = nullptr);

  // The picture of the window behind the sheet (window coordinates); blurred where the sheet covers it.
  void setBackdrop(const QImage& windowPicture);
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

  // Gaussian blur with the given sigma in both directions.
  static QImage blurred(const QImage& image, double sigma);

 Q_SIGNALS:
  void draggedAway();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QWidget* _content;
  bool _enableDrag;
  QImage _backdrop;
  int _dragStartY = -1;
  int _restY = 0;
};
