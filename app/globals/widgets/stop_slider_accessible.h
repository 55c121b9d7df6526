#pragma once
// What a screen reader is told of a stop slider: a slider with its value, the text its owner
// shows for it, and steps from stop to stop. Of a range, the end the arrow keys move.
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include "app_export.h"

class StopSlider;

class APP_EXPORT StopSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit StopSliderAccessible(StopSlider* widget);
  // Makes every stop slider answer with this interface; once for the run.
  static void install();

  void* interface_cast(QAccessible::InterfaceType t) override;
  QString text(QAccessible::Text t) const override;

  QVariant currentValue() const override;
  void setCurrentValue(const QVariant& value) override;
  QVariant maximumValue() const override;
  QVariant minimumValue() const override;
  QVariant minimumStepSize() const override;

 private:
  StopSlider* _slider() const;
};
