#pragma once
// The host's main window: created hidden with the application's own frame; App fills it.
#include <QMainWindow>

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(QWidget* parent = nullptr);
};
