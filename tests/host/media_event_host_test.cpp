/*
 * GoogleTest tests for MediaEventHost, which answers method calls made from the application's end
 * of the MediaEventService channel. The host checks and requests permission, makes one media-key
 * tap through a factory, starts, stops and pauses it, and relays tap keys to the application as
 * onMediaEvent calls on a later event-loop turn. The fixture injects a permission callback and a
 * tap factory that record every call and keep a raw pointer to the FakeTap the host owns. Further
 * tests cover LinuxMediaKeyTap with no session bus, FocusMediaKeys key mapping and filtering, and
 * MprisPlayer's bus-name handling on a private dbus-daemon frozen with SIGSTOP.
 */
#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>
#include <qcoro/qcorotask.h>
#include "core/method_channel.h"
#include "linux_media_key_tap.h"
#include "media_event_host.h"
#include "mpris_player.h"
#include "services/media_event_service.h"

namespace {
// A tap that counts its starts and stops and presses keys on demand.
struct FakeTap : MediaKeyTap {
  // The handler is kept so tests can call it directly, as if a key had been pressed.
  explicit FakeTap(Handler h) : handler(std::move(h)) {}
  void start() override { ++starts; }
  void stop() override { ++stops; }
  // Every pause value is recorded, including nullopt.
  void setPaused(std::optional<bool> p) override { paused.push_back(p); }
  Handler handler;
  std::vector<std::optional<bool>> paused;
  int starts = 0;
  int stops = 0;
};

class MediaEventHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host = std::make_unique<MediaEventHost>(
        [this](bool shouldAsk) {
          asked.push_back(shouldAsk);
          return granted;
        },
        [this](MediaKeyTap::Handler handler) -> std::unique_ptr<MediaKeyTap> {
          // Each factory call is counted, including failing ones. When tapPossible is false the
          // factory returns null. Otherwise the host takes ownership and the fixture keeps only a
          // non-owning pointer.
          ++tapsMade;
          if (!tapPossible) return nullptr;
          auto made = std::make_unique<FakeTap>(std::move(handler));
          tap = made.get();
          return made;
        });
  }
  void TearDown() override {
    // The host is destroyed first, then the application-side handler, which captures this, is
    // removed from the channel.
    host.reset();
    app.setMethodCallHandler({});
  }
  // What the application's end receives once the event loop has turned.
  QStringList received() {
    // Calls the host has posted to the application arrive only while events are processed.
    QCoreApplication::processEvents();
    return events;
  }
  void listenOnAppSide() {
    app.setMethodCallHandler([this](const QString& method, const QVariant& arguments) -> QVariant {
      // Each call is recorded as "method:mediaEventType", for example "onMediaEvent:eventNext".
      events << method + ":" + arguments.toMap().value("mediaEventType").toString();
      return {};
    });
  }
  // Returns "code: message" from a PlatformException, or an empty string when the call succeeds.
  QString errorCodeOf(const QString& method) {
    try {
      app.invokeMethod(method);
    } catch (const PlatformException& e) {
      return e.code + ": " + e.message;
    }
    return {};
  }

  bool granted = true;
  bool tapPossible = true;
  int tapsMade = 0;
  std::vector<bool> asked;
  FakeTap* tap = nullptr;
  QStringList events;
  MethodChannel app{QString::fromLatin1(MediaEventService::channelName)};
  std::unique_ptr<MediaEventHost> host;
};
}  // namespace

TEST_F(MediaEventHostTest, WithoutThePermissionStartAnswersNotGrantedAndMakesNoTap) {
  granted = false;
  EXPECT_EQ(app.invokeMethod("isPermissionGranted"), QVariant(false));
  EXPECT_EQ(errorCodeOf("startListening"), "NOTGRANTED: Permission is not granted");
  EXPECT_EQ(tapsMade, 0);
  EXPECT_EQ(host->keyTap(), nullptr);
  // Asking shows the system's prompt and answers nothing; only a later check tells the outcome.
  EXPECT_FALSE(app.invokeMethod("askPermission").isValid());
  // isPermissionGranted and startListening checked without prompting; only askPermission passed
  // true.
  EXPECT_EQ(asked, (std::vector<bool>{false, false, true}));
  granted = true;
  EXPECT_EQ(app.invokeMethod("isPermissionGranted"), QVariant(true));
}

TEST_F(MediaEventHostTest, TwoStartsMakeOneTapStartedTwiceAndStopBeforeAnyStartDoesNothing) {
  // Stopping before any start returns an empty QVariant and makes no tap.
  EXPECT_FALSE(app.invokeMethod("stopListening").isValid());
  EXPECT_EQ(tapsMade, 0);
  app.invokeMethod("startListening");
  app.invokeMethod("startListening");
  // The second start reuses the tap made by the first, but calls its start again.
  EXPECT_EQ(tapsMade, 1);
  ASSERT_EQ(host->keyTap(), tap);
  EXPECT_EQ(tap->starts, 2);
  app.invokeMethod("stopListening");
  EXPECT_EQ(tap->stops, 1);
  EXPECT_EQ(host->keyTap(), tap) << "kept for the life of the window";
}

TEST_F(MediaEventHostTest, ATapThatCannotBeMadeAnswersAnInitializeError) {
  tapPossible = false;
  EXPECT_EQ(errorCodeOf("startListening"), "INITIALIZEERROR: Error while initializing Media Event Service");
  EXPECT_EQ(host->keyTap(), nullptr);
}

TEST_F(MediaEventHostTest, AnUnknownMethodAnswersNotImplemented) {
  EXPECT_TRUE(MethodChannel::isNotImplemented(host->handleMethodCall("startRecording")));
  EXPECT_THROW(app.invokeMethod("startRecording"), MissingPluginException);
  EXPECT_THROW(app.invokeMethod("StartListening"), MissingPluginException) << "names are compared exactly";
}

TEST_F(MediaEventHostTest, OnlyTheFiveListedKeysAreSentAndOnlyOnTheNextTurnOfTheEventLoop) {
  listenOnAppSide();
  app.invokeMethod("startListening");
  struct Case { int key; const char* sent; };
  // Keys 0, 1, 2, 5 and 6 are sent. Keys 3, 4, 7 and -1 produce nothing.
  const Case cases[] = {{0, "eventPlayPause"}, {1, "eventPrevious"}, {2, "eventNext"}, {3, nullptr},
                        {4, nullptr},          {5, "eventVolumeUp"}, {6, "eventVolumeDown"}, {7, nullptr}, {-1, nullptr}};
  for (const Case& c : cases) {
    events.clear();
    tap->handler(c.key);
    // Right after the handler returns nothing has arrived yet, because events come only once
    // received() processes events.
    EXPECT_TRUE(events.isEmpty()) << "the press does not wait for the application";
    const QStringList expected = c.sent ? QStringList{QString("onMediaEvent:") + c.sent} : QStringList{};
    EXPECT_EQ(received(), expected) << "key " << c.key;
  }
}

TEST_F(MediaEventHostTest, TheApplicationsServiceHearsTheTapAndNothingOnceItsOwnerIsGone) {
  MediaEventService service(nullptr);
  auto owner = std::make_unique<QObject>();
  std::vector<MediaEventTypes> heard;
  // QCoro::waitFor runs each coroutine to completion. A nullopt result from startListening means
  // it started without error.
  ASSERT_TRUE(QCoro::waitFor(service.isAvailable()));
  EXPECT_EQ(QCoro::waitFor(service.startListening(owner.get(), [&](MediaEventTypes t) { heard.push_back(t); })),
            std::nullopt);
  tap->handler(MediaKeyTap::next);
  QCoreApplication::processEvents();
  EXPECT_EQ(heard, std::vector<MediaEventTypes>{MediaEventTypes::eventNext});
  const int stopsBefore = tap->stops;
  // Destroying the owner stops the tap at once. Later presses reach no listener.
  owner.reset();
  EXPECT_EQ(tap->stops, stopsBefore + 1) << "the owner's end stops the tap";
  tap->handler(MediaKeyTap::playPause);
  QCoreApplication::processEvents();
  EXPECT_EQ(heard.size(), 1u);
}

TEST_F(MediaEventHostTest, ThePromptersPauseReachesTheTap) {
  app.invokeMethod("startListening");
  app.invokeMethod("setPlaybackState", QVariantMap{{"isPaused", true}});
  app.invokeMethod("setPlaybackState", QVariantMap{{"isPaused", false}});
  // A non-boolean isPaused reaches the tap as nullopt.
  app.invokeMethod("setPlaybackState", QVariantMap{{"isPaused", "yes"}});  // not told after all
  EXPECT_EQ(tap->paused, (std::vector<std::optional<bool>>{true, false, std::nullopt}));
}

TEST(LinuxMediaKeyTapTest, WithoutASessionBusThePlayerIsOffAndTheWindowsKeysStillWork) {
  QTemporaryDir dir;
  // A bus address nobody listens on.
  const QDBusConnection nowhere =
      QDBusConnection::connectToBus("unix:path=" + dir.filePath("no-bus"), QStringLiteral("nowhere"));
  ASSERT_FALSE(nowhere.isConnected());
  std::vector<int> pressed;
  LinuxMediaKeyTap tap([&](int key) { pressed.push_back(key); }, nowhere, "Kestrivane", "kestrivane");
  tap.start();
  // With no bus the player registers no name, and a press sent through the player reaches no
  // handler. The window's focus-key filter still consumes the volume key and reports it.
  EXPECT_TRUE(tap.player()->registeredName().isEmpty());
  tap.player()->press(MediaKeyTap::next);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_VolumeDown, Qt::NoModifier);
  QObject receiver;
  EXPECT_TRUE(tap.focusKeys()->eventFilter(&receiver, &press));
  EXPECT_EQ(pressed, std::vector<int>{MediaKeyTap::volumeDown});
  tap.stop();
}

TEST(LinuxMediaKeyTapTest, TheWindowsMediaKeysMapToTheTapsValuesAndOtherKeysPassOn) {
  struct Case { Qt::Key key; std::optional<int> value; };
  const Case cases[] = {{Qt::Key_MediaPlay, 0},        {Qt::Key_MediaPause, 0},   {Qt::Key_MediaTogglePlayPause, 0},
                        {Qt::Key_MediaPrevious, 1},    {Qt::Key_MediaNext, 2},    {Qt::Key_VolumeUp, 5},
                        {Qt::Key_VolumeDown, 6},       {Qt::Key_MediaStop, {}},   {Qt::Key_VolumeMute, {}},
                        {Qt::Key_Space, {}},           {Qt::Key_Up, {}}};
  // Play, pause and toggle all map to 0. Stop, mute and non-media keys map to no value.
  for (const Case& c : cases) EXPECT_EQ(FocusMediaKeys::keyValue(c.key), c.value) << c.key;

  std::vector<int> pressed;
  FocusMediaKeys keys([&](int key) { pressed.push_back(key); });
  QObject receiver;
  QKeyEvent play(QEvent::KeyPress, Qt::Key_MediaPlay, Qt::NoModifier);
  // While inactive, the filter lets even media keys through.
  EXPECT_FALSE(keys.eventFilter(&receiver, &play)) << "stopped: the key is an ordinary key";
  keys.setActive(true);
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_MediaPlay, Qt::NoModifier, QString(), true);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_MediaPlay, Qt::NoModifier);
  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
  EXPECT_TRUE(keys.eventFilter(&receiver, &play));
  EXPECT_TRUE(keys.eventFilter(&receiver, &repeat));
  EXPECT_TRUE(keys.eventFilter(&receiver, &release));
  EXPECT_FALSE(keys.eventFilter(&receiver, &space));
  // When active, the filter consumes the press, the auto-repeat and the release of a media key,
  // but reports only the first press. Space passes through.
  EXPECT_EQ(pressed, std::vector<int>{MediaKeyTap::playPause}) << "one press, one event";
}

namespace {
// A session bus of the test's own, which the test can stop from answering and let go on.
struct PrivateBus {
  QProcess daemon;
  QString address;
  pid_t pid = 0;
  // The daemon is started in the foreground, printing its address on its output. The address stays
  // empty if dbus-daemon is missing or prints nothing within 10 s, and the test takes that as
  // reason to skip.
  PrivateBus() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty()) return;
    daemon.start(program, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!daemon.waitForStarted() || !daemon.waitForReadyRead(10000)) return;
    address = QString::fromUtf8(daemon.readLine()).trimmed();
    pid = pid_t(daemon.processId());
  }
  ~PrivateBus() {
    // The daemon is resumed before it is terminated, so it can act on the signal and
    // waitForFinished does not wait on a frozen process.
    proceed();
    daemon.terminate();
    daemon.waitForFinished();
  }
  void stall() { ::kill(pid, SIGSTOP); }
  void proceed() {
    if (pid > 0) ::kill(pid, SIGCONT);
  }
};

// Polls done while processing events in 10 ms slices, for up to ms milliseconds. It returns done's
// final value.
bool waitFor(const std::function<bool()>& done, int ms = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}
}  // namespace

TEST(MprisPlayerTest, TakingAndGivingBackTheNameNeverWaitsForTheBus) {
  PrivateBus bus;
  if (bus.address.isEmpty()) GTEST_SKIP() << "no dbus-daemon";
  // The player uses one connection, and a second connection watches the bus as a desktop would.
  const QDBusConnection connection = QDBusConnection::connectToBus(bus.address, QStringLiteral("stallable"));
  const QDBusConnection desktop = QDBusConnection::connectToBus(bus.address, QStringLiteral("desktop-side"));
  ASSERT_TRUE(connection.isConnected());
  MprisPlayer player(connection, "Kestrivane", "kestrivane", [](int) {});
  const QString name = QString::fromLatin1(MprisPlayer::serviceName);

  // With the bus stopped, a call that waited for its answer would return only once the watchdog
  // lets the bus go on; the player's calls return while it still stands.
  bus.stall();
  std::atomic<bool> released{false};
  // The watchdog resumes the bus after about 10 s (200 × 50 ms) unless the main thread has already
  // set released. exchange makes exactly one side win that race.
  std::thread watchdog([&] {
    for (int i = 0; i < 200 && !released; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!released.exchange(true)) bus.proceed();
  });
  player.setActive(true);
  player.setActive(false);
  player.setActive(true);
  // This is true only when the three setActive calls returned before the watchdog resumed the bus.
  const bool returnedWhileStalled = !released.exchange(true);
  watchdog.join();
  bus.proceed();
  EXPECT_TRUE(returnedWhileStalled);
  // No name is claimed before the bus's reply arrives.
  EXPECT_TRUE(player.registeredName().isEmpty()) << "not before the bus has answered";

  EXPECT_TRUE(waitFor([&] { return player.registeredName() == name; }));
  EXPECT_TRUE(desktop.interface()->isServiceRegistered(name).value());
  player.setActive(false);
  EXPECT_TRUE(player.registeredName().isEmpty());
  EXPECT_TRUE(waitFor([&] { return !desktop.interface()->isServiceRegistered(name).value(); }));

  // Stopped before the bus answered, the name that is then granted is given back.
  player.setActive(true);
  player.setActive(false);
  // The bus answers in order: once this answer is in, the name has been granted to the player.
  EXPECT_TRUE(connection.interface()->isServiceRegistered(name).value());
  EXPECT_TRUE(waitFor([&] { return !desktop.interface()->isServiceRegistered(name).value(); }));
  EXPECT_TRUE(player.registeredName().isEmpty());
}
