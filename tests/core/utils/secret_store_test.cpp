/*
 * Tests two places a sign-in token can be kept. One is a key-file store that seals the token with
 * a key held in its own file and writes the sealed text into the settings store. The other is a
 * keyring reached over a D-Bus session bus, which a preferred store puts ahead of the key file
 * when it answers. AppRun stands for one application run over a temporary folder: it loads on
 * construction and flushes on destruction, so closing a scope is what hands data to the next run.
 * KeyringSession runs a private bus and keyring daemon, and its tests skip when those programs are
 * missing.
 */
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include "core/key_value_store.h"
#include "core/utils/key_file_secret_store.h"
#include "core/utils/secret_service_store.h"
#include "core/utils/string_cipher.h"
#include "support/test_support.h"

namespace {
const QString tokenKey = QStringLiteral("refreshToken");
const QString token = QStringLiteral("rt-0123456789abcdef-secret");
// Used only to check that the stored text is not something the string cipher turns back into the
// token under this key.
const QByteArray cipherKey = QByteArray::fromBase64("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=");

// One run of the application: the settings store read from its files, over the same folder.
struct AppRun {
  // Members are built in declaration order, store before secrets, and secrets keeps a pointer to
  // store, so the two fields must stay in that order.
  explicit AppRun(const QTemporaryDir& dir)
      : store(dir.path(), QStringLiteral(".kestrivane.db")), secrets(&store, dir.filePath(QStringLiteral("keys/sign-in.key"))) {
    // Loading at once lets a second run over the same folder see what an earlier run flushed.
    store.load();
  }
  // The store file on disk only holds a run's writes once this flush has run.
  ~AppRun() { store.flush(); }
  QByteArray storeFile() { return TestSupport::readFile(store.mainPath()); }
  KeyValueStore store;
  KeyFileSecretStore secrets;
};

std::optional<QString> read(SecretStore& secrets) { return QCoro::waitFor(secrets.read(tokenKey)); }

// What the string cipher makes of the stored text: none when it cannot decipher it at all.
std::optional<QString> decipheredByStringCipher(const QString& stored) {
  // An exception becomes nullopt instead of failing the test, so the check that follows compares
  // either outcome with the token.
  try {
    return StringCipher::decrypt(stored, cipherKey);
  } catch (const StringCipherError&) {
    return std::nullopt;
  }
}
}  // namespace

TEST(KeyFileSecretStoreTest, ASecondRunReadsTheTokenBackThroughTheKeyFile) {
  QTemporaryDir dir;
  {
    AppRun first(dir);
    // Writing inside the inner scope means the first run flushes before the second one loads.
    QCoro::waitFor(first.secrets.write(tokenKey, token));
  }
  AppRun second(dir);
  EXPECT_EQ(read(second.secrets), token);
  const QByteArray file = second.storeFile();
  // The plain token bytes must not appear anywhere in the store file; on failure the file is
  // printed.
  EXPECT_FALSE(file.contains(token.toUtf8())) << file.constData();
  const QString stored = QString::fromStdString(second.store.read(tokenKey)->get<std::string>());
  // Both nullopt and a different string pass, since neither equals the token.
  EXPECT_NE(decipheredByStringCipher(stored), token);
  // On Unix Qt reports the owner bits also as user bits when the current user owns the file, so
  // owner-only read and write shows up as these four flags.
  EXPECT_EQ(QFile::permissions(dir.filePath(QStringLiteral("keys/sign-in.key"))),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
}

TEST(KeyFileSecretStoreTest, EqualTokensAreSealedDifferentlyAndRemovingClearsTheStoreKey) {
  QTemporaryDir dir;
  AppRun run(dir);
  QCoro::waitFor(run.secrets.write(tokenKey, token));
  const Json once = *run.store.read(tokenKey);
  QCoro::waitFor(run.secrets.write(tokenKey, token));
  // Sealing the same token twice must give two different stored values.
  EXPECT_NE(once, *run.store.read(tokenKey)) << "a fresh nonce every time";
  QCoro::waitFor(run.secrets.remove(tokenKey));
  // Removing must delete the store key itself, not leave an empty or sealed value behind.
  EXPECT_FALSE(run.store.contains(tokenKey));
  EXPECT_EQ(read(run.secrets), std::nullopt);
}

TEST(KeyFileSecretStoreTest, WhatDoesNotOpenIsIgnoredRatherThanTrusted) {
  const QString keyPath = QStringLiteral("keys/sign-in.key");
  struct Case {
    const char* name;
    std::function<void(AppRun&, const QTemporaryDir&)> spoil;
  };
  // Each case spoils one thing after a good write, and the read must then give nothing rather than
  // a wrong or unchecked value.
  const Case cases[] = {
      {"a changed byte",
       [](AppRun& run, const QTemporaryDir&) {
         QByteArray sealed = QByteArray::fromBase64(QByteArray::fromStdString(run.store.read(tokenKey)->get<std::string>()));
         // Flips one bit of byte 20 of the decoded sealed bytes, so the sealed value must be
         // longer than 20 bytes for this to stay in range.
         sealed[20] = char(sealed[20] ^ 1);
         run.store.write(tokenKey, sealed.toBase64().toStdString());
       }},
      {"another key", [&](AppRun&, const QTemporaryDir& dir) { TestSupport::writeFile(dir.filePath(keyPath), QByteArray(32, 'k')); }},
      {"no key file", [&](AppRun&, const QTemporaryDir& dir) { QFile::remove(dir.filePath(keyPath)); }},
      {"a short key file", [&](AppRun&, const QTemporaryDir& dir) { TestSupport::writeFile(dir.filePath(keyPath), "short"); }},
      {"a text of the string cipher",
       [](AppRun& run, const QTemporaryDir&) { run.store.write(tokenKey, StringCipher::encrypt(token, cipherKey).toStdString()); }},
      {"under another store key",
       [](AppRun& run, const QTemporaryDir&) {
         run.store.write(QStringLiteral("other"), *run.store.read(tokenKey));
         run.store.remove(tokenKey);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder per case keeps one case's damage from reaching the next.
    QTemporaryDir dir;
    AppRun run(dir);
    QCoro::waitFor(run.secrets.write(tokenKey, token));
    c.spoil(run, dir);
    EXPECT_EQ(read(run.secrets), std::nullopt);
    EXPECT_EQ(QCoro::waitFor(run.secrets.read(QStringLiteral("other"))), std::nullopt);
  }
}

TEST(KeyFileSecretStoreTest, AKeyFileOthersCanReadIsNarrowedToItsOwner) {
  QTemporaryDir dir;
  AppRun run(dir);
  QCoro::waitFor(run.secrets.write(tokenKey, token));
  const QString path = run.secrets.keyFilePath();
  // Widens the key file so that group and others can read it.
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
  EXPECT_EQ(read(run.secrets), token);
  // The read is expected to narrow the permissions back to the owner, not just to succeed.
  EXPECT_FALSE(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther));
}

namespace {
// A private session bus with a keyring daemon on it, unlocked without asking; stopped at the end.
class KeyringSession {
 public:
  // Returns false when either program is missing or does not come up in time, and the caller then
  // skips.
  bool start(const QTemporaryDir& home) {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    const QString bus = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty() || bus.isEmpty()) return false;
    // With --print-address=1 the bus writes its address as one line on standard output, which is
    // read next.
    _bus.start(bus, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!_bus.waitForReadyRead(5000)) return false;
    address = QString::fromUtf8(_bus.readLine()).trimmed();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    // HOME and the XDG folders point into the temporary home, so the keyring's files land there.
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    _keyring.setProcessEnvironment(env);
    _keyring.start(daemon, {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!_keyring.waitForStarted(5000)) return false;
    // The --unlock option reads the password from standard input, and closing the channel ends
    // that input.
    _keyring.write("test-password");
    _keyring.closeWriteChannel();
    QDBusConnection probe = connection(QStringLiteral("probe"));
    // Waits up to 10 seconds for the secrets service name to appear on the private bus.
    return QTest::qWaitFor([&] { return probe.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value(); },
                           10000);
  }
  // A connection of its own, as a second run of the application would have.
  QDBusConnection connection(const QString& name) { return QDBusConnection::connectToBus(address, name); }
  ~KeyringSession() {
    // The keyring is stopped before the bus it is registered on.
    for (QProcess* p : {&_keyring, &_bus}) {
      if (p->state() == QProcess::NotRunning) continue;
      p->kill();
      p->waitForFinished(3000);
    }
  }
  QString address;

 private:
  QProcess _bus;
  QProcess _keyring;
};
}  // namespace

TEST(SecretServiceStoreTest, TheKeyringKeepsTheTokenOutOfTheStoreAndASecondRunReadsItBack) {
  QTemporaryDir home, dir;
  KeyringSession session;
  if (!session.start(home)) GTEST_SKIP() << "no keyring daemon to talk to (scripts/deps installs gnome-keyring)";
  {
    AppRun first(dir);
    // The keyring comes first and the key file second, and the key file shares the first run's
    // store and key path.
    PreferredSecretStore secrets(std::make_unique<SecretServiceStore>(session.connection("first"), QStringLiteral("kestrivane")),
                                 std::make_unique<KeyFileSecretStore>(&first.store, first.secrets.keyFilePath()));
    // An older token sits in the key file first; once the keyring takes the new one, the store key
    // is expected to be gone.
    QCoro::waitFor(first.secrets.write(tokenKey, QStringLiteral("an older token in the key file")));
    QCoro::waitFor(secrets.write(tokenKey, token));
    EXPECT_FALSE(first.store.contains(tokenKey)) << "the keyring holds it now";
  }
  AppRun second(dir);
  EXPECT_FALSE(second.storeFile().contains(tokenKey.toUtf8()));
  SecretServiceStore keyring(session.connection("second"), QStringLiteral("kestrivane"));
  EXPECT_TRUE(QCoro::waitFor(keyring.isReachable()));
  EXPECT_EQ(read(keyring), token);
  // A different application name sees nothing, so entries are kept apart by that name.
  SecretServiceStore otherApplication(session.connection("second"), QStringLiteral("kestrivanevoice"));
  EXPECT_EQ(read(otherApplication), std::nullopt);

  QCoro::waitFor(keyring.remove(tokenKey));
  EXPECT_EQ(read(keyring), std::nullopt);
}

TEST(SecretServiceStoreTest, WithoutAReachableKeyringTheKeyFileKeepsTheToken) {
  QTemporaryDir dir;
  AppRun run(dir);
  // A bus address nobody listens on.
  QDBusConnection nowhere = QDBusConnection::connectToBus(QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-bus")),
                                                          QStringLiteral("nowhere"));
  // Nothing listens at this path, so the connection never reaches a bus.
  auto service = std::make_unique<SecretServiceStore>(nowhere, QStringLiteral("kestrivane"));
  EXPECT_FALSE(QCoro::waitFor(service->isReachable()));
  PreferredSecretStore secrets(std::move(service), std::make_unique<KeyFileSecretStore>(&run.store, run.secrets.keyFilePath()));
  QCoro::waitFor(secrets.write(tokenKey, token));
  // With the keyring unreachable, the preferred store falls back to the key file, and the sealed
  // token lands in the settings store.
  EXPECT_TRUE(run.store.contains(tokenKey));
  EXPECT_EQ(read(secrets), token);
  QCoro::waitFor(secrets.remove(tokenKey));
  EXPECT_EQ(read(secrets), std::nullopt);
}
