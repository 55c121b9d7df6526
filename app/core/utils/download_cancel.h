#pragma once
// Lets whoever started a download end it: the transfer stops at once and nothing it wrote stays.
#include <QObject>
#include "app_export.h"

class APP_EXPORT DownloadCancel : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  void cancel() {
    if (_cancelled) return;
    _cancelled = true;
    Q_EMIT cancelled();
  }
  bool isCancelled() const { return _cancelled; }

 Q_SIGNALS:
  void cancelled();

 private:
  bool _cancelled = false;
};
