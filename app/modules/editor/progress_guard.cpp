/*
 * ProgressGuard opens a progress dialog on construction and arms a single-shot timer. Whichever
 * comes first of the timer, the link's connectionLost, finish, fail or destruction goes through
 * _close. _close clears _open, so every later path finds the guard closed and does nothing. The
 * timeout and the lost link both show their message and emit abandoned.
 */
#include "modules/editor/progress_guard.h"

#include <QApplication>
#include <QWidget>
#include "core/async.h"
#include "core/prompts.h"
#include "core/utils/misc_helper.h"
#include "modules/editor/editor_remote_link.h"

ProgressGuard::ProgressGuard(EditorRemoteLink* link, int timeoutMs, QString lostMessage, QString overdueMessage,
                             QObject* parent)
    : QObject(parent), _link(link), _lostMessage(std::move(lostMessage)), _overdueMessage(std::move(overdueMessage)) {
  // The dialog task runs without being awaited; _dialog is handed over so that _close can close
  // this same dialog later.
  spawn(MiscHelper::showProgressDialog(std::nullopt, nullptr, _dialog));
  _timer.setSingleShot(true);
  // No _open check is needed here, because _close stops the timer.
  connect(&_timer, &QTimer::timeout, this, [this] {
    _close(_overdueMessage);
    Q_EMIT abandoned();
  });
  _timer.start(timeoutMs);
  if (link) {
    connect(link, &EditorRemoteLink::connectionLost, this, [this] {
      // The link can report a loss after the guard has already closed.
      if (!_open) return;
      _close(_lostMessage);
      Q_EMIT abandoned();
    });
  }
}

ProgressGuard::~ProgressGuard() {
  // A guard destroyed while open closes its dialog without a message and without abandoned.
  if (_open) _close(QString());
}

bool ProgressGuard::finish() {
  if (!_open) return false;
  _close(QString());
  if (_closesOthers) {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    Prompts& prompts = Prompts::instance();
    // The loop runs at most as many times as prompts were open at the start, so a prompt that will
    // not close cannot keep it going.
    for (int left = prompts.openCount(); left > 0 && prompts.openCount() > 0; --left) prompts.closeTop();
  }
  return true;
}

void ProgressGuard::fail(const QString& message) {
  if (_open) _close(message);
}

void ProgressGuard::_close(const QString& message) {
  _open = false;
  _timer.stop();
  MiscHelper::closeDialog(_dialog);
  if (!message.isEmpty()) MiscHelper::showSnackbar(message, MiscHelperSnackbarTypes::error);
}
