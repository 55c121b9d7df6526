/*
 * Keeps every channel's two handlers in one process-wide table keyed by channel name, so
 * MethodChannel objects with the same name share their ends. setMethodCallHandler writes this
 * side's slot and creates the entry on first use. invokeMethod and hasOtherSide read the opposite
 * slot. A handler that answers the notImplemented() marker reaches the caller as a
 * MissingPluginException, the same as having no handler.
 */
#include "core/method_channel.h"

#include <QHash>

namespace {
struct ChannelEnds {
  MethodChannel::Handler app;
  MethodChannel::Handler host;
};
QHash<QString, ChannelEnds>& channels() {
  static QHash<QString, ChannelEnds> all;
  return all;
}
// The marker of an unknown method: a type of its own, so no real answer can be mistaken for it.
struct NotImplementedMarker {};
}  // namespace

Q_DECLARE_METATYPE(NotImplementedMarker)

PlatformException::PlatformException(QString code_, QString message_, QVariant details_)
    : std::runtime_error(("PlatformException(" + code_ + ", " + message_ + ")").toStdString()),
      code(std::move(code_)), message(std::move(message_)), details(std::move(details_)) {}

MissingPluginException::MissingPluginException(const QString& what) : std::runtime_error(what.toStdString()) {}

MethodChannel::MethodChannel(QString name, Side side) : _name(std::move(name)), _side(side) {}

QVariant MethodChannel::invokeMethod(const QString& method, const QVariant& arguments) const {
  const auto it = channels().constFind(_name);
  const Handler* handler = nullptr;
  // An app-side channel runs the host slot, and a host-side one runs the app slot.
  if (it != channels().constEnd()) handler = _side == Side::app ? &it->host : &it->app;
  const auto missing = [&] {
    return MissingPluginException(QStringLiteral("No implementation found for method %1 on channel %2").arg(method, _name));
  };
  // Covers both a name that was never registered and a slot emptied by an empty handler.
  if (!handler || !*handler) throw missing();
  // A copy: the handler may replace itself while it runs.
  const Handler run = *handler;
  QVariant answer = run(method, arguments);
  if (isNotImplemented(answer)) throw missing();
  return answer;
}

bool MethodChannel::hasOtherSide() const {
  const auto it = channels().constFind(_name);
  if (it == channels().constEnd()) return false;
  return bool(_side == Side::app ? it->host : it->app);
}

QVariant MethodChannel::notImplemented() { return QVariant::fromValue(NotImplementedMarker{}); }

bool MethodChannel::isNotImplemented(const QVariant& answer) {
  return answer.metaType() == QMetaType::fromType<NotImplementedMarker>();
}

void MethodChannel::setMethodCallHandler(Handler handler) {
  // operator[] inserts an entry with two empty handlers when the name is new.
  auto& ends = channels()[_name];
  (_side == Side::app ? ends.app : ends.host) = std::move(handler);
}
