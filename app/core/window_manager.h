#pragma once
// The desktop window-control facility: size, position, title, maximise, full screen.
#include <QObject>
#include <QPointer>
#include <QSize>
#include <functional>
#include <qcoro/qcorotask.h>
#include "app_export.h"

class QWidget;

class APP_EXPORT WindowManager : public QObject {
  Q_OBJECT
 public:
  static WindowManager& instance();

  void attach(QWidget* window);
  QWidget* window() const { return _window; }

  void setMinimumSize(QSize size);
  void setSize(QSize size);
  void center();
  void setTitle(const QString& title);
  void show();
  void maximize();
  void unmaximize();
  bool isMaximized() const;
  void minimize();
  void setFullScreen(bool on);
  bool isFullScreen() const;
  void close();
  // Starts moving the window with the pointer (title-bar drag).
  void startDragging();

  // Asked before the window closes in any way (its button, the window manager, the session
  // ending): false keeps it open. None lets every close through.
  using CloseGuard = std::function<QCoro::Task<bool>()>;
  void setCloseGuard(CloseGuard guard);
  // Whether the guard is asking right now.
  bool isAskingToClose() const { return _asking; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 Q_SIGNALS:
  void stateChanged();

 private:
  QCoro::Task<> _askThenClose();
  void _closeTheRest();
  QPointer<QWidget> _window;
  CloseGuard _closeGuard;
  bool _asking = false;
  bool _closeConfirmed = false;
};
