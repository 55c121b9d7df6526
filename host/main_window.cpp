#include "main_window.h"

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  // The application draws its own title bar and window buttons.
  setWindowFlag(Qt::FramelessWindowHint, true);
  setAttribute(Qt::WA_TranslucentBackground, false);
}
