/*
 * Keeps secrets in a key-value store as AES-256-GCM envelopes made through the crypto library. The
 * 32-byte key is read from a separate file by _key, which on the first write creates it with
 * createKeyFile, owner-only from the moment it exists. seal and open build and take apart the
 * Base64 envelope of nonce, cipher text and tag, each with a fresh cipher context from newContext.
 * read and write pass the store key as associated data, so an envelope opens only under the entry
 * it was written for. read turns every failure into a log line and no value, while write lets its
 * exceptions reach the caller.
 */
#include "core/utils/key_file_secret_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <stdexcept>
#include "core/app_context.h"
#include "core/key_value_store.h"
#include "core/utils/crypto_library.h"
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(CryptoLibrary::EVP_CIPHER_CTX_free)>;

// The context is freed by the unique_ptr's deleter, so every exit from seal or open, thrown or
// not, releases it.
CipherContext newContext() {
  const CryptoLibrary& c = libcrypto();
  CipherContext ctx(c.EVP_CIPHER_CTX_new(), c.EVP_CIPHER_CTX_free);
  if (!ctx) throw std::runtime_error("The cipher could not be set up");
  return ctx;
}

const unsigned char* bytes(const QByteArray& data) { return reinterpret_cast<const unsigned char*>(data.constData()); }
unsigned char* bytes(QByteArray& data) { return reinterpret_cast<unsigned char*>(data.data()); }

// Any failure of the random source throws rather than returning the zero-filled buffer.
QByteArray randomBytes(int count) {
  QByteArray out(count, '\0');
  if (libcrypto().RAND_bytes(bytes(out), count) != 1) throw std::runtime_error("No secure random bytes are available");
  return out;
}

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// A new key file, created with owner-only permissions from the start (no window in which others may read it).
void createKeyFile(const QString& path, const QByteArray& key) {
  const QString folder = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(folder)) throw std::runtime_error("Cannot create the folder of the key file");
  // Owner-only on the folder as well; the result of setting it is not checked.
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
#ifdef Q_OS_UNIX
  // O_EXCL makes creation fail if anything already exists at the path, O_NOFOLLOW refuses a
  // symbolic link there, and mode 0600 is given at creation, so the file is never readable by
  // others.
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("Cannot create the key file");
  // Both a short write and a failed flush count as failure, and the partial file is removed, so a
  // later _key never finds a truncated key.
  const bool written = ::write(fd, key.constData(), size_t(key.size())) == key.size() && ::fsync(fd) == 0;
  ::close(fd);
  if (!written) {
    QFile::remove(path);
    throw std::runtime_error("Cannot write the key file");
  }
#else
  QFile file(path);
  // NewOnly fails when the file exists, the Qt counterpart of O_EXCL.
  if (!file.open(QIODevice::NewOnly | QIODevice::WriteOnly, ownerOnly) || file.write(key) != key.size())
    throw std::runtime_error("Cannot write the key file");
#endif
}
}  // namespace

KeyFileSecretStore::KeyFileSecretStore(KeyValueStore* store, QString keyFilePath)
    : _store(store), _keyFilePath(std::move(keyFilePath)) {}

QByteArray KeyFileSecretStore::_key(bool create) const {
  const QFileInfo info(_keyFilePath);
  // A dangling symbolic link does not exist for QFileInfo, so it is tested on its own and refused
  // with the rest.
  if (info.exists() || info.isSymLink()) {
    if (info.isSymLink() || !info.isFile()) throw std::runtime_error("The key file is not a plain file");
    // Looser permissions (a copy, a restore) are narrowed again before the key is used.
    if ((info.permissions() & ~(ownerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser)) != 0)
      QFile::setPermissions(_keyFilePath, ownerOnly);
    QFile file(_keyFilePath);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("Cannot read the key file");
    // One byte more than a key is asked for so a longer file is noticed: 33 bytes read fails the
    // check as 31 would.
    const QByteArray key = file.read(keyBytes + 1);
    if (key.size() != keyBytes) throw std::runtime_error("The key file does not hold a key");
    return key;
  }
  // Reading never creates a key: with no file, read reports the stored value as unreadable instead
  // of making a key that could not open it.
  if (!create) return {};
  const QByteArray key = randomBytes(keyBytes);
  createKeyFile(_keyFilePath, key);
  return key;
}

// A new 12-byte nonce per call, so sealing the same secret twice gives two different envelopes.
QString KeyFileSecretStore::seal(const QByteArray& plain, const QByteArray& key, const QByteArray& associated) {
  if (key.size() != keyBytes) throw std::runtime_error("The sealing key must be 32 bytes");
  const QByteArray nonce = randomBytes(nonceBytes);
  const CryptoLibrary& c = libcrypto();
  CipherContext ctx = newContext();
  QByteArray out(plain.size(), '\0');
  QByteArray tag(tagBytes, '\0');
  int length = 0, tail = 0;
  // Order matters: the nonce length is set before key and nonce are given, and the associated data
  // goes in through an update with no output buffer before the plain text.
  if (c.EVP_EncryptInit_ex(ctx.get(), c.EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      c.EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, nonceBytes, nullptr) != 1 ||
      c.EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1 ||
      c.EVP_EncryptUpdate(ctx.get(), nullptr, &length, bytes(associated), int(associated.size())) != 1 ||
      c.EVP_EncryptUpdate(ctx.get(), bytes(out), &length, bytes(plain), int(plain.size())) != 1 ||
      c.EVP_EncryptFinal_ex(ctx.get(), bytes(out) + length, &tail) != 1 ||
      c.EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, tagBytes, tag.data()) != 1)
    throw std::runtime_error("The secret could not be sealed");
  // Layout is nonce, cipher text of the plain text's length, then tag: a 5-byte secret makes 12 +
  // 5 + 16 = 33 bytes, 44 Base64 characters.
  return QString::fromLatin1((nonce + out + tag).toBase64());
}

QByteArray KeyFileSecretStore::open(const QString& envelope, const QByteArray& key, const QByteArray& associated) {
  const auto result = QByteArray::fromBase64Encoding(envelope.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  const QByteArray decoded = *result;
  if (!result || decoded.size() < nonceBytes + tagBytes || key.size() != keyBytes)
    throw std::runtime_error("The stored secret is not an envelope of this store");
  const QByteArray nonce = decoded.left(nonceBytes);
  QByteArray tag = decoded.right(tagBytes);
  // What lies between nonce and tag; 28 decoded bytes give an empty secret.
  const QByteArray sealed = decoded.mid(nonceBytes, decoded.size() - nonceBytes - tagBytes);
  const CryptoLibrary& c = libcrypto();
  CipherContext ctx = newContext();
  QByteArray out(sealed.size(), '\0');
  int length = 0, tail = 0;
  if (c.EVP_DecryptInit_ex(ctx.get(), c.EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      c.EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, nonceBytes, nullptr) != 1 ||
      c.EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1 ||
      c.EVP_DecryptUpdate(ctx.get(), nullptr, &length, bytes(associated), int(associated.size())) != 1 ||
      c.EVP_DecryptUpdate(ctx.get(), bytes(out), &length, bytes(sealed), int(sealed.size())) != 1 ||
      c.EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, tagBytes, tag.data()) != 1 ||
      c.EVP_DecryptFinal_ex(ctx.get(), bytes(out) + length, &tail) != 1)
    throw std::runtime_error("The stored secret does not open with this key");
  return out;
}

QCoro::Task<std::optional<QString>> KeyFileSecretStore::read(QString key) {
  // No store, no entry, or an entry that is not a JSON string all give no value without touching
  // the key file.
  const std::optional<Json> stored = _store ? _store->read(key) : std::nullopt;
  if (!stored || !stored->is_string()) co_return std::nullopt;
  try {
    const QByteArray cipherKey = _key(false);
    // A stored envelope without a key file cannot be opened; it is logged and ignored like any
    // other failure.
    if (cipherKey.isEmpty()) throw std::runtime_error("The key file is missing");
    co_return QString::fromUtf8(open(fromStd(stored->get<std::string>()), cipherKey, key.toUtf8()));
  } catch (const std::exception& error) {
    // Only the reason: never the stored text.
    CoreLog::e(QStringLiteral("KeyFileSecretStore.read(%1): %2; the stored value is ignored").arg(key, QString::fromUtf8(error.what())));
  }
  // Reached after any failure; a value that does not open is left in the store.
  co_return std::nullopt;
}

QCoro::Task<> KeyFileSecretStore::write(QString key, QString secret) {
  if (!_store) throw std::runtime_error("No store to keep the secret in");
  // The store key is the associated data, as in read, and _key(true) makes the key file on the
  // first write.
  _store->write(key, toStd(seal(secret.toUtf8(), _key(true), key.toUtf8())));
  co_return;
}

QCoro::Task<> KeyFileSecretStore::remove(QString key) {
  // A missing entry or no store at all is no error.
  if (_store && _store->contains(key)) _store->remove(key);
  co_return;
}
