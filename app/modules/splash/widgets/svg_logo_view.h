#pragma once
// An SVG picture drawn at a given width, keeping its aspect ratio, centred in its space.
#include <QSvgRenderer>
#include <QWidget>
#include "app_export.h"

class APP_EXPORT SvgLogoView : public QWidget {
  Q_OBJECT
 public:
  explicit SvgLogoView(const QString& resourcePath, QWidget* parent = nullptr);
  void setLogoWidth(double width);
  double logoWidth() const { return _width; }
  bool isValid() const { return _renderer.isValid(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QSvgRenderer _renderer;
  double _width = 640;
};
