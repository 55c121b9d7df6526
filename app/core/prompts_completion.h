#pragma once
// The waiting side of an open prompt: closed once with a result, awaited by the coroutine that showed it.
#include <QObject>
#include <coroutine>
#include "app_export.h"
#include "core/prompts.h"

class APP_EXPORT PromptsCompletion : public QObject {
  Q_OBJECT
 public:
  bool isDone() const { return _done; }
  PromptResult result() const { return _result; }
  // The first call wins; the awaiting coroutine resumes from the event loop, never inside the caller.
  void finish(PromptResult result);

  struct Awaiter {
    PromptsCompletion* completion;
    bool await_ready() const noexcept { return completion->_done; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { completion->_waiter = handle; }
    PromptResult await_resume() const { return completion->_result; }
  };
  Awaiter operator co_await() { return Awaiter{this}; }

 Q_SIGNALS:
  void finished();

 private:
  bool _done = false;
  PromptResult _result;
  std::coroutine_handle<> _waiter;
};
