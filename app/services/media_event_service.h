#pragma once
// The application's side of the media-key channel: the host captures the keys and reports them.
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>
#include "app_export.h"
#include "globals/models/prompter_enums.h"

class AppLogger;


class APP_EXPORT MediaEventService : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* channelName = "kestrivane/media_event_service";
  using Callback = std::function<void(MediaEventTypes)>;

  explicit MediaEventService(AppLogger* logger, QObject* parent = nullptr);

  QCoro::Task<std::pair<bool, std::optional<QString>>> isPermissionGranted();
  QCoro::Task<std::optional<QString>> askPermission();
  // Explains and asks for a missing permission; answers whether it is granted.
  QCoro::Task<bool> isAvailable();
  QCoro::Task<std::optional<QString>> startListening(Callback callback);
  // The handler stays installed: events still arriving reach the last callback.
  QCoro::Task<std::optional<QString>> stopListening();

 private:
  std::optional<QString> _invoke(const char* operation, const char* debugText);
  void _logError(const char* operation, const QString& code, const QString& message);
  AppLogger* _logger;
};
