#pragma once
// The script tabs of the open document: how many there are and which one is selected. The
// controller replaces it (never resizes it) whenever the script list changes or another document
// opens; the tab bar and the script views follow it.
#include <QObject>
#include "app_export.h"

class APP_EXPORT ScriptTabController : public QObject {
  Q_OBJECT
 public:
  ScriptTabController(int length, int initialIndex, QObject* parent = nullptr);

  int length() const { return _length; }
  int index() const { return _index; }
  int previousIndex() const { return _previousIndex; }
  // Selects a tab (clamped to the tabs there are); the views follow at once.
  void animateTo(int index);

 Q_SIGNALS:
  void indexChanged(int index);

 private:
  int _length;
  int _index;
  int _previousIndex;
};
