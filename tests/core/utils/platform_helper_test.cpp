/*
 * Tests device-information gathering, command running, address choosing and window sizing by
 * replacing the platform environment with a FakeSystem, whose file reads, command outputs, machine
 * facts and address answer come from fixtures and fields. A test fills the fake's fields, then
 * calls install(), which copies them into the environment's callbacks and hands that environment
 * to PlatformHelper. PlatformHelperTest's TearDown puts the real environment back so that no fake
 * reaches a later test. Failing tasks are checked through errorOf, which turns a thrown exception
 * into its text. The window tests attach a real widget to WindowManager and detach it again before
 * they end.
 */
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include "core/utils/device_info_format.h"
#include "core/utils/ip_address_chooser.h"
#include "core/utils/platform_helper.h"
#include "core/widgets/prompt_dialog.h"
#include "core/window_manager.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

namespace {
// Reads a fixture under platform/ as UTF-8. A file that cannot be opened adds a failure naming it,
// yet the test goes on with the empty text that readAll gives back.
QString fixtureText(const QString& name) {
  QFile file(TestSupport::fixture(QStringLiteral("platform/") + name));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
  return QString::fromUtf8(file.readAll());
}

// One recorded command run: the program and its arguments, in the order they were passed.
struct Call {
  QString program;
  QStringList arguments;
};

// A system whose files and commands come from fixtures; every command run is recorded.
class FakeSystem {
 public:
  // Only the OS is set here; install() fills in the other callbacks, so a callback such as
  // androidFacts that a test sets directly on env is kept.
  explicit FakeSystem(PlatformOs os) { env.os = os; }

  PlatformEnvironment env;
  // A path missing from this map reads as no file at all (nullopt), not as an empty file.
  QMap<QString, QString> files;                   // path -> fixture name
  QMap<QString, CommandResult> outputs;           // program (+ " " + first argument) -> result
  // Shared so that the copy captured by runCommand appends to the same list the test reads after
  // install().
  std::shared_ptr<QList<Call>> calls = std::make_shared<QList<Call>>();
  // Every address list passed to chooseAddress, shared with the callback in the same way as calls.
  std::shared_ptr<QList<QStringList>> offered = std::make_shared<QList<QStringList>>();
  // The answer chooseAddress gives; left empty, the choice reads as dismissed. It is captured by
  // value, so it must be set before install().
  std::optional<QString> choice;

  // Files, outputs and choice are copied into the callbacks, so a change made after this call is
  // not seen; only calls and offered keep collecting through their shared lists.
  void install() {
    env.readTextFile = [files = files](const QString& path) -> std::optional<QString> {
      if (!files.contains(path)) return std::nullopt;
      return fixtureText(files.value(path));
    };
    env.runCommand = [outputs = outputs, calls = calls](QString program, QStringList arguments) -> QCoro::Task<CommandResult> {
      calls->append({program, arguments});
      // The key joins the program with arguments.value(1), the argument at index 1, or with an
      // empty string when there are fewer than two. Without such an entry the bare program name is
      // tried, and an unlisted program gets a default CommandResult.
      const QString withArgument = program + QLatin1Char(' ') + arguments.value(1);
      co_return outputs.value(outputs.contains(withArgument) ? withArgument : program);
    };
    // Fixed answers. The Windows result shows them as computerName and numberOfCores, and the
    // macOS result shows "studio-pc" as hostName.
    env.computerName = [] { return QStringLiteral("studio-pc"); };
    env.numberOfCores = [] { return 8; };
    env.chooseAddress = [offered = offered, choice = choice](QStringList addresses) -> QCoro::Task<std::optional<QString>> {
      offered->append(addresses);
      co_return choice;
    };
    PlatformHelper::setEnvironmentForTesting(env);
  }
};

class PlatformHelperTest : public ::testing::Test {
 protected:
  // Restores the real environment even when an assertion ended the test early.
  void TearDown() override { PlatformHelper::resetEnvironment(); }
};

// Blocks until getDeviceInfo finishes; the extras default to an empty object, so only the
// platform's own keys appear.
Json deviceInfo(const Json& additional = Json::object()) { return QCoro::waitFor(PlatformHelper::getDeviceInfo(additional)); }

// The error text a task ends with. QCoro::waitFor never returns for a task that throws, so the task is
// awaited inside one that catches.
template <typename T>
QCoro::Task<std::string> failureOf(QCoro::Task<T> task) {
  try {
    co_await std::move(task);
  } catch (const std::exception& e) {
    co_return e.what();
  }
  // A task that completes reports this text. errorOf callers compare against it to tell success
  // from failure.
  co_return "no error";
}

template <typename T>
std::string errorOf(QCoro::Task<T> task) {
  // Blocks on the wrapper, which never throws, so waitFor always returns.
  return QCoro::waitFor(failureOf(std::move(task)));
}

TEST(PlatformFlags, FollowTheOperatingSystem) {
  struct Row {
    PlatformOs os;
    bool desktop, mobile, ios, android;
  };
  // The web flag is expected false for each of the five systems.
  const Row rows[] = {{PlatformOs::linuxOs, true, false, false, false}, {PlatformOs::macOs, true, false, false, false},
                      {PlatformOs::windows, true, false, false, false}, {PlatformOs::android, false, true, false, true},
                      {PlatformOs::ios, false, true, true, false}};
  for (const Row& row : rows) {
    const PlatformFlags flags = PlatformFlags::forOs(row.os);
    EXPECT_EQ(flags.isNativeDesktop, row.desktop);
    EXPECT_FALSE(flags.isWeb);
    EXPECT_EQ(flags.isNativeMobile, row.mobile);
    EXPECT_EQ(flags.isIOS, row.ios);
    EXPECT_EQ(flags.isAndroid, row.android);
  }
  EXPECT_TRUE(PlatformHelper::isNativeDesktop());  // the tests run on Linux
  EXPECT_FALSE(PlatformHelper::isNativeMobile());
}

TEST_F(PlatformHelperTest, LinuxReadsOsReleaseAndMachineIdAndAddsExtrasLast) {
  FakeSystem system(PlatformOs::linuxOs);
  system.files = {{QStringLiteral("/etc/os-release"), QStringLiteral("os-release-debian")},
                  {QStringLiteral("/etc/machine-id"), QStringLiteral("machine-id")}};
  system.install();
  // The keys come out in a fixed order, with "machineId" taken from the machine-id fixture.
  EXPECT_EQ(dumpJsonStd(deviceInfo()),
            R"j({"deviceInfoPlatform":"linux","machineId":"0123456789abcdef0123456789abcdef",)j"
            R"j("name":"Debian GNU/Linux","variant":"","version":"12 (bookworm)"})j");
  const Json extras = parseJson(std::string(R"j({"appVersion":"1.4.0","name":"Renamed","appBuildNumber":"77"})j"));
  // An extra whose key already exists ("name") replaces the read value in its place. New keys are
  // appended after the read ones, in the order the extras give them.
  EXPECT_EQ(dumpJsonStd(deviceInfo(extras)),
            R"j({"deviceInfoPlatform":"linux","machineId":"0123456789abcdef0123456789abcdef",)j"
            R"j("name":"Renamed","variant":"","version":"12 (bookworm)","appVersion":"1.4.0","appBuildNumber":"77"})j");
}

TEST_F(PlatformHelperTest, LinuxFallsBackToTheVendorFilesAndDefaults) {
  FakeSystem system(PlatformOs::linuxOs);
  // With /etc/os-release absent, the vendor copy is read. With no machine-id, the value is an
  // empty string and the key is kept; quotes inside the variant survive as escaped quotes.
  system.files = {{QStringLiteral("/usr/lib/os-release"), QStringLiteral("os-release-variant")}};
  system.install();
  EXPECT_EQ(dumpJsonStd(deviceInfo()), R"j({"deviceInfoPlatform":"linux","machineId":"","name":"Fedora Linux",)j"
                                       R"j("variant":"Workstation \"Edition\"","version":"39 (Workstation Edition)"})j");
  // With no file at all, the name defaults to "Linux".
  FakeSystem bare(PlatformOs::linuxOs);
  bare.install();
  EXPECT_EQ(deviceInfo()["name"], "Linux");
}

TEST_F(PlatformHelperTest, WindowsParsesTheOsQueryAndFailsOnErrorOutput) {
  FakeSystem system(PlatformOs::windows);
  // Keyed by the program alone: "program GET" has no entry, so the lookup falls back to the bare
  // path.
  system.outputs.insert(QStringLiteral("C:\\Windows\\System32\\wbem\\WMIC.exe"), {fixtureText(QStringLiteral("wmic-os.txt")), {}, 0});
  system.install();
  EXPECT_EQ(dumpJsonStd(deviceInfo()),
            R"j({"deviceInfoPlatform":"windows","serialNumber":"00330-80000-00000-AA123",)j"
            R"j("caption":"Microsoft Windows 11 Pro","osArchitecture":"64-bit","computerName":"studio-pc","numberOfCores":8})j");
  // One query answers all three facts; the argument list pins the exact command line.
  ASSERT_EQ(system.calls->size(), 1);
  EXPECT_EQ(system.calls->first().arguments,
            QStringList({"OS", "GET", "SerialNumber,", "Caption,", "OSArchitecture", "/format:list"}));

  FakeSystem failing(PlatformOs::windows);
  // Error output with exit code 1: the text on the error channel ends the failure message shown
  // below.
  failing.outputs.insert(QStringLiteral("C:\\Windows\\System32\\wbem\\WMIC.exe"), {{}, QStringLiteral("Access denied"), 1});
  failing.install();
  EXPECT_EQ(errorOf(PlatformHelper::getDeviceInfo()), "Unexpected: getDeviceInfo Windows proc: Access denied");
}

// Runs against the machine the tests run on, which is expected to be Linux, so only the key names
// and their order are checked, not their values.
TEST_F(PlatformHelperTest, TheRealSystemAnswersLinuxKeysAndRunsCommands) {
  PlatformHelper::resetEnvironment();
  std::vector<std::string> keys;
  const Json info = deviceInfo();
  for (const auto& item : info.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"deviceInfoPlatform", "machineId", "name", "variant", "version"}));

  const PlatformEnvironment& env = PlatformHelper::environment();
  // Standard output and standard error arrive apart, each with its line end kept, and the exit
  // code 3 comes through unchanged.
  const CommandResult result = QCoro::waitFor(
      env.runCommand(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo out; echo err >&2; exit 3")}));
  EXPECT_EQ(result.standardOutput, QStringLiteral("out\n"));
  EXPECT_EQ(result.standardError, QStringLiteral("err\n"));
  EXPECT_EQ(result.exitCode, 3);
  // A program that cannot be started ends the task with an exception rather than with a result.
  EXPECT_NE(errorOf(env.runCommand(QStringLiteral("/nonexistent/program"), {})), "no error");
}

TEST(PlatformEnvironment, ACommandThatHangsIsStoppedAtItsTimeLimit) {
  QElapsedTimer clock;
  clock.start();
  // A 300 ms limit on a 30 s sleep: the error states the limit in seconds, as "0.3 s".
  const std::string error = errorOf(PlatformEnvironment::runSystemCommand(
      QStringLiteral("/bin/sleep"), {QStringLiteral("30")}, std::chrono::milliseconds(300)));
  EXPECT_EQ(error, "/bin/sleep did not finish within 0.3 s");
  EXPECT_LT(clock.elapsed(), 10000);  // far below the program's own 30 s
  // The default limit is at least one second.
  EXPECT_GE(PlatformEnvironment::commandTimeLimit.count(), 1000);
}

TEST(DeviceInfoFormat, WmicValuesStopAtTheNextEqualsAndLaterLinesWin) {
  // "Caption=Second=extra" yields "Second" because a value ends at the next '='. The later Caption
  // replaces the first, blanks around the line are trimmed, and "SerialNumberX" has no '=', so the
  // serial number stays empty.
  const WindowsOsFacts facts = DeviceInfoFormat::parseWmicOs(
      QStringLiteral("Caption=First\nCaption=Second=extra\n  OSArchitecture=ARM 64-bit  \nSerialNumberX\n"));
  EXPECT_EQ(facts.caption, QStringLiteral("Second"));
  EXPECT_EQ(facts.osArchitecture, QStringLiteral("ARM 64-bit"));
  EXPECT_EQ(facts.serialNumber, QString());
}

TEST_F(PlatformHelperTest, MobileAndMacBranchesKeepTheirKeyOrder) {
  FakeSystem android(PlatformOs::android);
  android.env.androidFacts = []() -> QCoro::Task<AndroidDeviceFacts> {
    AndroidDeviceFacts facts;
    facts.brand = QStringLiteral("google");
    facts.version = QStringLiteral("13");
    facts.isPhysicalDevice = false;
    co_return facts;
  };
  android.install();
  // Unset facts appear as empty strings, except androidId, which reads "[EMPTY]"; isPhysicalDevice
  // is false as set.
  EXPECT_EQ(dumpJsonStd(deviceInfo()),
            R"j({"deviceInfoPlatform":"android","androidId":"[EMPTY]","brand":"google","device":"","id":"",)j"
            R"j("fingerprint":"","isPhysicalDevice":false,"manufacturer":"","model":"","product":"","version":"13"})j");

  IosDeviceFacts ios;
  ios.name = QStringLiteral("Studio iPad");
  // An iOS fact set left at its defaults reports isPhysicalDevice as true.
  EXPECT_EQ(dumpJsonStd(DeviceInfoFormat::iosInfo(ios)),
            R"j({"deviceInfoPlatform":"ios","identifierForVendor":"","isPhysicalDevice":true,"model":"",)j"
            R"j("name":"Studio iPad","systemName":"","systemVersion":""})j");

  FakeSystem mac(PlatformOs::macOs);
  // The sysctl entries are told apart by their argument at index 1. memsize comes out as a JSON
  // number, not as text.
  mac.outputs = {{QStringLiteral("/usr/sbin/ioreg"), {fixtureText(QStringLiteral("ioreg-platform.txt")), {}, 0}},
                 {QStringLiteral("/usr/sbin/scutil"), {QStringLiteral("Studio Mac\n"), {}, 0}},
                 {QStringLiteral("/usr/sbin/sysctl kern.version"), {QStringLiteral("Darwin Kernel Version 23.1.0\n"), {}, 0}},
                 {QStringLiteral("/usr/sbin/sysctl hw.memsize"), {QStringLiteral("17179869184\n"), {}, 0}},
                 {QStringLiteral("/usr/sbin/sysctl hw.model"), {QStringLiteral("MacBookPro18,3\n"), {}, 0}},
                 {QStringLiteral("/usr/sbin/sysctl kern.osrelease"), {QStringLiteral("23.1.0\n"), {}, 0}}};
  mac.install();
  EXPECT_EQ(dumpJsonStd(deviceInfo()),
            R"j({"deviceInfoPlatform":"macos","systemGUID":"5A1B2C3D-0000-4E5F-8A9B-0123456789AB",)j"
            R"j("computerName":"Studio Mac","hostName":"studio-pc","kernelVersion":"Darwin Kernel Version 23.1.0",)j"
            R"j("memorySize":17179869184,"model":"MacBookPro18,3","osRelease":"23.1.0"})j");
}

TEST_F(PlatformHelperTest, OtherSystemsAreUnsupported) {
  FakeSystem system(PlatformOs::other);
  system.install();
  // Neither an unknown system nor iOS without an iosFacts callback has a branch, so both fail with
  // the same text.
  EXPECT_EQ(errorOf(PlatformHelper::getDeviceInfo()), "Unexpected: Unsupported Platform");
  FakeSystem iosWithoutFacility(PlatformOs::ios);
  iosWithoutFacility.install();
  EXPECT_EQ(errorOf(PlatformHelper::getDeviceInfo()), "Unexpected: Unsupported Platform");
}

TEST_F(PlatformHelperTest, TroubleshootIdSkipsLoopbackAndAsksOnlyBetweenSeveral) {
  const QString netsh = QStringLiteral("C:\\Windows\\System32\\netsh.exe");
  // Installs before asking, so outputs and choice must already be set on the fake.
  auto answer = [](FakeSystem& system) {
    system.install();
    return QCoro::waitFor(PlatformHelper::windowsTroubleshootGetId());
  };

  FakeSystem one(PlatformOs::windows);
  one.outputs.insert(netsh, {fixtureText(QStringLiteral("netsh-one.txt")), {}, 0});
  // Loopback is dropped, which leaves one address; it is answered without asking, so nothing is
  // offered.
  EXPECT_EQ(answer(one), QStringLiteral("172.20.10.4"));
  EXPECT_TRUE(one.offered->isEmpty());
  EXPECT_EQ(one.calls->first().arguments, QStringList({"interface", "ip", "show", "address"}));

  FakeSystem dismissed(PlatformOs::windows);
  dismissed.outputs.insert(netsh, {fixtureText(QStringLiteral("netsh-two.txt")), {}, 0});
  // Two addresses are offered in the order netsh lists them; a dismissed choice gives an empty
  // string.
  EXPECT_EQ(answer(dismissed), QString());
  ASSERT_EQ(dismissed.offered->size(), 1);
  EXPECT_EQ(dismissed.offered->first(), QStringList({"192.168.1.20", "10.0.0.7"}));

  FakeSystem picked(PlatformOs::windows);
  picked.outputs.insert(netsh, {fixtureText(QStringLiteral("netsh-two.txt")), {}, 0});
  picked.choice = QStringLiteral("10.0.0.7");
  EXPECT_EQ(answer(picked), QStringLiteral("10.0.0.7"));

  FakeSystem none(PlatformOs::windows);
  none.outputs.insert(netsh, {QStringLiteral("\r\n  IP Address:   127.0.0.1\r\n"), {}, 0});
  // Only loopback gives an empty answer.
  EXPECT_EQ(answer(none), QString());

  FakeSystem failing(PlatformOs::windows);
  failing.outputs.insert(netsh, {{}, QStringLiteral("The requested operation requires elevation."), 1});
  failing.install();
  EXPECT_EQ(errorOf(PlatformHelper::windowsTroubleshootGetId()),
            "Unexpected: getId Windows proc: The requested operation requires elevation.");
}

// The address chooser in the application's own dialog over a real window, answered as a user would:
// a choice in the drop-down and "ok", or Escape.
TEST(IpAddressChooser, ConfirmAnswersTheChosenAddressAndDismissAnswersNone) {
  // The dialog opens over the attached window, which must be shown and exposed before the chooser
  // can be found on it.
  QWidget window;
  window.resize(960, 720);
  WindowManager::instance().attach(&window);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QStringList addresses{QStringLiteral("192.168.1.20"), QStringLiteral("10.0.0.7")};
  // Index 1 picks the second address and confirms; -1 dismisses with Escape.
  for (const int index : {1, -1}) {
    auto answer = IpAddressChooser::choose(addresses);
    IpAddressChooser* chooser = nullptr;
    // The chooser is created after choose() is called, so the test polls until it exists and is
    // visible.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (chooser = window.findChild<IpAddressChooser*>()) && chooser->isVisible(); }));
    PromptDialog* dialog = nullptr;
    // Walks up the parents to find the PromptDialog that hosts the chooser.
    for (QWidget* w = chooser; w && !dialog; w = w->parentWidget()) dialog = qobject_cast<PromptDialog*>(w);
    ASSERT_TRUE(dialog);
    const auto* title = dialog->findChild<QLabel*>(QStringLiteral("promptTitle"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), tr_(QStringLiteral("remoteChooseIpAddressLabel")));
    EXPECT_EQ(chooser->chosenAddress(), QStringLiteral("192.168.1.20"));  // the first is chosen at the start
    ASSERT_EQ(dialog->buttons().size(), 1);
    EXPECT_EQ(dialog->buttons().first()->text(), tr_(QStringLiteral("ok")));
    // The keyboard starts in the drop-down.
    EXPECT_EQ(QApplication::focusWidget(), chooser->addressBox());
    if (index < 0) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
      EXPECT_EQ(QCoro::waitFor(answer), std::nullopt);
    } else {
      chooser->addressBox()->setCurrentIndex(index);
      QTest::mouseClick(dialog->buttons().first(), Qt::LeftButton);
      EXPECT_EQ(QCoro::waitFor(answer), QStringLiteral("10.0.0.7"));
    }
    // Waits until the chooser is gone, so that the next round does not find the previous one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.findChild<IpAddressChooser*>(); }));
  }
  WindowManager::instance().attach(nullptr);
}

TEST(PlatformHelperWindow, SizeAndOrientationFollowTheWindowOrTheGivenView) {
  QWidget window;
  window.resize(1024, 600);
  WindowManager::instance().attach(&window);
  // The size comes from the attached window, which is never shown.
  EXPECT_EQ(PlatformHelper::getDeviceSize(), QSizeF(1024, 600));
  EXPECT_EQ(PlatformHelper::getDeviceWidth(), 1024);
  EXPECT_EQ(PlatformHelper::getDeviceHeight(), 600);
  EXPECT_TRUE(PlatformHelper::isLandscape());
  QWidget portrait;
  portrait.resize(400, 700);
  EXPECT_FALSE(PlatformHelper::isLandscape(&portrait));
  QWidget square;
  square.resize(500, 500);
  // A square view is not landscape: the width must exceed the height.
  EXPECT_FALSE(PlatformHelper::isLandscape(&square));
  WindowManager::instance().attach(nullptr);
}
}  // namespace
