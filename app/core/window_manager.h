#pragma once
// The desktop window-control facility: size, position, title, maximise, full screen.
#include <QObject>
#include <QPointer>
#include <QSize>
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

 Q_SIGNALS:
  void stateChanged();

 private:
  QPointer<QWidget> _window;
};
