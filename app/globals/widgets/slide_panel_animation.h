#pragma once
// The sliding value of a panel, 0 in view and 1 out of view, with its closing and opening curves.
#include <QEasingCurve>
#include <QObject>
#include "app_export.h"

class QVariantAnimation;

class APP_EXPORT SlidePanelAnimation : public QObject {
  Q_OBJECT
 public:
  enum class Status { inView, closing, outOfView, opening };

  SlidePanelAnimation(qreal initialValue, int durationMs, QObject* parent = nullptr);

  qreal value() const { return _value; }
  // The value through the curve of the movement under way.
  qreal curvedValue() const;
  Status status() const { return _status; }
  bool isOutOfView() const { return _status == Status::outOfView; }
  int durationMs() const { return _durationMs; }

  // Moves towards 1 or 0 from wherever the value stands, taking the share of the full
  // duration that the remaining distance needs.
  void close();
  void open();

  // Exponential ease-out while closing, exponential ease-in while opening.
  static qreal closingCurve(qreal t);
  static qreal openingCurve(qreal t);

 Q_SIGNALS:
  void valueChanged(qreal value);
  void statusChanged(SlidePanelAnimation::Status status);

 private:
  void animateTo(qreal target);
  void setValue(qreal value);
  void setStatus(Status status);

  QVariantAnimation* _animation;
  qreal _value;
  int _durationMs;
  Status _status;
  // The curve belongs to the movement that started from rest, so reversing half-way does not
  // make the panel jump from one curve to the other.
  bool _closingCurve = true;
};
