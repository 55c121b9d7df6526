/*
 * Presents a StopSlider to assistive technology as a slider with a value interface. Every value is
 * read from or written through the slider: the current value is the active end, a set value picks
 * the nearest stop, and one step is one stop.
 */
#include "globals/widgets/stop_slider_accessible.h"

#include "globals/widgets/stop_slider.h"

StopSliderAccessible::StopSliderAccessible(StopSlider* widget) : QAccessibleWidget(widget, QAccessible::Slider) {}

void StopSliderAccessible::install() {
  // A static flag, so the factory is added once however many sliders are built.
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
    auto* widget = qobject_cast<StopSlider*>(object);
    // Other objects get null, which leaves them to other factories or Qt's default.
    return widget ? new StopSliderAccessible(widget) : nullptr;
  });
}

StopSlider* StopSliderAccessible::_slider() const { return static_cast<StopSlider*>(widget()); }

void* StopSliderAccessible::interface_cast(QAccessible::InterfaceType t) {
  if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
  return QAccessibleWidget::interface_cast(t);
}

QString StopSliderAccessible::text(QAccessible::Text t) const {
  if (t == QAccessible::Value) return _slider()->valueText();
  return QAccessibleWidget::text(t);
}

QVariant StopSliderAccessible::currentValue() const { return _slider()->activeValue(); }

void StopSliderAccessible::setCurrentValue(const QVariant& value) { _slider()->chooseNearest(value.toDouble()); }

QVariant StopSliderAccessible::maximumValue() const { return _slider()->stops().max; }

QVariant StopSliderAccessible::minimumValue() const { return _slider()->stops().min; }

QVariant StopSliderAccessible::minimumStepSize() const { return _slider()->stops().step(); }
