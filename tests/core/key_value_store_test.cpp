/*
 * Tests drive KeyValueStore on a temporary folder and check the main ".gs" file and the ".bak"
 * backup on disk after loads, writes, flushes and damaged or left-over files. The fixture's load
 * builds a new store on the same folder each time it is called, so a second call reads back what
 * the first left on disk. The helpers read and write raw bytes and list the "*.unreadable-*"
 * copies the store sets aside.
 */
#include "core/key_value_store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Gives "<missing>" instead of empty bytes, so that a missing file is told apart from an empty one
// in comparisons.
QByteArray contentOf(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
// A failed ASSERT_TRUE here returns from put only; the calling test goes on.
void put(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}
// Lists files only, so a folder set aside under such a name is not counted here.
QStringList unreadableCopies(const QString& folder) {
  return QDir(folder).entryList({QStringLiteral("*.unreadable-*")}, QDir::Files | QDir::Hidden);
}

class KeyValueStoreTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString main() const { return dir.filePath(QStringLiteral(".kestrivane.db.gs")); }
  QString backup() const { return dir.filePath(QStringLiteral(".kestrivane.db.bak")); }
  // Each call makes and loads a separate store, so a second call sees only what reached the files.
  std::unique_ptr<KeyValueStore> load() {
    auto store = std::make_unique<KeyValueStore>(dir.path(), QStringLiteral(".kestrivane.db"));
    store->load();
    return store;
  }
};
}  // namespace

TEST_F(KeyValueStoreTest, FreshStartWritesAnEmptyObjectToBothFiles) {
  auto store = load();
  EXPECT_EQ(contentOf(main()), "{}");
  EXPECT_EQ(contentOf(backup()), "{}");
  EXPECT_FALSE(store->contains(QStringLiteral("appSettings")));
}

TEST_F(KeyValueStoreTest, WritesInOneTurnShareOneFlushAndReadBack) {
  auto store = load();
  QSignalSpy flushed(store.get(), &KeyValueStore::flushed);
  store->write(QStringLiteral("appSettings"), "{\"a\":1}");
  store->write(QStringLiteral("appSettings"), "{\"a\":2}");
  store->write(QStringLiteral("refreshToken"), "é");
  EXPECT_EQ(store->read(QStringLiteral("appSettings")), Json("{\"a\":2}"));
  EXPECT_EQ(contentOf(main()), "{}");  // not yet on disk
  // One turn of the event loop is enough: the three writes above give a single flushed signal and
  // a single file write.
  QCoreApplication::processEvents();
  EXPECT_EQ(flushed.count(), 1);
  // The last value for appSettings wins, and the non-ASCII value appears unescaped in the file's
  // bytes.
  const QByteArray expected = R"({"appSettings":"{\"a\":2}","refreshToken":"é"})";
  EXPECT_EQ(contentOf(main()), expected);
  EXPECT_EQ(contentOf(backup()), expected);
  EXPECT_EQ(load()->read(QStringLiteral("refreshToken")), Json("é"));
}

TEST_F(KeyValueStoreTest, DamagedOrEmptyMainFileIsRestoredFromTheBackup) {
  const QByteArray good = R"({"appSettings":"{\"themeMode\":\"dark\"}", "x" : 1})";
  // The three cases are cut-off JSON, an empty file, and valid JSON that is an array, not an
  // object.
  for (const QByteArray& damaged : {QByteArray("{\"appSett"), QByteArray(), QByteArray("[1,2]")}) {
    SCOPED_TRACE(damaged.toStdString());
    put(main(), damaged);
    put(backup(), good);
    auto store = load();
    EXPECT_EQ(store->read(QStringLiteral("x")), Json(1));
    EXPECT_EQ(contentOf(main()), good);
    EXPECT_EQ(contentOf(backup()), good);
  }
  EXPECT_EQ(unreadableCopies(dir.path()).size(), 2);  // the two non-empty damaged files
}

TEST_F(KeyValueStoreTest, BothFilesBadGiveAnEmptyStoreAndKeepCopies) {
  put(main(), "garbage");
  put(backup(), "{\"also\": garbage");
  auto store = load();
  EXPECT_TRUE(store->contents().empty());
  EXPECT_EQ(contentOf(main()), "{}");
  EXPECT_EQ(contentOf(backup()), "{}");
  const QStringList copies = unreadableCopies(dir.path());
  ASSERT_EQ(copies.size(), 2);
  QByteArrayList kept;
  for (const QString& name : copies) kept << contentOf(dir.filePath(name));
  EXPECT_TRUE(kept.contains("garbage"));
  EXPECT_TRUE(kept.contains("{\"also\": garbage"));
}

TEST_F(KeyValueStoreTest, MainFileHoldingNullIsDamagedAndTheBackupIsUsedAndKept) {
  const QByteArray good = R"({"appSettings":"{\"eulaAccepted\":true}"})";
  // "null" parses as JSON but is not an object, so the main file counts as damaged and is set
  // aside.
  put(main(), "null");
  put(backup(), good);
  auto store = load();
  EXPECT_EQ(store->read(QStringLiteral("appSettings")), Json("{\"eulaAccepted\":true}"));
  EXPECT_EQ(contentOf(main()), good);
  EXPECT_EQ(contentOf(backup()), good);
  const QStringList copies = unreadableCopies(dir.path());
  ASSERT_EQ(copies.size(), 1);
  EXPECT_EQ(contentOf(dir.filePath(copies.first())), "null");
}

TEST_F(KeyValueStoreTest, BackupHoldingNullGivesAnEmptyStore) {
  put(main(), "{broken");
  // With the main file broken and the backup not an object, neither file is usable.
  put(backup(), "null");
  auto store = load();
  EXPECT_TRUE(store->contents().empty());
  EXPECT_EQ(contentOf(main()), "{}");
}

TEST_F(KeyValueStoreTest, MainFileThatCannotBeReadIsPutAsideBeforeAnythingIsWritten) {
  // A folder in the main file's place cannot be opened for reading, even by root.
  ASSERT_TRUE(QDir().mkpath(main()));
  // The file inside the folder shows that the folder is moved aside whole, not deleted.
  put(main() + QStringLiteral("/inside"), "what the user had");
  put(backup(), "{\"also\": garbage");
  auto store = load();
  EXPECT_TRUE(store->contents().empty());
  EXPECT_EQ(contentOf(main()), "{}");
  // Dirs is needed here because the set-aside copy is a folder, which unreadableCopies would not
  // list.
  const QStringList kept = QDir(dir.path()).entryList({QStringLiteral(".kestrivane.db.gs.unreadable-*")},
                                                      QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
  ASSERT_EQ(kept.size(), 1);
  EXPECT_EQ(contentOf(dir.filePath(kept.first() + QStringLiteral("/inside"))), "what the user had");
}

TEST_F(KeyValueStoreTest, FilesAreReplacedNotOverwrittenInPlace) {
  auto store = load();
  QFile before(main());
  ASSERT_TRUE(before.open(QIODevice::ReadOnly));  // a reader holding the old file
  // A value of 10000 characters makes the new file clearly different from the "{}" the held reader
  // still sees.
  store->write(QStringLiteral("k"), std::string(10000, 'v'));
  store->flushPending();
  EXPECT_EQ(before.readAll(), "{}");  // the old file was swapped out whole
  EXPECT_TRUE(contentOf(main()).startsWith("{\"k\":\"vvv"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);  // no temporaries left
}

TEST_F(KeyValueStoreTest, PendingWritesAreFlushedOnQuit) {
  auto store = load();
  store->write(QStringLiteral("k"), 1);
  // Emits the application's aboutToQuit signal directly, so the store's flush must have finished
  // by the time the call returns.
  ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
  EXPECT_FALSE(store->hasPendingFlush());
  EXPECT_EQ(contentOf(main()), R"({"k":1})");
}

TEST_F(KeyValueStoreTest, OpenGivesTheSameStoreForTheSameName) {
  // The same folder and name give the same result; another name gives a different one.
  EXPECT_EQ(KeyValueStore::open(dir.path(), QStringLiteral("a")), KeyValueStore::open(dir.path(), QStringLiteral("a")));
  EXPECT_NE(KeyValueStore::open(dir.path(), QStringLiteral("a")), KeyValueStore::open(dir.path(), QStringLiteral("b")));
}

// What a writer killed in the middle of a flush leaves: the main file one change ahead of the
// backup, the half-written copy of an atomic write, and (killed while taking the lock) an empty lock.
TEST_F(KeyValueStoreTest, AStartAfterAKilledWriterBringsTheBackupUpToDateAndClearsItsCopies) {
  put(main(), R"({"n":2})");
  put(backup(), R"({"n":1})");
  // The random-looking suffixes stand in for the temporary copies of an atomic write; both must be
  // removed on load.
  put(main() + QStringLiteral(".Ab3xYz"), R"({"n":3,"refreshTo)");
  put(backup() + QStringLiteral(".q1W2e3"), R"({"n)");
  // A copy set aside earlier is not a temporary and must be left in place.
  put(main() + QStringLiteral(".unreadable-20240101-000000-000"), "kept for inspection");
  auto store = load();
  EXPECT_EQ(store->read(QStringLiteral("n")), Json(2));
  EXPECT_EQ(contentOf(backup()), R"({"n":2})");
  QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
  // QDir sorts by name by default, which fixes the order of this list.
  EXPECT_EQ(left, QStringList({QStringLiteral(".kestrivane.db.bak"), QStringLiteral(".kestrivane.db.gs"),
                               QStringLiteral(".kestrivane.db.gs.unreadable-20240101-000000-000")}));
}

TEST_F(KeyValueStoreTest, AnEmptyLockLeftByAKilledWriterDoesNotHoldUpWrites) {
  auto store = load();
  put(main() + QStringLiteral(".lock"), QByteArray());
  QFile lock(main() + QStringLiteral(".lock"));
  ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
  // The lock is made one second old, well inside the ten seconds Qt would wait on it.
  ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addSecs(-1), QFileDevice::FileModificationTime));
  lock.close();
  store->write(QStringLiteral("k"), 1);
  EXPECT_NO_THROW(store->flush());  // Qt alone would count the empty lock as held for ten seconds
  EXPECT_EQ(contentOf(main()), R"({"k":1})");
  // After the flush the lock file is gone as well.
  EXPECT_FALSE(QFile::exists(main() + QStringLiteral(".lock")));
}

TEST_F(KeyValueStoreTest, AStartWithNoCopiesToClearReadsAtOnceWhileAnotherWriterHoldsTheLock) {
  // Both files agree and no copies lie about, so the load has nothing to repair and needs no lock.
  put(main(), R"({"n":1})");
  put(backup(), R"({"n":1})");
  QLockFile other(main() + QStringLiteral(".lock"));
  // The lock is held by this process for the whole test, standing for another writer.
  ASSERT_TRUE(other.tryLock(0));
  QElapsedTimer clock;
  clock.start();
  auto store = load();
  // Waiting for the lock would take its whole five seconds of patience.
  EXPECT_LT(clock.elapsed(), 2500);
  EXPECT_EQ(store->read(QStringLiteral("n")), Json(1));
}
