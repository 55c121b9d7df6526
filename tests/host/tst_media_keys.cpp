// The media keys of a running prompter, through the executable's own window and channel: the
// desktop's keys over the session bus (MPRIS) and the window's own media keys while it has the focus.
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QLabel>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>
#include "core/fake_prompts.h"
#include "core/frame_ticker.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/window_manager.h"
#include "globals/controllers/app_logger.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/models/input_commands.h"
#include "globals/models/properties.h"
#include "globals/models/universal_document.h"
#include "globals/models/voice_scroll.h"
#include "host_application.h"
#include "main_window.h"
#include "media_event_host.h"
#include "modules/prompter/models/script_state.h"
#include "modules/prompter/prompter_controller.h"
#include "modules/prompter/prompter_page.h"
#include "modules/prompter/widgets/prompter_view.h"
#include "mpris_player.h"
#include "routes/app_pages.h"
#include "support/app_routes.h"
#include "services/media_event_service.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

namespace {
const QString player = QString::fromLatin1(MprisPlayer::serviceName);
const QString path = QString::fromLatin1(MprisPlayer::objectPath);
}  // namespace

class TestMediaKeys : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void cleanupTestCase();
  void theDesktopsMediaKeysReachARunningPrompterOverTheBus();
  void theWindowsMediaKeysAreMediaEventsAndNeverAlsoKeyboardCommands();
  void playPlaysPausePausesAndTheStatusFollowsThePrompter();

 public Q_SLOTS:
  // The desktop's view of the player: what it is told changed.
  void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&) {
    if (interface == QLatin1String("org.mpris.MediaPlayer2.Player") && changed.contains(QStringLiteral("PlaybackStatus")))
      announced << changed.value(QStringLiteral("PlaybackStatus")).toString();
  }

 private:
  QString playbackStatus() {
    const QDBusMessage answer = call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                     {QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("PlaybackStatus")});
    return answer.arguments().value(0).value<QDBusVariant>().variant().toString();
  }
  QStringList announced;
  void openPrompter();
  void closePrompter();
  // A call from another program on the bus, as the desktop's media-key handler makes it.
  QDBusMessage call(const QString& interface, const QString& method, const QVariantList& arguments = {});
  bool playerOnBus() { return caller.interface()->isServiceRegistered(player).value(); }
  QString log() const { return QString::fromUtf8(TestSupport::readFile(logPath)); }
  // QTest's key clicks know only keys with a character; media keys are sent as the window sends them.
  static void press(QWidget* to, Qt::Key key, bool autoRepeat = false) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, QString(), autoRepeat);
    QCoreApplication::sendEvent(to, &down);
    QCoreApplication::sendEvent(to, &up);
  }
  PrompterPage* page() const { return qobject_cast<PrompterPage*>(navigator->currentPage()); }
  ScriptState& state() { return controller->scriptState(); }

  FakePrompts prompts;
  QTemporaryDir dir;
  QString logPath;
  std::unique_ptr<LoggerOutput> output;
  std::unique_ptr<AppLogger> logger;
  std::unique_ptr<MainWindow> window;
  std::unique_ptr<Navigator> navigator;
  QPointer<ManualFrameTicker> ticker;
  QPointer<PrompterController> controller;
  QDBusConnection caller = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("desktop"));
};

void TestMediaKeys::initTestCase() {
  if (!QDBusConnection::sessionBus().isConnected()) QSKIP("no session bus (the tests run it under dbus-run-session)");
  AppTranslations::setCurrentLocale(std::nullopt);
  GlobalController::resetStaticForTesting();
  GlobalController::setAppProfile(std::make_unique<AppProfile>());
  Prompts::setInstance(&prompts);
  auto* global = ServiceRegistry::instance().put(std::make_unique<GlobalController>());
  // The window's play/pause key is also a keyboard shortcut of scrollUp: were it both, the speed would change.
  for (auto& [action, commands] : global->appSettings.actionAssignments)
    if (action == PrompterActions::scrollUp)
      commands.prepend(std::make_shared<KeyboardInputCommand>(
          KeyboardInputCommand::fromKeyEvent(QKeyEvent(QEvent::KeyPress, Qt::Key_MediaTogglePlayPause, Qt::NoModifier))));

  logPath = dir.filePath(QStringLiteral("media.log"));
  output = std::make_unique<LoggerOutput>(logPath);
  output->initialize();
  logger = std::make_unique<AppLogger>(LoggerFilter{}, LoggerPrinter{}, output.get());
  ServiceRegistry::instance().put(std::make_unique<MediaEventService>(logger.get()));

  // The executable's own window, with the application's route table in it.
  window = std::make_unique<MainWindow>(*static_cast<HostApplication*>(qApp), QStringLiteral("kestrivane"));
  auto* stack = new QStackedWidget;
  window->setCentralWidget(stack);
  window->resize(1024, 640);
  WindowManager::instance().attach(window.get());
  navigator = std::make_unique<Navigator>(stack);
  Navigator::setInstance(navigator.get());
  navigator->setRoutes(TestSupport::appRoutesWithManualTicker(ticker, true));
  navigator->replace(QStringLiteral("/test-editor"));
  window->show();
  QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TestMediaKeys::cleanupTestCase() {
  Navigator::setInstance(nullptr);
  navigator.reset();
  WindowManager::instance().attach(nullptr);
  window.reset();
  ServiceRegistry::instance().clear();
  Prompts::setInstance(nullptr);
  GlobalController::resetStaticForTesting();
}

void TestMediaKeys::openPrompter() {
  auto doc = UniversalDocument::empty(Properties::defaults());
  doc->properties->setPrompterInitialScrollPaused(true);
  doc->properties->setPrompterInitialSpeedIndex(2);
  QString text;
  for (int i = 1; i <= 80; ++i) text += QStringLiteral("Line %1 of a script long enough to skip through.\n").arg(i);
  doc->addScript(dumpJson(Json::array({Json{{"insert", toStd(text)}}})), QStringLiteral("News"));
  doc->activeScriptIndex = 0;
  navigator->push(QString::fromLatin1(PrompterController::routeName),
                  PrompterController::routeArguments(-1, FullScreenMode::no, false, QString::fromUtf8(doc->toText()),
                                                     VoiceScroll().toJsonText()));
  controller = ServiceRegistry::instance().tryFind<PrompterController>();
  QVERIFY(controller);
  QTRY_COMPARE_WITH_TIMEOUT(controller->configureState(), ConfigureStates::start, PrompterController::startDelayMs + 1000);
  QTRY_VERIFY(ServiceRegistry::instance().find<MediaEventService>()->listener() == controller);
}

void TestMediaKeys::closePrompter() {
  QTest::keyClick(page()->view(), Qt::Key_Escape);
  QTRY_VERIFY(controller.isNull());
  QCOMPARE(ServiceRegistry::instance().find<MediaEventService>()->listener(), nullptr);
}

QDBusMessage TestMediaKeys::call(const QString& interface, const QString& method, const QVariantList& arguments) {
  QDBusMessage message = QDBusMessage::createMethodCall(player, path, interface, method);
  message.setArguments(arguments);
  QDBusPendingCall pending = caller.asyncCall(message);
  // Answered by this process's own event loop, so wait on it rather than block.
  if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 5000)) return QDBusMessage::createError(QStringLiteral("test.Timeout"), QStringLiteral("no answer"));
  return pending.reply();
}

void TestMediaKeys::theDesktopsMediaKeysReachARunningPrompterOverTheBus() {
  QVERIFY2(!playerOnBus(), "no player while nothing listens");
  openPrompter();
  QTRY_VERIFY(playerOnBus());
  MediaKeyTap* tap = window->mediaEvents()->keyTap();
  QVERIFY(tap);

  // What a desktop reads before it sends its keys here.
  const QDBusMessage identity = call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                     {QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("DesktopEntry")});
  QCOMPARE(identity.type(), QDBusMessage::ReplyMessage);
  QCOMPARE(identity.arguments().value(0).value<QDBusVariant>().variant().toString(), QStringLiteral("kestrivane"));

  QCOMPARE(state().isPaused, true);
  QCOMPARE(call(QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("PlayPause")).type(),
           QDBusMessage::ReplyMessage);
  QTRY_COMPARE(state().isPaused, false);
  QVERIFY(log().contains(QStringLiteral("\"media_event_service:onMediaEvent\",\"message\":\"mediaEventType: eventPlayPause\"")));

  // Next is skipUp by default: a screen further on.
  const double before = state().pos;
  call(QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Next"));
  QTRY_VERIFY(state().pos > before);
  call(QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Pause"));
  QTRY_COMPARE(state().isPaused, true);

  closePrompter();
  QVERIFY(log().contains(QStringLiteral("stopListening executed")));
  QTRY_VERIFY(!playerOnBus());
  QCOMPARE(call(QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("PlayPause")).type(),
           QDBusMessage::ErrorMessage);

  // The next prompter starts the same tap again.
  openPrompter();
  QCOMPARE(window->mediaEvents()->keyTap(), tap);
  QTRY_VERIFY(playerOnBus());
  closePrompter();
}

void TestMediaKeys::theWindowsMediaKeysAreMediaEventsAndNeverAlsoKeyboardCommands() {
  openPrompter();
  QWidget* view = page()->view();
  const int speed = state().speedIndex;

  press(view, Qt::Key_MediaTogglePlayPause);
  QTRY_COMPARE(state().isPaused, false);
  QTest::qWait(50);
  QCOMPARE(state().speedIndex, speed);  // the keyboard shortcut of the same key did not run as well

  // Volume up is scrollUp: one step per press; a held key repeats without stepping on.
  press(view, Qt::Key_VolumeUp);
  QTRY_COMPARE(state().speedIndex, speed + 1);
  press(view, Qt::Key_VolumeUp, true);
  QTest::qWait(50);
  QCOMPARE(state().speedIndex, speed + 1);

  // Ordinary keys still reach the prompter's shortcuts.
  QTest::keyClick(view, Qt::Key_Space);
  QCOMPARE(state().isPaused, true);
  closePrompter();
}

void TestMediaKeys::playPlaysPausePausesAndTheStatusFollowsThePrompter() {
  QVERIFY(caller.connect(QString(), path, QStringLiteral("org.freedesktop.DBus.Properties"),
                         QStringLiteral("PropertiesChanged"), this,
                         SLOT(propertiesChanged(QString, QVariantMap, QStringList))));
  openPrompter();
  ticker->advance();  // what the prompter tells it, it tells at the latest with a frame
  QTRY_VERIFY(playerOnBus());
  const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
  QCOMPARE(state().isPaused, true);
  QCOMPARE(playbackStatus(), QStringLiteral("Paused"));

  // Each call is answered once it has been handled; the status read after it sees its outcome.
  struct Step {
    const char* method;
    bool paused;
  };
  const Step steps[] = {{"Pause", true}, {"Play", false}, {"Play", false}, {"Pause", true},
                        {"Pause", true}, {"PlayPause", false}, {"PlayPause", true}};
  for (const Step& step : steps) {
    QCOMPARE(call(playerInterface, QString::fromLatin1(step.method)).type(), QDBusMessage::ReplyMessage);
    const QString status = playbackStatus();
    QCOMPARE(state().isPaused, step.paused);
    QCOMPARE(status, step.paused ? QStringLiteral("Paused") : QStringLiteral("Playing"));
  }
  // Once when the prompter opened paused, then at each change only.
  QTRY_COMPARE(announced.size(), 5);
  QCOMPARE(announced, QStringList({"Paused", "Playing", "Paused", "Playing", "Paused"}));

  // Paused or started some other way, the player says so with the next frame.
  QTest::keyClick(page()->view(), Qt::Key_Space);
  QCOMPARE(state().isPaused, false);
  ticker->advance();
  QTRY_COMPARE(announced.size(), 6);
  QCOMPARE(announced.last(), QStringLiteral("Playing"));
  QCOMPARE(playbackStatus(), QStringLiteral("Playing"));
  closePrompter();
  caller.disconnect(QString(), path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
                    this, SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
}

int main(int argc, char** argv) {
  HostApplication application(argc, argv);
  TestMediaKeys test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_media_keys.moc"
