#pragma once
// Shows the progress dialog for a request to a peer and closes it exactly once: when the answer
// arrives, when the link is lost, or when the answer is overdue; the last two report an error.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include "app_export.h"
#include "core/prompts.h"

class EditorRemoteLink;

class APP_EXPORT ProgressGuard : public QObject {
  Q_OBJECT
 public:
  // lostMessage and overdueMessage are shown as error snackbars.
  ProgressGuard(EditorRemoteLink* link, int timeoutMs, QString lostMessage, QString overdueMessage,
                QObject* parent = nullptr);
  ~ProgressGuard() override;

  // The answer arrived: closes the dialog without a message. False when it was closed already.
  bool finish();
  // Closes the dialog with an error message (the request failed before it was sent).
  void fail(const QString& message);
  bool isOpen() const { return _open; }
  // The answer closes every other overlay too (dialogs, sheets, an open menu): what it brings
  // takes the whole window.
  void setClosesOtherOverlays(bool closes) { _closesOthers = closes; }

 Q_SIGNALS:
  // Lost link or overdue answer: the listener must be dropped.
  void abandoned();

 private:
  void _close(const QString& message);

  QPointer<EditorRemoteLink> _link;
  PromptHandle _dialog;
  QTimer _timer;
  QString _lostMessage;
  QString _overdueMessage;
  bool _open = true;
  bool _closesOthers = false;
};
