#pragma once
// One entry of the account screen: an icon and a text in the primary text colour.
#include <QAbstractButton>
#include "app_export.h"

class APP_EXPORT AccountEntry : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr int entryHeight = 56;

  AccountEntry(const QString& iconName, const QString& text, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString _iconName;
  bool _hovered = false;
};
