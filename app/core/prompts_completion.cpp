#include "core/prompts_completion.h"

#include <QCoreApplication>
#include <QTimer>

void PromptsCompletion::finish(PromptResult result) {
  if (_done) return;
  _done = true;
  _result = std::move(result);
  Q_EMIT finished();
  if (std::coroutine_handle<> waiter = std::exchange(_waiter, {})) {
    // The closing click, or the widget being destroyed, is still on the stack.
    QTimer::singleShot(0, QCoreApplication::instance(), [waiter] { waiter.resume(); });
  }
}
