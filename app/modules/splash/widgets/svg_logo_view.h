#pragma once
// An SVG picture drawn at a given width, keeping its aspect ratio, centred in its space (drawn as
// MiscHelper::drawSvg draws, so the SVG library is loaded only once the picture is first painted).
#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QWidget>
#include "app_export.h"

class APP_EXPORT SvgLogoView : public QWidget {
  Q_OBJECT
 public:
  explicit SvgLogoView(const QString& resourcePath, QWidget* parent = nullptr);
  void setLogoWidth(double width);
  double logoWidth() const { return _width; }
  bool isValid() const { return !_natural.isEmpty(); }
  // Where the picture is drawn in the view, in its own coordinates; empty when nothing is drawn.
  QRectF logoRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QByteArray _bytes;
  QSize _natural;
  QImage _drawn;  // the picture at the last size it was painted, in device pixels
  double _width = 640;
};
