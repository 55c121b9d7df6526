#pragma once
// The settings screen's controller: nothing of its own, the screen works on GlobalController.
#include <QObject>
#include "app_export.h"

class APP_EXPORT SettingsController : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
};
