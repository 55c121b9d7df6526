// The settings store survives its process being killed at any moment: a child of this program writes
// the settings in a loop, as the application does (changes gathered over a short delay and written
// on the store's own thread), and is killed with SIGKILL at a random moment, again and again; after
// every kill both files hold a whole value, no older than the last write the child saw end and no
// newer than the last one it made.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <optional>
#include <random>
#include <thread>
#include <unistd.h>
#include "core/key_value_store.h"
#include "globals/models/app_settings.h"
#include "support/test_support.h"

namespace {
const QString storeName = QStringLiteral(".kestrivane.db");
const QString appSettingsKey = QStringLiteral("appSettings");
constexpr int kills = 200;

// The settings as the application stores them, numbered through the last host id.
std::string settingsText(int number) {
  AppSettings settings(ProfileModes::main);
  settings.lastEnteredHostId = QString::number(number);
  return toStd(settings.toJsonText());
}

std::optional<int> numberIn(const Json& contents) {
  const auto it = contents.find(toStd(appSettingsKey));
  if (it == contents.end() || !it->is_string()) return std::nullopt;
  const AppSettings settings = AppSettings::fromJson(parseJson(it->get<std::string>()), ProfileModes::main);
  if (!settings.lastEnteredHostId) return std::nullopt;
  return settings.lastEnteredHostId->toInt();
}

// One of the two files as it lies on disk, read without the store's recovery.
std::optional<int> numberInFile(const QString& path) {
  try {
    return numberIn(parseJson(TestSupport::readFile(path).toStdString()));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void announce(char what, int number) {
  const std::string line = what + std::to_string(number) + "\n";
  if (::write(STDOUT_FILENO, line.data(), line.size()) < 0) std::_Exit(2);
}

// The child: announces each number ("w") on its standard output before the store takes it, and each
// number the store reports on disk ("d"), while the event loop runs, as settings changes in the
// application do. The delay is short so that kills fall into writes. Never returns.
[[noreturn]] void writeForever(int argc, char** argv, const QString& folder) {
  QCoreApplication app(argc, argv);
  KeyValueStore store(folder, storeName);
  store.setWriteDelay(2);
  store.load();
  const int first = numberIn(store.contents()).value_or(0) + 1;
  // The store counts its changes from 1: change r is the number first + r - 1.
  QObject::connect(&store, &KeyValueStore::writeFinished, &store, [first](quint64 revision, const QString& error) {
    if (error.isEmpty()) announce('d', first + int(revision) - 1);
  });
  for (int number = first;; ++number) {
    announce('w', number);
    store.write(appSettingsKey, settingsText(number));
    QCoreApplication::processEvents();
  }
}

// The last number announced with that letter, or fallback.
int lastAnnounced(const QByteArray& output, char what, int fallback) {
  int last = fallback;
  for (const QByteArray& line : output.split('\n'))
    if (line.size() > 1 && line.at(0) == what) last = line.mid(1).toInt();
  return last;
}
}  // namespace

TEST(KeyValueStoreCrashTest, KilledWritersLeaveAWholeRecentValueInBothFiles) {
  QTemporaryDir dir;
  {
    KeyValueStore store(dir.path(), storeName);
    store.load();
    store.write(appSettingsKey, settingsText(0));
    store.flush();
  }
  std::random_device device;
  const unsigned seed = qEnvironmentVariableIsSet("KESTRIVANE_KILL_SEED") ? qEnvironmentVariableIntValue("KESTRIVANE_KILL_SEED")
                                                                          : device();
  SCOPED_TRACE("KESTRIVANE_KILL_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> microseconds(0, 20000);

  int before = 0;
  for (int kill = 1; kill <= kills; ++kill) {
    QProcess writer;
    writer.setProgram(QCoreApplication::applicationFilePath());
    writer.setArguments({QStringLiteral("--store-writer"), dir.path()});
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start();
    ASSERT_TRUE(writer.waitForStarted(10000));
    QByteArray output;
    // The kill falls anywhere in the loop once the first number is announced.
    while (!output.contains('\n') && writer.waitForReadyRead(30000)) output += writer.readAllStandardOutput();
    ASSERT_TRUE(output.contains('\n')) << "the writer did not start writing";
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds(random)));
    ::kill(pid_t(writer.processId()), SIGKILL);
    ASSERT_TRUE(writer.waitForFinished(10000));
    output += writer.readAllStandardOutput();
    const int last = lastAnnounced(output, 'w', -1);
    const int lastOnDisk = lastAnnounced(output, 'd', before);
    SCOPED_TRACE("kill " + std::to_string(kill) + ", last value written " + std::to_string(last) + ", last seen on disk " +
                 std::to_string(lastOnDisk));
    ASSERT_GT(last, before) << "each writer goes on from what it loaded";

    KeyValueStore store(dir.path(), storeName);
    const std::optional<int> mainNumber = numberInFile(store.mainPath());
    const std::optional<int> backupNumber = numberInFile(store.backupPath());
    ASSERT_TRUE(mainNumber && *mainNumber >= lastOnDisk && *mainNumber <= last) << mainNumber.value_or(-1);
    // A write ends once both files hold it.
    ASSERT_TRUE(backupNumber && *backupNumber >= lastOnDisk && *backupNumber <= last) << backupNumber.value_or(-1);
    EXPECT_LE(*backupNumber, *mainNumber) << "the backup is written after the main file";
    store.load();
    ASSERT_EQ(numberIn(store.contents()), mainNumber) << "the store loads the main file, never the defaults";
    before = *mainNumber;
  }
  // Nothing half-written is left behind: only the two files and the lock (which the next writer
  // finds stale and takes over).
  QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
  left.removeIf([](const QString& name) { return name.startsWith(storeName + QStringLiteral(".gs.lock")); });
  EXPECT_EQ(left, QStringList({storeName + QStringLiteral(".bak"), storeName + QStringLiteral(".gs")}));
}

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--store-writer") writeForever(argc, argv, QString::fromLocal8Bit(argv[2]));
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TestSupport::useTestPaths();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
