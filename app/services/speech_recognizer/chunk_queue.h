#pragma once
// The audio chunks of one recognition run, waiting for the loop that feeds them to the engine.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <optional>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>
#include "services/speech_recognizer/wake_up.h"

class ChunkQueue : public QObject {
  Q_OBJECT
 public:
  void push(const QByteArray& chunk) {
    if (_closed) return;
    _chunks.append(chunk);
    Q_EMIT changed();
  }
  void close() {
    _closed = true;
    Q_EMIT changed();
  }
  bool isClosed() const { return _closed; }
  // The next chunk; none once the queue is closed and empty.
  QCoro::Task<std::optional<QByteArray>> next() {
    while (_chunks.isEmpty() && !_closed) {
      WakeUp wake;
      connect(this, &ChunkQueue::changed, &wake, &WakeUp::woken);
      co_await qCoro(&wake, &WakeUp::woken);
    }
    std::optional<QByteArray> chunk;
    if (!_chunks.isEmpty()) chunk = _chunks.takeFirst();
    co_return chunk;  // of the exact type: this compiler miscounts a converted co_return value
  }

 Q_SIGNALS:
  void changed();

 private:
  QList<QByteArray> _chunks;
  bool _closed = false;
};
