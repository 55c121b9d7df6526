#include "core/clock.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

// The clock that the scroll engine and the other timed code use when no test replaces it.
TEST(SteadyClock, CountsMillisecondsAsTheSystemTimerDoesAndNeverGoesBack) {
  const Clock clock = steadyClock();
  QElapsedTimer reference;
  reference.start();
  const qint64 start = clock();
  qint64 previous = start;
  for (int i = 0; i < 6; ++i) {
    QThread::msleep(10);
    const qint64 now = clock();
    EXPECT_GE(now, previous);
    previous = now;
  }
  const qint64 measured = clock() - start;
  const qint64 expected = reference.elapsed();
  EXPECT_GE(measured, 60);
  EXPECT_NEAR(double(measured), double(expected), 5.0);
}
