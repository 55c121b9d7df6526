#pragma once
// One wake-up of a coroutine that waits for a signal. Qt hands a waiting coroutine its signal
// through the event queue, so each wait takes it on an object of its own: wake-ups still queued
// when the wait has moved on, or its coroutine has ended, go with that object instead of resuming
// what is no longer waiting.
#include <QObject>

class WakeUp : public QObject {
  Q_OBJECT
 Q_SIGNALS:
  void woken();
};
