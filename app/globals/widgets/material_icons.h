#pragma once
// Material icon glyphs from the system's icon font, with a drawn stand-in when the font is missing.
#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include "app_export.h"

class QPainter;

class APP_EXPORT MaterialIcons {
 public:
  MaterialIcons() = delete;

  // Where the font is looked for; the Debian package installs it here.
  static QString defaultFontPath();
  // Loads the font on first use; false when it cannot be loaded (the stand-in glyphs are drawn then).
  static bool isAvailable();
  static QString family();
  // The font at a pixel size; the application's default font when the icon font is missing.
  static QFont font(int pixelSize);

  // The code point of an icon name ("chevron_left"), 0 when the name is unknown.
  static char32_t codePoint(const QString& name);

  // Draws the icon centred in box (its size is the smaller side), turned by quarterTurns clockwise.
  static void paint(QPainter& painter, const QRectF& box, const QString& name, const QColor& color,
                    int quarterTurns = 0);
  static QPixmap pixmap(const QString& name, int size, const QColor& color, qreal devicePixelRatio = 1.0);
  // The icon in `color` inside a one-pixel edge of `edge`: a swatch that shows where it is on a
  // ground of its own lightness.
  static QPixmap edgedPixmap(const QString& name, int size, const QColor& color, const QColor& edge,
                             qreal devicePixelRatio = 1.0);

  // Tests point this at a missing file to check the stand-in glyphs; only before the first use.
  static void setFontPathForTesting(const QString& path);

 private:
  static void paintFallback(QPainter& painter, const QRectF& box, const QString& name, const QColor& color);
};
