#pragma once
// Lays its items out in rows, wrapping to a new row when the width runs out, each row centred.
#include <QLayout>
#include <QList>
#include "app_export.h"

class APP_EXPORT CenteredFlowLayout : public QLayout {
 public:
  explicit CenteredFlowLayout(QWidget* parent = nullptr, int spacing = 2);
  ~CenteredFlowLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override { return int(_items.size()); }
  QLayoutItem* itemAt(int index) const override { return _items.value(index); }
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return _arrange(QRect(0, 0, width, 0), false); }
  void setGeometry(const QRect& rect) override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;

 private:
  int _arrange(const QRect& rect, bool place) const;
  QList<QLayoutItem*> _items;
};
