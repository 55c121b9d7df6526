#pragma once
// The loading pictures of the prompter: a dual ring or a wave of bars, one turn per period.
#include <QElapsedTimer>
#include <QWidget>
#include "app_export.h"

class QTimer;

class APP_EXPORT PrompterSpinner : public QWidget {
  Q_OBJECT
 public:
  enum class Kind { dualRing, wave };
  static constexpr int defaultSize = 128;
  static constexpr int periodMs = 1200;

  PrompterSpinner(Kind kind, const QColor& color, QWidget* parent = nullptr);
  Kind kind() const { return _kind; }
  // Where in its turn the picture is, 0 to 1; tests fix it to draw a known frame.
  void setPhase(double phase);

  QSize sizeHint() const override { return {defaultSize, defaultSize}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double _phase() const;

  Kind _kind;
  QColor _color;
  QTimer* _timer;
  QElapsedTimer _clock;
  double _fixedPhase = -1;
};
