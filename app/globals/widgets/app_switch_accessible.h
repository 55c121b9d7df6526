#pragma once
// What a screen reader is told of an on/off switch: a check box, checked while on, that toggles.
#include <QAccessibleWidget>
#include "app_export.h"

class AppSwitch;

class APP_EXPORT AppSwitchAccessible : public QAccessibleWidget {
 public:
  explicit AppSwitchAccessible(AppSwitch* widget);
  // Makes every switch answer with this interface; once for the run.
  static void install();

  QAccessible::State state() const override;
  QString text(QAccessible::Text t) const override;
  QStringList actionNames() const override;
  void doAction(const QString& actionName) override;
  QStringList keyBindingsForAction(const QString& actionName) const override;

 private:
  AppSwitch* _switch() const;
};
