#pragma once
// The microphone test's level meter: a grey bar 120 x 24 with a green fill for the level between
// -40 and 0 dB, and the level in its middle. Shows 0 dB and an empty bar until the first level, and
// an empty bar that says so once the microphone has stopped.
#include <QWidget>
#include <optional>
#include "app_export.h"

class APP_EXPORT VoiceLevelMeter : public QWidget {
  Q_OBJECT
 public:
  static constexpr int meterWidth = 120;
  static constexpr int meterHeight = 24;

  explicit VoiceLevelMeter(QWidget* parent = nullptr);

  void setLevel(double dbfs);
  // The stream ended: levels that still arrive change nothing.
  void setStopped();
  bool isStopped() const { return _stopped; }
  std::optional<double> level() const { return _level; }
  double fill() const;
  QString text() const;

  QSize sizeHint() const override { return {meterWidth, meterHeight}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<double> _level;
  bool _stopped = false;
};
