#pragma once
// One entry of the navigation drawer: an icon and a label, marked when its screen is shown.
#include <QAbstractButton>
#include "app_export.h"

class APP_EXPORT AppDrawerEntry : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr int entryHeight = 48;

  // route: the screen it leads to; empty for entries that open something else.
  AppDrawerEntry(const QString& iconName, const QString& text, const QString& route, QWidget* parent = nullptr);

  const QString& route() const { return _route; }
  bool isSelected() const { return _selected; }
  void setSelected(bool selected);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString _iconName;
  QString _route;
  bool _selected = false;
  bool _hovered = false;
};
