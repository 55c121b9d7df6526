// The "/remote" screen over real services paired on 127.0.0.1, with the title bar's indicator.
#include <functional>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include "core/service_registry.h"
#include "core/utils/theme_applier.h"
#include "core/values/app_themes.h"
#include "core/widget_prompts.h"
#include "core/widgets/snackbar.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/widgets/app_scaffold.h"
#include "globals/widgets/remote_indicator.h"
#include "modules/remote/remote_controller.h"
#include "modules/remote/remote_page.h"
#include "modules/remote/widgets/remote_toggle_button.h"
#include "support/accessible_walk.h"
#include "support/picture_contrast.h"
#include "support/remote_pair.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

using TestSupport::waitUntil;

namespace {
// Only the profile setting is filled in; every other input keeps its default.
AppProfile profile(ProfileModes mode) {
  AppProfile::Inputs inputs;
  inputs.profileSetting = profileModeName(mode);
  return AppProfile::build(inputs, {});
}

// The window's prompts, with every snackbar message they were asked to show.
struct RecordingPrompts : WidgetPrompts {
  using WidgetPrompts::WidgetPrompts;
  // Records the message before passing the request on, so a test can check every message even
  // after its snackbar is gone.
  void showSnackbar(SnackbarRequest request) override {
    shown.append(request.message);
    WidgetPrompts::showSnackbar(std::move(request));
  }
  QStringList shown;
};

// One device's window: the framed screen on its own service, with its own prompts.
struct Device {
  // The first member, so it is destroyed last; page and indicator are raw pointers to widgets
  // beneath it.
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  std::unique_ptr<RecordingPrompts> prompts;
  std::unique_ptr<RemoteController> controller;
  RemotePage* page = nullptr;
  RemoteIndicator* indicator = nullptr;

  // The order matters: the prompts are installed globally before the controller starts, and the
  // indicator factory is in place before createFramed, because the tests expect indicator to be
  // set once construction ends.
  Device(GlobalController* global, RemoteManagerService* service) {
    window->resize(960, 560);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    prompts = std::make_unique<RecordingPrompts>(window.get());
    Prompts::setInstance(prompts.get());
    controller = std::make_unique<RemoteController>(global, service);
    controller->onInit();
    // Captures this; the destructor clears the factory, so no later screen calls into a destroyed
    // Device.
    AppScaffold::setRemoteIndicatorFactory([this, service](int, QWidget* parent) -> QWidget* {
      return indicator = new RemoteIndicator(service, parent);
    });
    // The page is found inside the framed screen, which the layout then takes into the window.
    QWidget* framed = RemotePage::createFramed(controller.get());
    page = framed->findChild<RemotePage*>();
    layout->addWidget(framed);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
  }
  // Clears both globals, which point into this Device.
  ~Device() {
    AppScaffold::setRemoteIndicatorFactory({});
    Prompts::setInstance(nullptr);
  }
  // Shown prompts are the window's own: a picture holds the snackbar of the moment.
  // Earlier messages are swiped away, as a user would, until this one shows.
  bool snackbarShows(const QString& text) const {
    QPointer<Snackbar> swiped;
    return waitUntil([&] {
      Snackbar* s = prompts->currentSnackbar();
      if (!s) return false;
      for (QLabel* label : s->findChildren<QLabel*>())
        if (label->text() == text) return true;
      if (swiped != s) {
        swiped = s;
        s->dismiss();
      }
      return false;
    });
  }
  void save(const QString& name) {
    // Waits out the snackbar's slide plus 100 ms, so the picture shows it in place.
    QTest::qWait(Snackbar::slideMs + 100);
    QVERIFY(window->grab().save(TestSupport::artifactPath(name)));
  }
};
}  // namespace

class TestRemotePage : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() {
    ThemeApplier::apply(AppThemes::getThemeData());
    // An en_US locale, so the English literals compared below match the screen's texts.
    AppTranslations::setCurrentLocale(QLocale(QStringLiteral("en_US")));
    GlobalController::resetStaticForTesting();
    GlobalController::setAppProfile(std::make_unique<AppProfile>(profile(ProfileModes::main)));
  }
  // A fresh controller and pair of services for each test.
  void init() {
    global = std::make_unique<GlobalController>();
    pair = std::make_unique<TestSupport::RemotePair>();
  }
  void cleanup() {
    pair.reset();
    global.reset();
    // theRemoteProfileShowsOnlyTheControllerCard switches the profile; this restores main for the
    // next test.
    setProfile(ProfileModes::main);
  }
  static void setProfile(ProfileModes mode) {
    // The statics are reset before a new profile is installed.
    GlobalController::resetStaticForTesting();
    GlobalController::setAppProfile(std::make_unique<AppProfile>(profile(mode)));
  }
  void cleanupTestCase() { GlobalController::resetStaticForTesting(); }

  void theHostCardShowsCopiesAndTellsWhoControls();
  void theControllerCardConnectsWithTheTypedHostIdAndRemembersItsAddress();
  void failuresEndInOneErrorAndChangeNothing();
  void aSecondControllerShowsOnlyTheHostsRefusal();
  void theRemoteProfileShowsOnlyTheControllerCard();
  void theStatesAndIconsReadInBothModes_data();
  void theStatesAndIconsReadInBothModes();
  void aScreenReaderReadsEachLabelBeforeItsValue();

 private:
  std::unique_ptr<GlobalController> global;
  std::unique_ptr<TestSupport::RemotePair> pair;
};

void TestRemotePage::theHostCardShowsCopiesAndTellsWhoControls() {
  Device host(global.get(), pair->host.get());
  // Before activation there is no id, and copying is disabled.
  QCOMPARE(host.page->hostIdValue()->text(), QStringLiteral("(Not Available)"));
  QVERIFY(!host.page->copyButton()->isEnabled());
  QVERIFY(host.indicator && !host.indicator->isVisible());  // takes no room
  QCOMPARE(host.page->hostToggle()->text(), QStringLiteral("Activate"));

  QTest::mouseClick(host.page->hostToggle(), Qt::LeftButton);
  // Right after the click, before the service finishes, the toggle is busy and says so.
  QVERIFY(host.page->hostToggle()->isBusy());
  QCOMPARE(host.page->hostToggle()->text(), QStringLiteral("Please Wait..."));
  QVERIFY(waitUntil([&] { return pair->host->serverActive() && !pair->host->serverBusy(); }));
  // The id is kept in the pair, so the clipboard and later connections can be checked against it.
  pair->hostId = pair->host->serverHostId();
  QVERIFY(host.snackbarShows(QStringLiteral("Host Mode is successfully activated")));
  QCOMPARE(host.page->hostActiveValue()->text(), QStringLiteral("Yes"));
  QCOMPARE(host.page->hostIdValue()->text(), pair->hostId);
  QCOMPARE(host.page->hostToggle()->text(), QStringLiteral("Deactivate"));
  QCOMPARE(host.indicator->badge(), RemoteIndicator::Badge::hostWaiting);
  QCOMPARE(host.indicator->toolTip(), QStringLiteral("Remote controlled by: (None)"));

  QTest::mouseClick(host.page->copyButton(), Qt::LeftButton);
  QCOMPARE(QGuiApplication::clipboard()->text(), pair->hostId);
  QVERIFY(host.snackbarShows(QStringLiteral("Host ID is copied to clipboard")));

  // A link that has not said who it is controls nothing yet.
  TestSupport::RawPeer silent;
  // This peer connects but never identifies itself: one connection is counted, yet Controlled By
  // stays (None) and the badge stays waiting.
  QVERIFY(silent.open(pair->hostId));
  QVERIFY(waitUntil([&] { return pair->host->serverConnections().size() == 1; }));
  QCOMPARE(host.page->controlledByValue()->text(), QStringLiteral("(None)"));
  QCOMPARE(host.indicator->badge(), RemoteIndicator::Badge::hostWaiting);

  QVERIFY(pair->connect());
  QVERIFY(waitUntil([&] { return host.page->controlledByValue()->text() == QStringLiteral("127.0.0.1"); }));
  QCOMPARE(host.indicator->badge(), RemoteIndicator::Badge::hostControlled);
  QCOMPARE(host.indicator->toolTip(), QStringLiteral("Remote controlled by: 127.0.0.1"));
  // What another device says of itself is neither listed nor read as markup.
  TestSupport::RawPeer second;
  QVERIFY(second.open(pair->hostId));
  // The third connection names itself with markup; the value must still show the first identified
  // controller, as plain text.
  second.sayWhoIAm(QStringLiteral("<b>10.0.0.9</b>"), QStringLiteral("another-instance"));
  QVERIFY(waitUntil([&] { return pair->host->serverConnections().size() == 3 && pair->host->serverConnections().last()->hasClientInfo(); }));
  QCOMPARE(host.page->controlledByValue()->text(), QStringLiteral("127.0.0.1"));
  QCOMPARE(host.page->controlledByValue()->textFormat(), Qt::PlainText);
  host.save(QStringLiteral("remote-screen-host-active-controlled.png"));

  // Deactivating must also drop the connected controller.
  QTest::mouseClick(host.page->hostToggle(), Qt::LeftButton);
  QVERIFY(waitUntil([&] { return !pair->host->serverActive() && !pair->controller->clientConnected(); }));
  QVERIFY(host.snackbarShows(QStringLiteral("Host Mode is successfully deactivated")));
  QCOMPARE(host.page->hostIdValue()->text(), QStringLiteral("(Not Available)"));
  QVERIFY(!host.indicator->isVisible());
}

void TestRemotePage::theControllerCardConnectsWithTheTypedHostIdAndRemembersItsAddress() {
  // The host is activated through the pair before the controller's window is built.
  QVERIFY(pair->activate());
  Device controller(global.get(), pair->controller.get());
  QLineEdit* field = controller.page->hostIdField();
  QCOMPARE(field->width(), RemotePage::hostIdFieldWidth);
  // The service stores the text exactly as typed, lowercase, and the connection still succeeds.
  QTest::keyClicks(field, pair->hostId.toLower());  // the code is read in capitals
  QCOMPARE(pair->controller->clientHostId(), pair->hostId.toLower());
  QTest::keyClick(field, Qt::Key_Return);
  QVERIFY(waitUntil([&] { return pair->controller->clientConnected() && !pair->controller->clientBusy(); }));
  QVERIFY(controller.snackbarShows(QStringLiteral("Controller Mode is successfully connected")));
  QCOMPARE(controller.page->clientConnectedValue()->text(), QStringLiteral("Yes"));
  QVERIFY(!field->isEnabled());
  QCOMPARE(controller.page->clientToggle()->text(), QStringLiteral("Disconnect"));
  QCOMPARE(controller.indicator->badge(), RemoteIndicator::Badge::controller);
  QCOMPARE(controller.indicator->toolTip(), QStringLiteral("Remote controlling: ") + pair->hostId.toLower());
  // Only the address and port outlive the host's activation.
  QCOMPARE(global->appSettings.lastEnteredHostId, std::optional<QString>(pair->hostId.section(QLatin1Char('/'), 0, 0) + QLatin1Char('/')));
  controller.save(QStringLiteral("remote-screen-controller-connected.png"));

  QTest::mouseClick(controller.page->clientToggle(), Qt::LeftButton);
  QVERIFY(waitUntil([&] { return !pair->controller->clientConnected(); }));
  QVERIFY(controller.snackbarShows(QStringLiteral("Controller Mode is successfully disconnected")));
  QVERIFY(field->isEnabled());

  // The next time the screen opens it offers what was remembered.
  auto fresh = TestSupport::loopbackService();
  RemoteController next(global.get(), fresh.get());
  next.onInit();
  QCOMPARE(next.clientHostIdText(), *global->appSettings.lastEnteredHostId);
}

void TestRemotePage::failuresEndInOneErrorAndChangeNothing() {
  QVERIFY(pair->activate());
  Device controller(global.get(), pair->controller.get());
  // An empty field fails at once; the wait lets that attempt finish before the next one.
  QTest::mouseClick(controller.page->clientToggle(), Qt::LeftButton);
  QVERIFY(controller.snackbarShows(QStringLiteral("Exception: Enter the Host ID first")));
  QVERIFY(waitUntil([&] { return !pair->controller->clientBusy(); }));

  // The same address with a made-up code; if that were the real id, its last character is changed
  // so the code is always wrong.
  const QString wrong = pair->hostId.section(QLatin1Char('/'), 0, 0) + QStringLiteral("/ZZZZZZ");
  controller.page->hostIdField()->setText(wrong == pair->hostId ? wrong.chopped(1) + QLatin1Char('Y') : wrong);
  QTest::mouseClick(controller.page->clientToggle(), Qt::LeftButton);
  QVERIFY(controller.snackbarShows(
      QStringLiteral("Exception: The Host refused the connection: check the code at the end of the Host ID")));
  QVERIFY(waitUntil([&] { return !pair->controller->clientBusy(); }));
  QCOMPARE(controller.page->clientConnectedValue()->text(), QStringLiteral("No"));
  // A failed connection remembers nothing.
  QVERIFY(!global->appSettings.lastEnteredHostId);
  controller.save(QStringLiteral("remote-screen-error-wrong-code.png"));

  // A device without an address the other device could reach, and one whose lookup fails.
  for (const bool throws : {false, true}) {
    auto lonely = TestSupport::loopbackService();
    lonely->setAddressProvider([throws]() -> QString {
      if (throws) throw std::runtime_error("the interfaces cannot be listed");
      return QString();
    });
    Device host(global.get(), lonely.get());
    QTest::mouseClick(host.page->hostToggle(), Qt::LeftButton);
    QVERIFY(host.snackbarShows(QStringLiteral("Exception: WiFi IP Address is not available")));
    QVERIFY(waitUntil([&] { return !lonely->serverBusy(); }));
    QCOMPARE(host.page->hostToggle()->text(), QStringLiteral("Activate"));
    QCOMPARE(host.page->hostActiveValue()->text(), QStringLiteral("No"));
    QVERIFY(!host.page->copyButton()->isEnabled());
    if (!throws) host.save(QStringLiteral("remote-screen-error-no-address.png"));
  }
}

// pair() connects the first controller; a second device on its own service then types the same
// host id.
void TestRemotePage::aSecondControllerShowsOnlyTheHostsRefusal() {
  QVERIFY(pair->pair());
  auto secondService = TestSupport::loopbackService();
  Device second(global.get(), secondService.get());
  second.page->hostIdField()->setText(pair->hostId);
  QTest::mouseClick(second.page->clientToggle(), Qt::LeftButton);
  QCOMPARE(second.page->clientToggle()->text(), QStringLiteral("Please Wait..."));
  // Until the host's verdict the card says it is connecting, and never that it is connected.
  bool showedConnected = false;
  // Every poll, up to 10000 ms, records any sign of being connected, so even a brief flash fails
  // the test.
  QVERIFY(waitUntil(
      [&] {
        showedConnected |= second.page->clientConnectedValue()->text() != QStringLiteral("No") ||
                           second.indicator->isVisible() ||
                           second.prompts->shown.contains(QStringLiteral("Controller Mode is successfully connected"));
        return !secondService->clientBusy();
      },
      10000));
  QVERIFY(!showedConnected);
  // The refusal is the only message this device ever showed.
  QCOMPARE(second.prompts->shown, QStringList{QStringLiteral("Host is already controlled by other Device")});
  QCOMPARE(second.page->clientToggle()->text(), QStringLiteral("Connect"));
  QVERIFY(second.page->hostIdField()->isEnabled());
  QVERIFY(!global->appSettings.lastEnteredHostId);
  second.save(QStringLiteral("remote-screen-second-controller-refused.png"));
  // The first controller stays connected and accepted.
  QVERIFY(pair->controller->clientConnected());
  QVERIFY(pair->host->isAccepted(pair->host->serverConnections().first()));
}

void TestRemotePage::theRemoteProfileShowsOnlyTheControllerCard() {
  // The profile is set before the Device is built, so the page is created under the remote
  // profile.
  setProfile(ProfileModes::remote);
  Device controller(global.get(), pair->controller.get());
  QCOMPARE(controller.page->hostCard(), nullptr);
  QCOMPARE(controller.page->clientHint()->text(), tr_(QStringLiteral("remoteControllerModeRemotePanelHint")));
  controller.save(QStringLiteral("remote-screen-remote-profile.png"));
}

// The red "No" of both cards reads as a text on its card and the cards' icons as marks, in both
// modes, measured in the window's picture.
void TestRemotePage::theStatesAndIconsReadInBothModes_data() {
  QTest::addColumn<bool>("dark");
  QTest::newRow("light") << false;
  QTest::newRow("dark") << true;
}

void TestRemotePage::theStatesAndIconsReadInBothModes() {
  QFETCH(bool, dark);
  // Applies the blue theme in the row's brightness; the default is restored after the block, once
  // the Device is gone.
  ThemeApplier::apply(AppThemes::getThemeData(AppThemeName::blue, dark ? Brightness::dark : Brightness::light));
  {
    Device host(global.get(), pair->host.get());
    // A short wait so the window paints before it is grabbed.
    QTest::qWait(50);
    const QImage shot = host.window->grab().toImage();
    shot.save(TestSupport::artifactPath(QStringLiteral("remote-page-%1.png").arg(dark ? "dark" : "light")));
    auto area = [&](const QWidget* w) { return QRect(w->mapTo(host.window.get(), QPoint(0, 0)), w->size()); };
    for (QLabel* value : {host.page->hostActiveValue(), host.page->clientConnectedValue()}) {
      QCOMPARE(value->text(), QStringLiteral("No"));
      // The third argument is the contrast ratio for text; the icons below use 3.0, and the
      // minimum pixel counts are 15 and 40.
      const int inked = TestSupport::inkedPixels(shot, area(value), 4.5);
      QVERIFY2(inked >= 15, qPrintable(QStringLiteral("%1 px read").arg(inked)));
    }
    int icons = 0;
    for (QLabel* label : host.page->findChildren<QLabel*>()) {
      // Icons are the visible labels that carry a pixmap; at least two must be found.
      if (label->pixmap().isNull() || !label->isVisible()) continue;
      ++icons;
      const int inked = TestSupport::inkedPixels(shot, area(label), 3.0);
      QVERIFY2(inked >= 40, qPrintable(QStringLiteral("icon %1 px stand out").arg(inked)));
    }
    QVERIFY(icons >= 2);
  }
  ThemeApplier::apply(AppThemes::getThemeData());
}

// The slot below is declared in the class, so defining it after QTEST_MAIN still runs it.
QTEST_MAIN(TestRemotePage)
// Read in the order of the accessible tree, each card says a row's label, then its value.
void TestRemotePage::aScreenReaderReadsEachLabelBeforeItsValue() {
  Device host(global.get(), pair->host.get());
  QStringList read;
  // Walks the tree depth first, skips invisible subtrees, and collects the names of static and
  // editable texts in tree order.
  std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
    if (!node || node->state().invisible) return;
    if (node->role() == QAccessible::StaticText || node->role() == QAccessible::EditableText)
      read << node->text(QAccessible::Name);
    for (int i = 0; i < node->childCount(); ++i) walk(node->child(i));
  };
  walk(QAccessible::queryAccessibleInterface(host.page));
  const QList<QPair<QString, QString>> rows{{QStringLiteral("Active"), QStringLiteral("No")},
                                            {QStringLiteral("Host ID"), QStringLiteral("(Not Available)")},
                                            {QStringLiteral("Controlled By"), QStringLiteral("(None)")},
                                            {QStringLiteral("Connected"), QStringLiteral("No")}};
  // indexOf takes a label's first reading, and the very next item read must be its value.
  for (const auto& [label, value] : rows) {
    const qsizetype at = read.indexOf(label);
    QVERIFY2(at >= 0, qPrintable(label + QStringLiteral(" not read in ") + read.join(QStringLiteral(" | "))));
    QVERIFY2(read.value(at + 1) == value, qPrintable(label + QStringLiteral(" is not followed by ") + value +
                                                     QStringLiteral(" in ") + read.join(QStringLiteral(" | "))));
  }
  // The field says its label as its name, after the label itself.
  QVERIFY(read.indexOf(QStringLiteral("Enter Host ID")) < read.lastIndexOf(QStringLiteral("Enter Host ID")));
}

#include "tst_remote_page.moc"
