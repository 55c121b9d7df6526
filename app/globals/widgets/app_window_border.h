#pragma once
// On desktop systems a one-pixel border in the theme's dark colour around the frameless window's content.
#include <QWidget>
#include "app_export.h"

class APP_EXPORT AppWindowBorder : public QWidget {
  Q_OBJECT
 public:
  static constexpr int borderWidth = 1;

  // Takes the content as its child.
  explicit AppWindowBorder(QWidget* content, QWidget* parent = nullptr);
  QWidget* content() const { return _content; }
  bool hasBorder() const { return _border; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* _content;
  bool _border;
};
