#pragma once
// Account sign-in; the identity providers exist on mobile systems only, so on the desktop
// nobody is ever signed in.
#include <QObject>
#include <qcoro/qcorotask.h>
#include "app_export.h"

class AppLogger;

class APP_EXPORT SignInService : public QObject {
  Q_OBJECT
 public:
  explicit SignInService(AppLogger* logger, QObject* parent = nullptr);
  QCoro::Task<> initialize();
  bool isSignedIn() const { return false; }

 private:
  AppLogger* _logger;
};
