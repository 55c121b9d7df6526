#pragma once
// The account-deletion sheet: what deletion means, then delete (on red) or cancel. A failed
// deletion keeps the sheet open beside the error; a done one closes it, then opens the editor.
#include <QWidget>
#include <qcoro/qcorotask.h>
#include "app_export.h"
#include "core/prompts.h"

class QPushButton;
class QScrollArea;

class APP_EXPORT AccountDeleteContent : public QWidget {
  Q_OBJECT
 public:
  static inline const QColor deleteColor = QColor(0xFFF44336);

  explicit AccountDeleteContent(QWidget* parent = nullptr);

  QPushButton* deleteButton() const { return _deleteButton; }
  QPushButton* cancelButton() const { return _cancelButton; }

  QCoro::Task<> deleteAccount();
  // The sheet that shows this content is opened under this handle, so that the content closes its own sheet.
  const PromptHandle& handle() const { return _handle; }

  // All of the texts and both buttons; the sheet may be given less, and the texts then scroll.
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 private:
  QScrollArea* _scroll;
  QWidget* _texts;
  QPushButton* _deleteButton;
  QPushButton* _cancelButton;
  bool _busy = false;
  PromptHandle _handle;
};
