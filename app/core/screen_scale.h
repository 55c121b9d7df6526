#pragma once
// The screen-scaling layer: views give some lengths in design pixels of a 960 x 720 window, and the
// layer turns them into pixels of the window the application runs in, telling its views to rebuild
// when that window changes size.
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include "app_export.h"

class QWidget;

class APP_EXPORT ScreenScale : public QObject {
  Q_OBJECT
 public:
  static constexpr double designWidth = 960;
  static constexpr double designHeight = 720;

  static ScreenScale& instance();

  // Follows the size of root, the application's root view; until then the design size stands.
  void follow(QWidget* root);
  QSizeF windowSize() const;

  // A length marked for width scaling: × window width ÷ 960.
  double w(double designPixels) const { return scaledWidth(designPixels, windowSize()); }
  // A length marked for height scaling: × window height ÷ 720.
  double h(double designPixels) const { return scaledHeight(designPixels, windowSize()); }
  // Font sizes scale with the width.
  double sp(double designFontSize) const { return scaledWidth(designFontSize, windowSize()); }

  static double scaledWidth(double designPixels, QSizeF window) { return designPixels * window.width() / designWidth; }
  static double scaledHeight(double designPixels, QSizeF window) { return designPixels * window.height() / designHeight; }

 Q_SIGNALS:
  // The window changed size: views that use the layer rebuild their scaled parts.
  void changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> _root;
};
