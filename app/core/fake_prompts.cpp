/*
 * Scripted Prompts for tests. show records each request, pushes an Open entry onto a stack and
 * applies queued answers until the prompt completes or the queue runs out. It then awaits the
 * completion. Every close path goes through _finish: it marks the record, deletes any content
 * widget later and finishes the completion.
 */
#include "core/fake_prompts.h"

#include <stdexcept>
#include "core/prompts_completion.h"

FakePromptAnswer FakePromptAnswer::press(const QString& label, std::optional<QString> text) {
  FakePromptAnswer a;
  a.kind = Kind::press;
  a.label = label;
  a.text = std::move(text);
  return a;
}

// The default kind is dismiss, so a default-built answer already is one.
FakePromptAnswer FakePromptAnswer::dismiss() { return {}; }

FakePromptAnswer FakePromptAnswer::closeWith(PromptResult result) {
  FakePromptAnswer a;
  a.kind = Kind::closeWith;
  a.result = std::move(result);
  return a;
}

// The context handed to a button's onPressed: close routes back to the owner's _finish, and
// inputText reports the field's current text.
struct FakePrompts::Open : PromptContext {
  FakePrompts* owner = nullptr;
  // An index into _records, not a pointer, because later prompts push onto the vector and can
  // reallocate it.
  size_t record = 0;
  PromptRequest request;
  QString text;
  PromptsCompletion completion;

  void close(PromptResult result) override { owner->_finish(this, std::move(result)); }
  QString inputText() const override { return text; }
};

FakePrompts::FakePrompts() = default;

FakePrompts::~FakePrompts() {
  while (!_open.empty()) _finish(_open.back().get(), std::nullopt);
}

void FakePrompts::answer(FakePromptAnswer answer) { _answers.push_back(std::move(answer)); }

void FakePrompts::answerTop(FakePromptAnswer answer) {
  if (_open.empty()) throw std::logic_error("no prompt is open");
  // Held in a local copy so the entry outlives its removal from _open should the answer close it.
  std::shared_ptr<Open> top = _open.back();
  _apply(*top, answer);
}

QCoro::Task<PromptResult> FakePrompts::show(PromptRequest request) {
  FakePromptRecord record;
  record.kind = request.kind;
  record.title = request.title;
  record.message = request.message;
  record.initialText = request.initialText;
  record.helperText = request.helperText;
  for (const PromptButton& button : request.buttons) record.buttons << button.label;
  record.barrierDismissible = request.barrierDismissible;
  record.enableDrag = request.enableDrag;
  record.hasContent = !request.content.isNull();
  _records.push_back(record);

  auto open = std::make_shared<Open>();
  open->owner = this;
  open->record = _records.size() - 1;
  open->text = request.initialText;
  open->request = std::move(request);
  _open.push_back(open);
  try {
    // Stops at the first answer that completes the prompt and leaves the rest queued. For example,
    // with [press OK, dismiss] and OK closing the prompt, the dismiss waits for the next prompt.
    while (!open->completion.isDone() && !_answers.empty()) {
      const FakePromptAnswer next = _answers.front();
      _answers.pop_front();
      _apply(*open, next);
    }
  } catch (...) {
    _finish(open.get(), std::nullopt);
    throw;
  }
  co_return co_await open->completion;
}

void FakePrompts::_apply(Open& open, const FakePromptAnswer& answer) {
  switch (answer.kind) {
    case FakePromptAnswer::Kind::press: {
      const auto& buttons = open.request.buttons;
      auto it = std::find_if(buttons.begin(), buttons.end(), [&](const PromptButton& b) { return b.label == answer.label; });
      if (it == buttons.end()) throw std::logic_error("the prompt has no button " + answer.label.toStdString());
      if (answer.text) open.text = *answer.text;
      // Pressing only runs the handler; the prompt stays open unless onPressed calls close.
      if (it->onPressed) it->onPressed(open);
      return;
    }
    case FakePromptAnswer::Kind::dismiss:
      if (!open.request.barrierDismissible) throw std::logic_error("the prompt cannot be dismissed");
      open.close(std::nullopt);
      return;
    case FakePromptAnswer::Kind::closeWith:
      open.close(answer.result);
      return;
  }
}

void FakePrompts::_finish(Open* open, PromptResult result) {
  auto it = std::find_if(_open.begin(), _open.end(), [open](const auto& p) { return p.get() == open; });
  // A prompt already finished is ignored, so a second close does nothing.
  if (it == _open.end()) return;
  std::shared_ptr<Open> keep = *it;
  _open.erase(it);
  _records[keep->record].closed = true;
  _records[keep->record].result = result;
  if (keep->request.content) keep->request.content->deleteLater();
  keep->completion.finish(std::move(result));
}

bool FakePrompts::close(const PromptHandle& handle, PromptResult result) {
  const auto it = std::find_if(_open.begin(), _open.end(), [&](const auto& p) { return p->request.handle == handle; });
  if (it == _open.end()) return false;
  _finish(it->get(), std::move(result));
  return true;
}

void FakePrompts::closeTop(PromptResult result) {
  if (!_open.empty()) _finish(_open.back().get(), std::move(result));
}
