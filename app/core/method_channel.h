#pragma once
// A named channel between App and the host executable. Each side sets a handler for the
// calls it answers; invokeMethod on one side runs the other side's handler.
#include <QString>
#include <QVariant>
#include <functional>
#include <stdexcept>
#include "app_export.h"

// An error answered by the other side (code, message, details), as a platform would report it.
class APP_EXPORT PlatformException : public std::runtime_error {
 public:
  PlatformException(QString code, QString message, QVariant details = {});
  QString code;
  QString message;
  QVariant details;
};

// No handler on the other side.
class APP_EXPORT MissingPluginException : public std::runtime_error {
 public:
  explicit MissingPluginException(const QString& what);
};

class APP_EXPORT MethodChannel {
 public:
  enum class Side { app, host };
  using Handler = std::function<QVariant(const QString& method, const QVariant& arguments)>;

  explicit MethodChannel(QString name, Side side = Side::app);
  const QString& name() const { return _name; }

  // Runs the other side's handler; throws PlatformException or MissingPluginException (no
  // handler on the other side, or one that answers notImplemented()).
  QVariant invokeMethod(const QString& method, const QVariant& arguments = {}) const;
  // An empty handler removes this side's.
  void setMethodCallHandler(Handler handler);
  // Whether the other side has a handler at all.
  bool hasOtherSide() const;

  // What a handler answers for a method it does not know.
  static QVariant notImplemented();
  static bool isNotImplemented(const QVariant& answer);

 private:
  QString _name;
  Side _side;
};
