#pragma once
// Controllers announce which parts of their state changed by text identifiers;
// widgets subscribed to an identifier rebuild or repaint.
#include <QObject>
#include <QStringList>
#include <functional>
#include "app_export.h"

class APP_EXPORT UpdateHub : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  void update(const QStringList& ids) { Q_EMIT updated(ids); }
  void update(const QString& id) { Q_EMIT updated({id}); }

  // Calls fn whenever id is among the updated identifiers, while context lives.
  QMetaObject::Connection subscribe(const QString& id, QObject* context, std::function<void()> fn);

 Q_SIGNALS:
  void updated(const QStringList& ids);
};
