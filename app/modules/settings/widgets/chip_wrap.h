#pragma once
// A line of views that wraps onto further lines, 4 px apart both ways, no wider than its line width.
#include <QList>
#include <QWidget>
#include "app_export.h"

class APP_EXPORT ChipWrap : public QWidget {
  Q_OBJECT
 public:
  static constexpr int spacing = 4;

  explicit ChipWrap(QWidget* parent = nullptr);

  // Takes ownership; views stand in the order they are added.
  void addView(QWidget* view);
  const QList<QWidget*>& views() const { return _views; }
  // The widest line the views may fill; the owner sets it from the room it has.
  void setLineWidth(int width);
  int lineWidth() const { return _lineWidth; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // Places the views (when apply) and answers the height they take at that width.
  int _arrange(int width, bool apply) const;
  int _naturalWidth() const;

  QList<QWidget*> _views;
  int _lineWidth = 400;
};
