#pragma once
// Prompts for tests: records every prompt and snackbar and answers from a queue of scripted answers.
#include <QStringList>
#include <deque>
#include <memory>
#include <vector>
#include "app_export.h"
#include "core/prompts.h"

struct APP_EXPORT FakePromptAnswer {
  enum class Kind { press, dismiss, closeWith };
  Kind kind = Kind::dismiss;
  QString label;                 // press: the button's label
  std::optional<QString> text;   // press: what the field holds at that moment
  PromptResult result;           // closeWith

  static FakePromptAnswer press(const QString& label, std::optional<QString> text = std::nullopt);
  // A tap outside; a prompt that does not allow it makes show() throw.
  static FakePromptAnswer dismiss();
  // Closed from outside with a result, as a sheet's content or the back step does.
  static FakePromptAnswer closeWith(PromptResult result);
};

struct APP_EXPORT FakePromptRecord {
  PromptKind kind = PromptKind::information;
  QString title, message, initialText, helperText;
  QStringList buttons;
  bool barrierDismissible = true;
  bool enableDrag = true;
  bool hasContent = false;
  bool closed = false;
  PromptResult result;
};

class APP_EXPORT FakePrompts : public Prompts {
 public:
  FakePrompts();
  ~FakePrompts() override;

  // Queued answers are used in order; a prompt with none left stays open (closeTop or answerTop).
  void answer(FakePromptAnswer answer);
  void answerTop(FakePromptAnswer answer);
  const std::vector<FakePromptRecord>& prompts() const { return _records; }
  const std::vector<SnackbarRequest>& snackbars() const { return _snackbars; }
  int pendingAnswers() const { return int(_answers.size()); }

  QCoro::Task<PromptResult> show(PromptRequest request) override;
  bool close(const PromptHandle& handle, PromptResult result = std::nullopt) override;
  void closeTop(PromptResult result = std::nullopt) override;
  int openCount() const override { return int(_open.size()); }
  void showSnackbar(SnackbarRequest request) override { _snackbars.push_back(std::move(request)); }

 private:
  struct Open;
  void _apply(Open& open, const FakePromptAnswer& answer);
  void _finish(Open* open, PromptResult result);

  std::deque<FakePromptAnswer> _answers;
  std::vector<FakePromptRecord> _records;
  std::vector<SnackbarRequest> _snackbars;
  std::vector<std::shared_ptr<Open>> _open;
};
