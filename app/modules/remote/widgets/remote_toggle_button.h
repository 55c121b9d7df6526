#pragma once
// A card's switch: a green circle to turn a mode on, a red one to turn it off, and a turning arc
// with "Please Wait..." (disabled) while the switch runs.
#include <QPushButton>
#include "app_export.h"

class QVariantAnimation;

class APP_EXPORT RemoteToggleButton : public QPushButton {
  Q_OBJECT
 public:
  static constexpr QRgb onColor = 0xFF4CAF50;   // green: turns the mode on
  static constexpr QRgb offColor = 0xFFF44336;  // red: turns it off
  static constexpr int iconSize = 16;

  explicit RemoteToggleButton(QWidget* parent = nullptr);

  // busy wins over active; text is what the button offers to do.
  void setState(bool busy, bool active, const QString& activateText, const QString& deactivateText);
  bool isBusy() const { return _busy; }

 private:
  void _paintSpinner(qreal turn);
  QVariantAnimation* _spin;
  bool _busy = false;
};
