/*
 * Subscriptions filter each broadcast identifier list, and end when their context object is
 * destroyed.
 */
#include "core/update_hub.h"

QMetaObject::Connection UpdateHub::subscribe(const QString& id, QObject* context, std::function<void()> fn) {
  return connect(this, &UpdateHub::updated, context, [id, fn = std::move(fn)](const QStringList& ids) {
    if (ids.contains(id)) fn();
  });
}
