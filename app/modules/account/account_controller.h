#pragma once
// The account screen's controller: no state of its own (the account is the sign-in service's).
#include <QObject>
#include "app_export.h"

class APP_EXPORT AccountController : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
};
