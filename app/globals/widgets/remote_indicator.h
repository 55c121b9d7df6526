#pragma once
// The title bar's badge of the remote link: this device is a host (orange until a controller
// connects, then green) or a controller (green); nothing at all otherwise.
#include <QPointer>
#include <QWidget>
#include "app_export.h"

class RemoteManagerService;

class APP_EXPORT RemoteIndicator : public QWidget {
  Q_OBJECT
 public:
  static constexpr int boxSize = 28;
  static constexpr int gap = 8;
  static constexpr int iconSize = 20;
  static constexpr QRgb hostWaitingColor = 0xFFFF9800;  // orange
  static constexpr QRgb connectedColor = 0xFF4CAF50;    // green

  // The registered service when none is given.
  explicit RemoteIndicator(RemoteManagerService* service = nullptr, QWidget* parent = nullptr);

  enum class Badge { none, hostWaiting, hostControlled, controller };
  Badge badge() const { return _badge; }
  QString tooltipText() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void _refresh();
  QPointer<RemoteManagerService> _service;
  Badge _badge = Badge::none;
};
