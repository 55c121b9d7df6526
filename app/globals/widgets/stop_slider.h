#pragma once
// A slider that snaps to equal stops, with one thumb or two (a range). The thumbs are drawn where
// the owner's values lie, which may fall between stops; a drag or key press reports the stop chosen.
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include "app_export.h"
#include "globals/widgets/settings_content_values.h"

class QLabel;

class APP_EXPORT StopSlider : public QWidget {
  Q_OBJECT
 public:
  using Stops = SettingsContentValues::Stops;
  static constexpr int thumbSize = 18;

  StopSlider(Stops stops, bool range, QWidget* parent = nullptr);
  ~StopSlider() override;

  const Stops& stops() const { return _stops; }
  bool isRange() const { return _range; }
  void setValue(double value);
  void setValues(double start, double end);
  double value() const { return _values[0]; }
  double start() const { return _values[0]; }
  double end() const { return _values[1]; }
  // The value the arrow keys move (a range's active end), and what the slider says of its values.
  double activeValue() const;
  QString valueText() const;
  // As a key press would: the active thumb to the stop nearest the value, reported as chosen.
  void chooseNearest(double value);
  // The colour of the thumbs and of the chosen part of the track.
  void setColor(const QColor& color);

  // Where a stop and a thumb lie, in the slider's coordinates.
  qreal stopX(int stop) const;
  QPointF thumbCenter(int thumb) const;
  bool isDragging() const { return _dragThumb >= 0; }
  // While a thumb is dragged, each thumb's value written so shows above it; none: no labels.
  void setValueLabel(std::function<QString(double)> label);
  // The labels shown now, from the first thumb on; empty when none is.
  QStringList shownValueLabels() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 Q_SIGNALS:
  // One thumb: the stop the user chose.
  void stopChosen(int stop);
  // A range: both ends after the user moved one of them to a stop.
  void rangeChosen(double start, double end);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  qreal _xFor(double value) const;
  int _stopAt(qreal x) const;
  int _currentStop(int thumb) const;
  void _choose(int thumb, int stop);
  void _placeValueLabels();

  Stops _stops;
  bool _range;
  std::array<double, 2> _values{0, 0};
  std::array<int, 2> _lastStop{-1, -1};
  int _dragThumb = -1;
  int _activeThumb = 0;
  bool _hovered = false;
  QColor _color;
  std::function<QString(double)> _valueLabel;
  // On the window, so that they may stand above the slider's own strip.
  std::array<QPointer<QLabel>, 2> _labels;
};
