#pragma once
// The one way controllers talk to the user outside their page: dialogs, sheets and snackbars.
// The window implementation shows them; tests install a scripted fake and answer them.
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include "app_export.h"

enum class MiscHelperSnackbarTypes { info, error };
enum class PromptKind { information, confirmation, input, progress, custom, bottomSheet };

// What a prompt answers when it closes; none when it was closed without a result.
using PromptResult = std::optional<QVariant>;

// Handed to button actions: closes the prompt and reads the input field.
class APP_EXPORT PromptContext {
 public:
  virtual ~PromptContext() = default;
  virtual void close(PromptResult result = std::nullopt) = 0;
  virtual QString inputText() const = 0;  // empty for prompts without a field
};

// Names one shown prompt, so that the code that showed it closes that one and never another
// prompt opened above it meanwhile. Every handle made is new; copies name the same prompt.
class APP_EXPORT PromptHandle {
 public:
  PromptHandle();
  quint64 id() const { return _id; }
  bool operator==(const PromptHandle& other) const { return _id == other._id; }

 private:
  quint64 _id;
};

struct APP_EXPORT PromptButton {
  QString label;
  // A button does not close the prompt by itself; its action does when it wants to.
  std::function<void(PromptContext&)> onPressed;
};

struct APP_EXPORT PromptRequest {
  PromptKind kind = PromptKind::information;
  QString title;              // empty: no title row
  QString message;            // information, confirmation and progress texts
  QPointer<QWidget> content;  // custom dialogs, sheets, progress views; the prompt takes ownership
  QList<PromptButton> buttons;
  bool barrierDismissible = true;  // a tap outside closes without a result
  bool enableDrag = true;          // sheets: dragged down to close
  QString initialText;             // input
  QString helperText;              // input
  PromptHandle handle;             // what close() names this prompt by
};

struct APP_EXPORT SnackbarRequest {
  MiscHelperSnackbarTypes type = MiscHelperSnackbarTypes::info;
  QString title;
  QString message;
  int durationMs = 3000;
};

class APP_EXPORT Prompts {
 public:
  virtual ~Prompts();

  // The installed prompts, or the window implementation over the application window.
  static Prompts& instance();
  // Not owned; null goes back to the window implementation.
  static void setInstance(Prompts* prompts);

  // Shows the prompt and completes with its result when it closes.
  virtual QCoro::Task<PromptResult> show(PromptRequest request) = 0;
  // Closes the prompt shown with this handle, wherever it stands; false when it is not open.
  virtual bool close(const PromptHandle& handle, PromptResult result = std::nullopt) = 0;
  // The back step for prompts: closes the topmost open one (no-op when none is open).
  virtual void closeTop(PromptResult result = std::nullopt) = 0;
  virtual int openCount() const = 0;
  // Snackbars queue and show one at a time.
  virtual void showSnackbar(SnackbarRequest request) = 0;
};
