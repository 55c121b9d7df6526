#include "core/widget_prompts.h"

#include <QLineEdit>
#include <stdexcept>
#include "core/async.h"
#include "core/prompts_completion.h"
#include "core/window_manager.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/prompt_dialog.h"
#include "core/widgets/prompt_overlay.h"
#include "core/widgets/snackbar.h"

struct WidgetPrompts::Open : PromptContext {
  WidgetPrompts* owner = nullptr;
  PromptHandle handle;
  QPointer<PromptOverlay> overlay;
  QPointer<QLineEdit> input;
  PromptsCompletion completion;

  void close(PromptResult result) override { owner->_finish(this, std::move(result)); }
  QString inputText() const override { return input ? input->text() : QString(); }
};

WidgetPrompts::WidgetPrompts(QWidget* window) : _window(window) {}

WidgetPrompts::~WidgetPrompts() {
  _snackbars.clear();
  if (_snackbar) {
    // Only its own closing, which would show the next one: Qt's style sheets learn from its other
    // connections that it is gone, and a style sheet set later would reach a deleted widget.
    QObject::disconnect(_snackbar, &Snackbar::closed, nullptr, nullptr);
    delete _snackbar.data();
  }
  while (!_open.empty()) _finish(_open.back().get(), std::nullopt);
}

QWidget* WidgetPrompts::_host() const { return _window ? _window.data() : WindowManager::instance().window(); }

QWidget* WidgetPrompts::topPanel() const {
  if (_open.empty() || !_open.back()->overlay) return nullptr;
  return _open.back()->overlay->panel();
}

QCoro::Task<PromptResult> WidgetPrompts::show(PromptRequest request) {
  QWidget* window = _host();
  if (!window) {
    if (request.content) request.content->deleteLater();
    throw std::runtime_error("Prompts need the application window");
  }
  auto open = std::make_shared<Open>();
  open->owner = this;
  open->handle = request.handle;
  Open* raw = open.get();

  QWidget* panel = nullptr;
  PromptOverlay::Placement placement = PromptOverlay::Placement::center;
  if (request.kind == PromptKind::bottomSheet) {
    // The picture behind the sheet is taken before the barrier covers it.
    const QImage behind = window->grab().toImage();
    auto* sheet = new BottomSheet(request.content, request.enableDrag);
    sheet->setBackdrop(behind);
    QObject::connect(sheet, &BottomSheet::draggedAway, &raw->completion, [raw] { raw->close(std::nullopt); });
    panel = sheet;
    placement = PromptOverlay::Placement::bottom;
  } else {
    auto* dialog = new PromptDialog(request);
    raw->input = dialog->inputField();
    QObject::connect(dialog, &PromptDialog::buttonPressed, &raw->completion,
                     [raw, buttons = request.buttons](int index) {
                       const auto& action = buttons.value(index).onPressed;
                       if (!action) return;
                       try {
                         action(*raw);
                       } catch (...) {
                         reportAsyncError(currentExceptionText(), QString());
                       }
                     });
    panel = dialog;
  }
  auto* overlay = new PromptOverlay(window, panel, placement);
  raw->overlay = overlay;
  QObject::connect(overlay, &PromptOverlay::barrierTapped, &raw->completion,
                   [raw, dismissible = request.barrierDismissible] {
                     if (dismissible) raw->close(std::nullopt);
                   });
  // Escape is the way out of what a tap outside closes, of a message (as its OK), and it is Cancel
  // where a Cancel button answers the question (a confirmation, an input, a progress that can be
  // left); a prompt that must be answered stays.
  const bool escapes = request.barrierDismissible || request.kind == PromptKind::information ||
                       request.kind == PromptKind::confirmation || request.kind == PromptKind::input ||
                       (request.kind == PromptKind::progress && !request.buttons.isEmpty());
  QObject::connect(overlay, &PromptOverlay::escapePressed, &raw->completion, [raw, escapes] {
    if (escapes) raw->close(std::nullopt);
  });
  // Closing the window takes the prompt with it; its caller still gets an answer.
  QObject::connect(overlay, &QObject::destroyed, &raw->completion, [raw] { raw->close(std::nullopt); });
  _open.push_back(open);
  overlay->open();
  if (_snackbar) _snackbar->raise();

  co_return co_await open->completion;
}

void WidgetPrompts::_finish(Open* open, PromptResult result) {
  auto it = std::find_if(_open.begin(), _open.end(), [open](const auto& p) { return p.get() == open; });
  if (it == _open.end()) return;
  std::shared_ptr<Open> keep = *it;
  _open.erase(it);
  if (PromptOverlay* overlay = keep->overlay) {
    QObject::disconnect(overlay, &QObject::destroyed, &keep->completion, nullptr);
    overlay->hide();
    overlay->deleteLater();
  }
  keep->completion.finish(std::move(result));
}

bool WidgetPrompts::close(const PromptHandle& handle, PromptResult result) {
  const auto it = std::find_if(_open.begin(), _open.end(), [&](const auto& p) { return p->handle == handle; });
  if (it == _open.end()) return false;
  _finish(it->get(), std::move(result));
  return true;
}

void WidgetPrompts::closeTop(PromptResult result) {
  if (!_open.empty()) _finish(_open.back().get(), std::move(result));
}

void WidgetPrompts::showSnackbar(SnackbarRequest request) {
  _snackbars.push_back(std::move(request));
  if (!_snackbar) _nextSnackbar();
}

void WidgetPrompts::_nextSnackbar() {
  QWidget* window = _host();
  if (_snackbars.empty() || !window) return;
  auto* snackbar = new Snackbar(_snackbars.front(), window);
  _snackbars.pop_front();
  _snackbar = snackbar;
  QObject::connect(snackbar, &Snackbar::closed, snackbar, [this] {
    _snackbar = nullptr;
    _nextSnackbar();
  });
  snackbar->open();
}

Snackbar* WidgetPrompts::currentSnackbar() const { return _snackbar; }
