#pragma once
// The title of the page frame's bar; on desktop systems also the window's own title bar:
// dragging it moves the window, a double click maximises or restores, and the window buttons follow it.
#include <QList>
#include <QPointer>
#include <QWidget>
#include "app_export.h"

class AppWindowButton;
class QHBoxLayout;

class APP_EXPORT AppBarTitle : public QWidget {
  Q_OBJECT
 public:
  // The room between the screen's actions and the window buttons, a rule in its middle.
  static constexpr int separatorWidth = 33;

  AppBarTitle(QWidget* title, Qt::Alignment alignment, QWidget* parent = nullptr);

  QWidget* title() const { return _title; }
  // Views placed between the title and the window buttons.
  void setActions(const QList<QWidget*>& actions);
  AppWindowButton* windowButton(int kind) const;
  // Between the actions and the window buttons; null off desktop systems, shown while an action is.
  QWidget* separator() const { return _separator; }

 Q_SIGNALS:
  // Presses on the title view itself, for the page frame's gesture.
  void titleTapped();
  void titleLongPressed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void _toggleMaximized();
  void _syncMaximized();
  void _syncSeparator();

  QWidget* _title;
  QHBoxLayout* _layout;
  QList<AppWindowButton*> _buttons;
  QWidget* _separator = nullptr;
  QList<QPointer<QWidget>> _actions;
  QPointF _pressPos;
  bool _pressed = false;
};
