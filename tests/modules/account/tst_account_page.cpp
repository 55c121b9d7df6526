// The account screen, its deletion sheet and the drawer's sign-in part in a real window, with
// the real prompts, over fake identity services and a web service on 127.0.0.1.
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>
#include "globals/widgets/settings_header.h"
#include "core/key_value_store.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/utils/key_file_secret_store.h"
#include "core/utils/theme_applier.h"
#include "core/values/app_themes.h"
#include "core/widget_prompts.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/prompt_dialog.h"
#include "core/widgets/snackbar.h"
#include "core/window_manager.h"
#include "globals/controllers/app_logger.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/widgets/app_drawer.h"
#include "globals/widgets/app_drawer_entry.h"
#include "globals/widgets/app_drawer_header.h"
#include "globals/widgets/app_scaffold.h"
#include "modules/account/account_delete_content.h"
#include "modules/account/account_page.h"
#include "modules/account/widgets/account_entry.h"
#include "routes/app_pages.h"
#include "support/app_routes.h"
#include "services/sign_in/sign_in_button.h"
#include "services/sign_in/sign_in_service.h"
#include "support/fake_sign_in_backend.h"
#include "support/http_test_server.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

using namespace TestSupport;

namespace {
// A reply with an empty JSON object as its body and the default status, queued for each request
// that is meant to succeed.
HttpReply okReply() {
  HttpReply reply;
  reply.body = "{}";
  return reply;
}
}  // namespace

// QtTest runs the private slots in the order they are declared, and they share one window, store
// and set of services, so state carries over: the user signed in by the first test is still signed
// in on the account screen in the next ones, and each test leaves the account signed in for the
// one after it.
class TstAccountPage : public QObject {
  Q_OBJECT

 private:
  // Holds the log, the settings store and the sign-in key file for the whole run.
  QTemporaryDir _dir;
  // Answers requests in the order replies were enqueued; a test queues one reply for each request
  // it expects.
  HttpTestServer _server;
  std::unique_ptr<KeyValueStore> _store;
  QWidget* _window = nullptr;
  // Filled in by appRouteWindow in initTestCase.
  Navigator* _navigator = nullptr;
  GlobalController* _global = nullptr;
  SignInService* _signIn = nullptr;
  // Owned by the SignInService; kept to drive its identity service directly.
  FakeSignInBackend* _fake = nullptr;
  std::unique_ptr<WidgetPrompts> _prompts;

  // Null while the current page is not an AppScaffold, and _page is then null as well.
  AppScaffold* _frame() const { return qobject_cast<AppScaffold*>(_navigator->currentPage()); }
  AccountPage* _page() const { return _frame() ? _frame()->findChild<AccountPage*>() : nullptr; }
  // Replacing a route with itself would not rebuild the page, so when the route is already shown
  // it goes to "/remote" first; the wait then covers the transition, and the width check waits
  // until the layout has followed the resize.
  void _show(const QString& route, int width) {
    _window->resize(width, 640);
    if (_global->currentRoute == route) _navigator->replace(QStringLiteral("/remote"));
    _navigator->replace(route);
    QTest::qWait(Navigator::transitionMs + 50);
    QVERIFY(_frame());
    QTRY_COMPARE(_frame()->width(), width);
  }
  // Puts the pointer at the middle of the window's bottom edge and waits 350 ms before grabbing,
  // so each picture is taken the same way.
  void _save(const QString& name) {
    QTest::mouseMove(_window, QPoint(_window->width() / 2, _window->height() - 5));
    QTest::qWait(350);
    QVERIFY(_window->grab().save(artifactPath(name)));
  }
  // Signing in sends a "signin" report, so a reply is queued for it; signing out queues none. The
  // 100 ms pause lets the screens follow the change.
  void _signInAs(std::optional<SignInUser> user) {
    if (user) _server.enqueue(okReply());  // the "signin" report
    _fake->identityService.setUser(std::move(user));
    QTest::qWait(100);
  }
  // Clicks the first button on the top dialog whose text matches exactly, and fails the test when
  // the top panel is not a dialog or no button matches.
  void _press(const QString& label) {
    auto* dialog = qobject_cast<PromptDialog*>(_prompts->topPanel());
    QVERIFY(dialog);
    for (QPushButton* button : dialog->buttons())
      if (button->text() == label) return QTest::mouseClick(button, Qt::LeftButton);
    QFAIL("no such button");
  }
  // Returns null when no bottom sheet opens within qWaitFor's default timeout; the 350 ms pause
  // comes before the content is looked up.
  AccountDeleteContent* _openSheet() {
    QTest::mouseClick(_page()->deleteEntry(), Qt::LeftButton);
    if (!QTest::qWaitFor([this] { return qobject_cast<BottomSheet*>(_prompts->topPanel()) != nullptr; })) return nullptr;
    QTest::qWait(350);
    return _prompts->topPanel()->findChild<AccountDeleteContent*>();
  }
  // Joins the texts of every label on the snackbar with "|", so contains finds a message in any of
  // them; empty when no snackbar is shown.
  QString _snackbarText() const {
    Snackbar* snackbar = _prompts->currentSnackbar();
    if (!snackbar) return {};
    QStringList texts;
    for (QLabel* label : snackbar->findChildren<QLabel*>()) texts << label->text();
    return texts.join(u'|');
  }

 private Q_SLOTS:
  void initTestCase() {
    AppTranslations::setCurrentLocale(QLocale(QStringLiteral("en_US")));
    GlobalController::resetStaticForTesting();
    AppProfile::Inputs in;
    // Points the profile's web address at the local test server, so every request lands in
    // _server.
    in.apiUrl = _server.apiUrl();
    in.apiKey = QStringLiteral("test-api-key");
    in.encryptionKey = QStringLiteral("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=");
    GlobalController::setAppProfile(std::make_unique<AppProfile>(AppProfile::build(in, {})));
    GlobalController::setLoggerOutput(std::make_unique<LoggerOutput>(_dir.filePath(QStringLiteral("test.log"))));
    GlobalController::loggerOutput()->initialize();
    GlobalController::setAppLogger(std::make_unique<AppLogger>(LoggerFilter{}, LoggerPrinter{}, GlobalController::loggerOutput()));
    // Loaded before it is handed to the GlobalController and to the secret store.
    _store = std::make_unique<KeyValueStore>(_dir.path(), QStringLiteral(".kestrivane.db"));
    _store->load();
    GlobalController::setSettingsStore(_store.get());
    _global = ServiceRegistry::instance().put(std::make_unique<GlobalController>());
    _global->setDeviceInfo(Json{{"deviceInfoPlatform", "android"}});
    // The raw pointer is taken before the backend is moved into the service, so the tests can
    // still change its user.
    auto backend = std::make_unique<FakeSignInBackend>();
    _fake = backend.get();
    _signIn = ServiceRegistry::instance().put(std::make_unique<SignInService>(
        GlobalController::appLogger(), std::move(backend),
        std::make_unique<KeyFileSecretStore>(_store.get(), _dir.filePath(QStringLiteral("sign-in.key")))));
    // The light blue theme every test starts from; cleanup puts it back after each one.
    ThemeApplier::apply(AppThemes::getThemeData(AppThemeName::blue, Brightness::light));

    _window = TestSupport::appRouteWindow(_navigator, _global);
    _prompts = std::make_unique<WidgetPrompts>(_window);
    Prompts::setInstance(_prompts.get());
    _window->resize(1000, 640);
    _window->show();
    QVERIFY(QTest::qWaitForWindowExposed(_window));
  }

  // Teardown runs in reverse: the prompts and navigator singletons are cleared before their
  // objects go, and the registry is emptied only after the window is deleted.
  void cleanupTestCase() {
    Prompts::setInstance(nullptr);
    _prompts.reset();
    Navigator::setInstance(nullptr);
    delete _window;
    ServiceRegistry::instance().clear();
    GlobalController::resetStaticForTesting();
  }

  // Closes every open panel and restores the theme, so a test that fails midway leaves no dialog
  // or dark theme over the next one.
  void cleanup() {
    while (_prompts->openCount()) _prompts->closeTop();
    ThemeApplier::apply(AppThemes::getThemeData(AppThemeName::blue, Brightness::light));
  }

  // First, as on the desktop: the service exists but was never initialised over identity services.
  void theDrawerOffersNothingUntilIdentityServicesServeIt() {
    _show(QStringLiteral("/editor"), 1000);
    AppDrawer* drawer = _frame()->drawer();
    QVERIFY(!drawer->entry(QStringLiteral("/account")));
    QVERIFY(drawer->findChildren<SignInButton*>().isEmpty());
    QVERIFY(!drawer->findChild<AppDrawerHeader*>());

    // qWaitFor calls initialize again on each poll until the service reports it is available.
    QVERIFY(QTest::qWaitFor([this] {
      QCoro::waitFor(_signIn->initialize());
      return _signIn->isAvailable();
    }));
    _show(QStringLiteral("/remote"), 1000);
    drawer = _frame()->drawer();
    const QList<SignInButton*> buttons = drawer->findChildren<SignInButton*>();
    // Exactly two buttons, Google before Apple.
    QCOMPARE(buttons.size(), 2);
    QCOMPARE(buttons[0]->type(), SignInTypes::google);
    QCOMPARE(buttons[1]->type(), SignInTypes::apple);
    QVERIFY(!drawer->entry(QStringLiteral("/account"))->isVisible());
    _save(QStringLiteral("account-drawer-sign-in-buttons.png"));

    // Signing in replaces both buttons with the header and shows the account entry.
    _signInAs(googleUser());
    QVERIFY(drawer->findChildren<SignInButton*>().isEmpty());
    auto* header = drawer->findChild<AppDrawerHeader*>();
    QVERIFY(header);
    QCOMPARE(header->findChild<QLabel*>(QStringLiteral("accountName"))->text(), QStringLiteral("Ada Lovelace"));
    QVERIFY(drawer->entry(QStringLiteral("/account"))->isVisible());
    _save(QStringLiteral("account-drawer-signed-in.png"));
  }

  // Each row gives the window width, the theme brightness, the left margin the account entries
  // must have at that width, and the picture's file name.
  void picturesOfTheAccountScreen_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("margin");
    QTest::addColumn<QString>("name");
    QTest::newRow("wide light") << 1000 << false << AccountPage::wideMargin << "account-page-wide-light.png";
    QTest::newRow("narrow dark") << 700 << true << AccountPage::narrowMargin << "account-page-narrow-dark.png";
  }
  void picturesOfTheAccountScreen() {
    QFETCH(int, width);
    QFETCH(bool, dark);
    QFETCH(int, margin);
    QFETCH(QString, name);
    ThemeApplier::apply(AppThemes::getThemeData(AppThemeName::blue, dark ? Brightness::dark : Brightness::light));
    // Relies on the user signed in by the first test.
    _show(QStringLiteral("/account"), width);
    QVERIFY(_page());
    QCOMPARE(_page()->accountHeader()->findChild<QLabel*>(QStringLiteral("accountEmail"))->text(),
             QStringLiteral("ada@example.test"));
    QVERIFY(_page()->signOutEntry()->isEnabled());
    QCOMPARE(_page()->signOutEntry()->text(), QStringLiteral("Sign Out My Account"));
    QCOMPARE(_page()->deleteEntry()->text(), QStringLiteral("Delete My Account"));
    // The entry's left edge inside the page must equal the margin chosen for this width.
    QCOMPARE(_page()->signOutEntry()->mapTo(_page(), QPoint(0, 0)).x(), margin);
    _save(name);
  }

  void bothEntriesAreDisabledWhileSignedOut() {
    _show(QStringLiteral("/account"), 1000);
    // After signing out the header is gone and both entries are disabled; signing back in
    // afterwards keeps the account for the later tests.
    _signInAs(std::nullopt);
    QVERIFY(!_page()->accountHeader());
    QVERIFY(!_page()->signOutEntry()->isEnabled());
    QVERIFY(!_page()->deleteEntry()->isEnabled());
    _save(QStringLiteral("account-page-signed-out.png"));
    _signInAs(googleUser());
    QVERIFY(_page()->deleteEntry()->isEnabled());
  }

  void decliningTheSignOutKeepsTheAccountAndTheScreen() {
    _show(QStringLiteral("/account"), 1000);
    QTest::mouseClick(_page()->signOutEntry(), Qt::LeftButton);
    QTRY_VERIFY(qobject_cast<PromptDialog*>(_prompts->topPanel()));
    QVERIFY(_prompts->topPanel()->findChild<QLabel*>() != nullptr);
    // The button is found by its translated label, the same text the dialog shows.
    _press(tr_(QStringLiteral("cancel")));
    QTRY_COMPARE(_prompts->openCount(), 0);
    QTest::qWait(100);
    QVERIFY(_signIn->account());
    QCOMPARE(_global->currentRoute, QStringLiteral("/account"));
  }

  void aFailedDeletionKeepsTheSheetOpenBesideTheError() {
    _show(QStringLiteral("/account"), 1000);
    AccountDeleteContent* sheet = _openSheet();
    QVERIFY(sheet);
    // The sheet's title is the settings forms' main header.
    auto* header = sheet->findChild<SettingsHeader*>(QStringLiteral("accountDeleteInfoHeader"));
    QVERIFY(header);
    QVERIFY(header->isMainHeader());
    QCOMPARE(header->shownText(), QStringLiteral("Account Deletion Information"));
    QVERIFY(!header->divider());
    _save(QStringLiteral("account-delete-sheet.png"));

    // A 500 answer to the deletion request is the failure case.
    HttpReply failure;
    failure.status = 500;
    _server.enqueue(failure);
    QTest::mouseClick(sheet->deleteButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(_snackbarText().contains(tr_(QStringLiteral("accountDeleteErrorText"))), 5000);
    // The sheet stays the only open panel beside the error, and the account is kept.
    QCOMPARE(_prompts->openCount(), 1);
    QVERIFY(qobject_cast<BottomSheet*>(_prompts->topPanel()));
    QVERIFY(_signIn->account());
    _save(QStringLiteral("account-delete-sheet-failed.png"));
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    QTRY_COMPARE(_prompts->openCount(), 0);
  }

  void aDoneDeletionEndsOnTheEditorWithDefaultsAndNoAccount() {
    // Set to a non-default value first, so the check below shows that a finished deletion resets
    // the settings.
    _global->appSettings.themeMode = ThemeMode::dark;
    _show(QStringLiteral("/account"), 1000);
    AccountDeleteContent* sheet = _openSheet();
    QVERIFY(sheet);
    // The deletion request and then the report are answered in that order.
    _server.enqueue(okReply());  // the deletion
    _server.enqueue(okReply());  // the report
    QTest::mouseClick(sheet->deleteButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(_global->currentRoute, QStringLiteral("/editor"), 5000);
    QCOMPARE(_prompts->openCount(), 0);
    QVERIFY(!_signIn->account());
    QCOMPARE(_global->appSettings.themeMode, AppSettings().themeMode);
    QTest::qWait(Navigator::transitionMs + 50);
    QVERIFY(!_frame()->drawer()->entry(QStringLiteral("/account"))->isVisible());
    QCOMPARE(_frame()->drawer()->findChildren<SignInButton*>().size(), 2);
    // The last request is the report, marked as an account deletion.
    QVERIFY(_server.requests().last().body.contains(R"("lastActivity":"accountDeleted")"));
  }

  void confirmingTheSignOutEndsOnTheEditor() {
    // Signs in as a different user, whose uid the sign-out report must carry.
    _signInAs(appleUser());
    _show(QStringLiteral("/account"), 1000);
    _server.enqueue(okReply());
    QTest::mouseClick(_page()->signOutEntry(), Qt::LeftButton);
    QTRY_VERIFY(qobject_cast<PromptDialog*>(_prompts->topPanel()));
    _press(tr_(QStringLiteral("ok")));
    QTRY_COMPARE_WITH_TIMEOUT(_global->currentRoute, QStringLiteral("/editor"), 5000);
    QVERIFY(!_signIn->account());
    QVERIFY(_server.requests().last().body.contains(R"("lastActivity":"signout")"));
    QVERIFY(_server.requests().last().body.contains(R"("uid":"uid-2")"));
  }
};

// Builds the application object and runs the slots in declaration order.
QTEST_MAIN(TstAccountPage)
#include "tst_account_page.moc"
