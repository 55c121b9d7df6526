// The yardstick of bench_startup: a bare Qt window of the application's size, built with the same
// flags, that paints once and waits.
#include <QApplication>
#include <QPainter>
#include <QWidget>

namespace {
class BareWindow : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0x21, 0x96, 0xF3)); }
};
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  BareWindow window;
  window.setWindowFlag(Qt::FramelessWindowHint, true);
  window.resize(960, 720);
  window.show();
  return app.exec();
}
