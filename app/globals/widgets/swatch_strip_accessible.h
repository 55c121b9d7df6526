#pragma once
// What a screen reader is told of a strip of colour swatches: a list whose items are the swatches,
// each by its colour's name, the chosen one selected and the keyboard's one focused.
#include <QAccessibleWidget>
#include "app_export.h"

namespace detail {
class SwatchStrip;
}

class APP_EXPORT SwatchStripAccessible : public QAccessibleWidget {
 public:
  explicit SwatchStripAccessible(detail::SwatchStrip* strip);
  ~SwatchStripAccessible() override;
  // Makes every swatch strip answer with this interface; once for the run.
  static void install();

  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;
  QAccessibleInterface* focusChild() const override;

  detail::SwatchStrip* strip() const;

 private:
  mutable QList<QAccessible::Id> _items;
};
