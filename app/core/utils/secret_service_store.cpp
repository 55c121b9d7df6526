/*
 * Talks to the Secret Service over the session bus through one call helper that sends each method
 * call asynchronously, waits up to callTimeoutMs and turns any non-reply into std::runtime_error.
 * Items are found by the application and key attributes. read opens a plain session, fetches the
 * first match's secret and closes the session however the fetch went, turning every failure into
 * none. write needs an unlocked default collection, creates or replaces the item inside a session
 * it always closes, then rethrows any failure and refuses an answer that needs a prompt. remove
 * deletes every match and lets failures propagate.
 */
#include "core/utils/secret_service_store.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <qcoro/qcorosignal.h>
#include <exception>
#include <stdexcept>

namespace secret_service_detail {
// The Secret Service's secret: (session, parameters, value, content type), signature (oayays).
struct Secret {
  // The session the value was encoded for; under the plain algorithm parameters stay empty and
  // value is the secret's bytes as they are.
  QDBusObjectPath session;
  QByteArray parameters;
  QByteArray value;
  QString contentType;
};

// Field order follows the (oayays) signature, so reordering these members breaks marshalling in
// both directions.
QDBusArgument& operator<<(QDBusArgument& argument, const Secret& secret) {
  argument.beginStructure();
  argument << secret.session << secret.parameters << secret.value << secret.contentType;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Secret& secret) {
  argument.beginStructure();
  argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
  argument.endStructure();
  return argument;
}
}  // namespace secret_service_detail

// Lets QVariant carry a Secret for args() and qvariant_cast; registration with D-Bus itself
// happens in registerTypes.
Q_DECLARE_METATYPE(secret_service_detail::Secret)

namespace {
using secret_service_detail::Secret;
using Attributes = QMap<QString, QString>;

const QString serviceName = QStringLiteral("org.freedesktop.secrets");
const QString servicePath = QStringLiteral("/org/freedesktop/secrets");
const QString serviceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString collectionInterface = QStringLiteral("org.freedesktop.Secret.Collection");
const QString itemInterface = QStringLiteral("org.freedesktop.Secret.Item");
// The path "/" means no prompt is needed, and ReadAlias also answers it when no collection has the
// alias.
const QString noPrompt = QStringLiteral("/");

void registerTypes() {
  // A function-local static runs the registration once per process, before any store's first call
  // carries a Secret or an attribute map.
  static const bool registered = [] {
    qDBusRegisterMetaType<Secret>();
    qDBusRegisterMetaType<Attributes>();
    return true;
  }();
  Q_UNUSED(registered);
}

// Built outside the coroutines: GCC 12 cannot keep an initializer list in a coroutine frame.
template <typename... T>
QVariantList args(const T&... values) {
  return QVariantList{QVariant::fromValue(values)...};
}

QCoro::Task<QDBusMessage> call(QDBusConnection bus, QString path, QString interface, QString method,
                               QVariantList arguments = {}) {
  // Checked first, so a missing session bus gives one plain error instead of a failed call.
  if (!bus.isConnected()) throw std::runtime_error("No session bus");
  QDBusMessage message = QDBusMessage::createMethodCall(serviceName, path, interface, method);
  message.setArguments(arguments);
  QDBusPendingCallWatcher watcher(bus.asyncCall(message, SecretServiceStore::callTimeoutMs));
  // A call already finished emits no further finished signal, so waiting on it unconditionally
  // would never resume.
  if (!watcher.isFinished()) co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
  QDBusMessage reply = watcher.reply();
  // Any error reply, a timeout included, is thrown as its D-Bus error name and message.
  if (reply.type() != QDBusMessage::ReplyMessage)
    throw std::runtime_error((reply.errorName() + QStringLiteral(": ") + reply.errorMessage()).toStdString());
  co_return reply;
}

QString pathOf(const QVariant& value) { return qvariant_cast<QDBusObjectPath>(value).path(); }

QList<QDBusObjectPath> pathsOf(const QVariant& value) {
  QList<QDBusObjectPath> paths;
  // A path list may arrive still marshalled as a QDBusArgument or already converted, so both forms
  // are read.
  if (value.canConvert<QDBusArgument>()) qvariant_cast<QDBusArgument>(value) >> paths;
  else paths = qvariant_cast<QList<QDBusObjectPath>>(value);
  return paths;
}

// A plain session: the secret crosses only this user's session bus, to the keyring daemon.
QCoro::Task<QString> openSession(QDBusConnection bus) {
  const QDBusMessage reply = co_await call(bus, servicePath, serviceInterface, QString::fromLatin1("OpenSession"),
                                           args(QString::fromLatin1("plain"), QDBusVariant(QString())));
  co_return pathOf(reply.arguments().value(1));
}

QCoro::Task<> closeSession(QDBusConnection bus, QString session) {
  try {
    co_await call(bus, session, QStringLiteral("org.freedesktop.Secret.Session"), QStringLiteral("Close"));
  } catch (const std::exception&) {
    // A session the service already dropped needs no closing.
  }
}

// The unlocked default collection, or empty when there is none or it is locked.
QCoro::Task<QString> defaultCollection(QDBusConnection bus) {
  const QDBusMessage alias =
      co_await call(bus, servicePath, serviceInterface, QString::fromLatin1("ReadAlias"), args(QString::fromLatin1("default")));
  const QString path = pathOf(alias.arguments().value(0));
  // An unset alias comes back as "/", which names no collection.
  if (path.isEmpty() || path == noPrompt) co_return QString();
  const QDBusMessage locked = co_await call(bus, path, QString::fromLatin1("org.freedesktop.DBus.Properties"),
                                            QString::fromLatin1("Get"), args(collectionInterface, QString::fromLatin1("Locked")));
  // Properties.Get wraps the property value in a QDBusVariant, which is unwrapped before reading
  // the flag.
  const bool isLocked = qvariant_cast<QDBusVariant>(locked.arguments().value(0)).variant().toBool();
  co_return isLocked ? QString() : path;
}

// This application's unlocked items for the attributes (locked ones cannot be read without asking).
QCoro::Task<QList<QDBusObjectPath>> findItems(QDBusConnection bus, Attributes attributes) {
  // SearchItems answers (unlocked, locked); only the unlocked list at index 0 is taken.
  const QDBusMessage reply = co_await call(bus, servicePath, serviceInterface, QString::fromLatin1("SearchItems"),
                                           args(attributes));
  co_return pathsOf(reply.arguments().value(0));
}
}  // namespace

SecretServiceStore::SecretServiceStore(QDBusConnection bus, QString application)
    : _bus(std::move(bus)), _application(std::move(application)) {
  // Registration must precede any call that carries a Secret or an attribute map.
  registerTypes();
}

QMap<QString, QString> SecretServiceStore::attributes(const QString& key) const {
  return {{QStringLiteral("application"), _application}, {QStringLiteral("key"), key}};
}

QCoro::Task<bool> SecretServiceStore::isReachable() {
  try {
    // Any failure, a missing bus or an error reply, counts as unreachable.
    co_return !(co_await defaultCollection(_bus)).isEmpty();
  } catch (const std::exception&) {
    co_return false;
  }
}

QCoro::Task<std::optional<QString>> SecretServiceStore::read(QString key) {
  try {
    const QList<QDBusObjectPath> items = co_await findItems(_bus, attributes(key));
    // No match returns none without opening a session.
    if (items.isEmpty()) co_return std::nullopt;
    const QString session = co_await openSession(_bus);
    std::optional<QString> secret;
    try {
      const QDBusMessage reply =
          co_await call(_bus, items.first().path(), itemInterface, QString::fromLatin1("GetSecret"),
                        args(QDBusObjectPath(session)));
      Secret value;
      // The single output is a still-marshalled (oayays) structure, decoded through operator>>.
      qvariant_cast<QDBusArgument>(reply.arguments().value(0)) >> value;
      secret = QString::fromUtf8(value.value);
    } catch (const std::exception&) {
      // Unreadable here: the caller looks elsewhere.
    }
    // Runs after GetSecret both on success and on failure, and closeSession never throws, so the
    // session is always released.
    co_await closeSession(_bus, session);
    co_return secret;
  } catch (const std::exception&) {
    // A failed search or session opening becomes none, so the caller looks in the key file.
    co_return std::nullopt;
  }
}

QCoro::Task<> SecretServiceStore::write(QString key, QString secret) {
  const QString collection = co_await defaultCollection(_bus);
  // Thrown before a session is opened, so nothing needs closing.
  if (collection.isEmpty()) throw std::runtime_error("The secret service has no unlocked default collection");
  const QString session = co_await openSession(_bus);
  QString prompt;
  // The failure is held because co_await cannot appear inside a catch handler, and the session
  // must be closed first.
  std::exception_ptr failure;
  try {
    QVariantMap properties;
    properties.insert(QStringLiteral("org.freedesktop.Secret.Item.Label"), _application + QStringLiteral(" ") + key);
    properties.insert(QStringLiteral("org.freedesktop.Secret.Item.Attributes"), QVariant::fromValue(attributes(key)));
    const Secret value{QDBusObjectPath(session), {}, secret.toUtf8(), QStringLiteral("text/plain")};
    // The final true replaces an item with the same attributes, so writing one key twice leaves a
    // single item.
    const QDBusMessage reply = co_await call(_bus, collection, collectionInterface, QString::fromLatin1("CreateItem"),
                                             args(properties, value, true));
    // CreateItem answers (item path, prompt path).
    prompt = pathOf(reply.arguments().value(1));
  } catch (...) {
    failure = std::current_exception();
  }
  co_await closeSession(_bus, session);
  if (failure) std::rethrow_exception(failure);
  // A prompt other than "/" means the item waits on the user, which this store never asks, so it
  // counts as failure.
  if (prompt != noPrompt) throw std::runtime_error("The secret service wants to ask the user");
}

QCoro::Task<> SecretServiceStore::remove(QString key) {
  // Every matching item is deleted; the first Delete that fails stops the loop and propagates.
  const auto items = co_await findItems(_bus, attributes(key));
  for (const QDBusObjectPath& item : items)
    co_await call(_bus, item.path(), itemInterface, QStringLiteral("Delete"));
}
