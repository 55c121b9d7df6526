#pragma once
// The script tabs of the open document: how many there are and which one is selected. The
// controller replaces it (never resizes it) whenever the script list changes or another document
// opens; the tab bar and the script views follow it.
#include <QObject>
#include "app_export.h"

class QVariantAnimation;

class APP_EXPORT ScriptTabController : public QObject {
  Q_OBJECT
 public:
  static constexpr int animationMs = 300;

  ScriptTabController(int length, int initialIndex, QObject* parent = nullptr);

  int length() const { return _length; }
  int index() const { return _index; }
  int previousIndex() const { return _previousIndex; }
  // Selects a tab (clamped to the tabs there are): the index changes at once, and the change then
  // animates from the previous tab to this one.
  void animateTo(int index);
  // While the change animates: the position between the previous tab and the selected one.
  bool indexIsChanging() const;
  double animationValue() const { return _value; }

 Q_SIGNALS:
  void indexChanged(int index);
  // Every frame of the change, and once more at its end (value == index).
  void animationChanged(double value);

 private:
  int _length;
  int _index;
  int _previousIndex;
  double _value;
  QVariantAnimation* _animation;
};
