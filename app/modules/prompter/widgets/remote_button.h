#pragma once
// The large button of the on-screen remote: an icon and a label on a gradient surface, optionally
// inside a dark ring of the same shape.
#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QMargins>
#include <QSizeF>
#include <functional>
#include <optional>
#include "app_export.h"
#include "globals/models/app_settings.h"
#include "modules/prompter/widgets/relative_null_rect.h"

class QPainterPath;

struct RemoteButtonOptions {
  QString icon;
  QColor iconColor;
  QString label;
  int iconSize = 48;
  qreal labelFontSize = 9;
  RelativeNullRect iconPosition;
  RelativeNullRect labelPosition;
  QMargins margin{6, 6, 6, 6};
  QSizeF innerSpacing{12, 12};  // horizontal, vertical
  bool circular = false;
  std::optional<QMargins> ringSpacing;
  std::function<void()> onTap;
  int iconQuarterTurns = 0;
};

class APP_EXPORT RemoteButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit RemoteButton(RemoteButtonOptions options, QWidget* parent = nullptr);

  const RemoteButtonOptions& options() const { return _options; }
  // Changes what the button shows (the play/pause button flips between its two faces).
  void setFace(const QString& icon, const QColor& iconColor, const QString& label);

  // The gradient colours: the applied theme's dark, normal and light base colours in the light
  // mode, the fixed dark greys in every other mode; the mode defaults to the one in the settings.
  static QList<QColor> _getColors(std::optional<ThemeMode> themeMode = std::nullopt);
  static QList<qreal> _getStops() { return {0.0, 0.75, 1.0}; }
  static QList<QColor> darkColors();

  // The surface the tap belongs to, and the whole shape (ring included) in widget coordinates.
  QRectF surfaceRect() const;
  QRectF outerRect() const;
  // The shape that takes the tap.
  QPainterPath surfaceShape() const;

  static constexpr qreal cornerRadius = 12;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool hitButton(const QPoint& pos) const override;

 private:
  QPainterPath _shape(const QRectF& rect) const;
  void _paintSurface(QPainter& painter, const QRectF& rect, const QList<QColor>& colors) const;
  void _paintContent(QPainter& painter, const QRectF& rect) const;
  void _updateMask();

  RemoteButtonOptions _options;
};
