#pragma once
// Keeps the screen awake while a prompting run is on: the freedesktop screen-saver inhibition on
// the session bus. Where there is no session bus (or no screen saver) it only remembers the request.
#include <QObject>
#include <QString>
#include <memory>
#include "app_export.h"

class APP_EXPORT WakeLock : public QObject {
  Q_OBJECT
 public:
  explicit WakeLock(QString reason = QStringLiteral("Prompting"), QObject* parent = nullptr);
  // Releases a held inhibition.
  ~WakeLock() override;

  // Both are idempotent; the bus calls never block the event loop.
  void enable();
  void disable();
  bool isEnabled() const { return _enabled; }

  static constexpr const char* serviceName = "org.freedesktop.ScreenSaver";
  static constexpr const char* objectPath = "/org/freedesktop/ScreenSaver";

 private:
  struct Inhibition;
  QString _reason;
  bool _enabled = false;
  // Shared with a pending Inhibit reply, which may arrive after disable() or after this object is gone.
  std::shared_ptr<Inhibition> _current;
};
