#pragma once
// The splash screen's state: version, progress text and spinner, and the start-up it runs.
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>
#include "app_export.h"
#include "core/update_hub.h"

class APP_EXPORT SplashController : public QObject {
  Q_OBJECT
 public:
  explicit SplashController(QObject* parent = nullptr);

  bool versionReady = false;
  QString versionText;
  QString progressText;
  bool showSpinner = false;
  UpdateHub hub;

  static constexpr const char* progressTextId = "updateProgressTextMarkDirty";
  static constexpr const char* progressSpinnerId = "updateProgressSpinnerMarkDirty";
  static constexpr const char* pageId = "splashPageDirty";

  QCoro::Task<> onReady();
  void updateProgress(const QString& text, bool showSpinner = true);
  QCoro::Task<> onAnimationEnd();

  // After the first screen opened: the licence agreement until accepted, and the media keys.
  static QCoro::Task<> afterFirstScreen();
  static QCoro::Task<> showLicenceAgreement();
};
