#pragma once
// A short message floating at the bottom of the window: slides in, stays a while, can be swiped away.
#include <QFrame>
#include "app_export.h"
#include "core/prompts.h"

class APP_EXPORT Snackbar : public QFrame {
  Q_OBJECT
 public:
  static constexpr int margin = 10;
  static constexpr int maxWidth = 720;
  static constexpr int slideMs = 300;

  Snackbar(const SnackbarRequest& request, QWidget* window);

  // The kind's colour at 70 % opacity, and the opaque colour it gives over the snackbar's own ground.
  static QColor tint(MiscHelperSnackbarTypes type);
  static QColor background(MiscHelperSnackbarTypes type);
  MiscHelperSnackbarTypes type() const { return _type; }
  // Slides in, then out after the request's duration.
  void open();
  // Slides out (sideways when swiped) and deletes itself.
  void dismiss(int towardsX = 0);

 Q_SIGNALS:
  void closed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QRect _restGeometry() const;

  MiscHelperSnackbarTypes _type;
  int _durationMs;
  bool _closing = false;
  int _dragStartX = -1;
};
