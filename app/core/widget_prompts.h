#pragma once
// Prompts shown in the application window: modal panels over a barrier, sheets and snackbars.
#include <QPointer>
#include <QWidget>
#include <deque>
#include <memory>
#include <vector>
#include "app_export.h"
#include "core/prompts.h"

class Snackbar;
class PromptsCompletion;

class APP_EXPORT WidgetPrompts : public Prompts {
 public:
  // Null window: the window the window manager holds when a prompt is shown.
  explicit WidgetPrompts(QWidget* window = nullptr);
  ~WidgetPrompts() override;

  QCoro::Task<PromptResult> show(PromptRequest request) override;
  bool close(const PromptHandle& handle, PromptResult result = std::nullopt) override;
  void closeTop(PromptResult result = std::nullopt) override;
  int openCount() const override { return int(_open.size()); }
  void showSnackbar(SnackbarRequest request) override;

  // The panel of the topmost open prompt (a PromptDialog or a BottomSheet), for tests and focus.
  QWidget* topPanel() const;
  Snackbar* currentSnackbar() const;

 private:
  struct Open;
  QWidget* _host() const;
  void _finish(Open* open, PromptResult result);
  void _nextSnackbar();

  QPointer<QWidget> _window;
  std::vector<std::shared_ptr<Open>> _open;
  std::deque<SnackbarRequest> _snackbars;
  QPointer<Snackbar> _snackbar;
};
