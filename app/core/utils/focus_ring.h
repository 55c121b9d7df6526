#pragma once
// The frame that shows which control has the keyboard focus: drawn over the edge of any control
// that takes focus, in both modes, in two tones that stand out from any ground, so that none is left
// without one whatever it paints itself or lies on. Text fields and lists show their focus their own way.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include "app_export.h"

class APP_EXPORT FocusRing : public QObject {
  Q_OBJECT
 public:
  // Watches the whole application, once; later calls change nothing.
  static void install();
  // A control that shows its focus otherwise (or must not be framed, as the running prompter's
  // full-window text) sets this property to true.
  static constexpr const char* hiddenProperty = "focusRingHidden";
  // Whether a control taking focus for that reason gets the frame.
  static bool framesFocusOf(const QWidget* widget, Qt::FocusReason reason);
  // The whole frame: a light line and a dark one, half of it each.
  static constexpr int width = 4;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _attach(QWidget* widget);
  void _detach();

  QPointer<QWidget> _target;
  QPointer<QWidget> _frame;
};
