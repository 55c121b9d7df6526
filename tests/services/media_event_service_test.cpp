// The application's side of the media-key channel, against a scripted host end (the real host end
// is driven in tests/host).
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "core/fake_prompts.h"
#include "core/method_channel.h"
#include "globals/controllers/app_logger.h"
#include "services/media_event_service.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

namespace {
// Each test gets a scripted host end on the service's channel. Its handler records every call and
// its arguments, then answers in this order: not implemented for methods in unknown, the listed
// PlatformException for methods in errors, granted for "isPermissionGranted", and an empty value
// otherwise. Members are built in the order declared, so the folder exists before the log output
// that writes into it, and the logger exists before the service.
class MediaEventServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // English is set so that tr_ texts can be compared with the English wording in the tests.
    AppTranslations::setCurrentLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    // With the fake installed, the service's prompts and snackbars are recorded instead of shown,
    // and are answered from what the test queued.
    Prompts::setInstance(&prompts);
    output.initialize();
    host.setMethodCallHandler([this](const QString& method, const QVariant& arguments) -> QVariant {
      calls << method;
      lastArguments[method] = arguments;
      if (unknown.contains(method)) return MethodChannel::notImplemented();
      if (auto it = errors.find(method); it != errors.end()) throw PlatformException(it->second.first, it->second.second);
      if (method == "isPermissionGranted") return granted;
      return {};
    });
  }
  void TearDown() override {
    // Both ends drop their handlers, and the fake is unset before the fixture's members are
    // destroyed, so that nothing the service does afterwards reaches them.
    host.setMethodCallHandler({});
    app.setMethodCallHandler({});
    Prompts::setInstance(nullptr);
  }
  // What the host's "onMediaEvent" call brings back: empty, or the code of the error it is answered with.
  QString send(const QString& name) {
    // Only a PlatformException is turned into its code. Anything else, such as
    // MissingPluginException when no handler is installed, reaches the test.
    try {
      host.invokeMethod("onMediaEvent", QVariantMap{{"mediaEventType", name}});
    } catch (const PlatformException& e) {
      return e.code;
    }
    return {};
  }
  QStringList logLines() { return QString::fromUtf8(TestSupport::readFile(output.path())).split('\n', Qt::SkipEmptyParts); }
  // The text after the first " - " in the last line, which is the logged JSON without its level
  // and time prefix. The file is read once for the check and once more for the line.
  QString lastLog() { return logLines().isEmpty() ? QString() : logLines().last().section(" - ", 1); }

  FakePrompts prompts;
  QTemporaryDir dir;
  LoggerOutput output{dir.filePath("media.log")};
  AppLogger logger{LoggerFilter{}, LoggerPrinter{}, &output};
  MediaEventService service{&logger};
  MethodChannel host{QString::fromLatin1(MediaEventService::channelName), MethodChannel::Side::host};
  MethodChannel app{QString::fromLatin1(MediaEventService::channelName)};
  // A QVariant, so a test can make the answer something other than a boolean.
  QVariant granted = true;
  std::map<QString, std::pair<QString, QString>> errors;
  QStringList calls;
  std::map<QString, QVariant> lastArguments;
  QStringList unknown;  // methods this host does not have
};
}  // namespace

TEST_F(MediaEventServiceTest, EachCallLogsItsOutcomeAndAnswersTheHostsErrorMessage) {
  QObject owner;
  // The pair (true, no error) is a granted answer.
  EXPECT_EQ(QCoro::waitFor(service.isPermissionGranted()), std::make_pair(true, std::optional<QString>()));
  EXPECT_EQ(lastLog(), R"({"type":"media_event_service:isPermissionGranted","message":"granted: true"})");
  EXPECT_EQ(QCoro::waitFor(service.askPermission()), std::nullopt);
  EXPECT_EQ(lastLog(), R"({"type":"media_event_service:askPermission","message":"askPermission launched"})");
  EXPECT_EQ(QCoro::waitFor(service.startListening(&owner, {})), std::nullopt);
  EXPECT_EQ(lastLog(), R"({"type":"media_event_service:startListening","message":"startListening executed"})");
  EXPECT_EQ(QCoro::waitFor(service.stopListening()), std::nullopt);
  EXPECT_EQ(lastLog(), R"({"type":"media_event_service:stopListening","message":"stopListening executed"})");

  // Errors are keyed by method, so only these two calls fail.
  errors["isPermissionGranted"] = {"BROKEN", "No answer from the system"};
  errors["startListening"] = {"INITIALIZEERROR", "Error while initializing Media Event Service"};
  EXPECT_EQ(QCoro::waitFor(service.isPermissionGranted()),
            std::make_pair(false, std::optional<QString>("No answer from the system")));
  const QString error = R"( - {"type":"media_event_service:isPermissionGranted","error":"code: BROKEN, message: No answer from the system"})";
  const QStringList lines = logLines();
  // Any line in the log may match, provided it is logged as an error ("[E] ") and carries the code
  // and message in this form.
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith("[E] ") && l.endsWith(error); }));
  // startListening gives back only the host's message, not its code.
  EXPECT_EQ(QCoro::waitFor(service.startListening(&owner, {})), "Error while initializing Media Event Service");
  // A host answer that is not a boolean is no answer to the question.
  errors.clear();
  granted = QString("yes");
  EXPECT_TRUE(TestSupport::failsWith<std::runtime_error>(service.isPermissionGranted()));
}

TEST_F(MediaEventServiceTest, IsAvailableExplainsAndAsksForAMissingPermissionAndShowsAnError) {
  EXPECT_TRUE(QCoro::waitFor(service.isAvailable()));
  EXPECT_TRUE(prompts.prompts().empty());

  granted = false;
  // The queued answer closes the explanation the service shows when permission is missing.
  prompts.answer(FakePromptAnswer::press(tr_("ok")));
  EXPECT_FALSE(QCoro::waitFor(service.isAvailable()));
  ASSERT_EQ(prompts.prompts().size(), 1u);
  EXPECT_EQ(prompts.prompts()[0].message, tr_("mediaEventAskPermissionText"));
  EXPECT_TRUE(prompts.prompts()[0].message.startsWith("To receive button events from Remote Control devices"));
  EXPECT_EQ(calls.last(), "askPermission") << "asked once the explanation is closed";

  errors["isPermissionGranted"] = {"BROKEN", "No answer from the system"};
  EXPECT_FALSE(QCoro::waitFor(service.isAvailable()));
  // A failing check shows the host's message in a snackbar and opens no prompt.
  ASSERT_EQ(prompts.snackbars().size(), 1u);
  EXPECT_EQ(prompts.snackbars()[0].message, "Error initializing Media Events: No answer from the system");
  EXPECT_EQ(prompts.prompts().size(), 1u);

  // A run without a host program that opens the channel has no media keys, and says nothing of it.
  host.setMethodCallHandler({});
  // With no handler on the host end, the answer is false, with no prompt or snackbar added.
  EXPECT_FALSE(QCoro::waitFor(service.isAvailable()));
  EXPECT_EQ(prompts.prompts().size(), 1u);
  EXPECT_EQ(prompts.snackbars().size(), 1u);
}

TEST_F(MediaEventServiceTest, EventsAreDecodedForTheListeningOwnerOnly) {
  auto first = std::make_unique<QObject>();
  QObject second;
  std::vector<std::pair<QString, MediaEventTypes>> heard;
  // Gives a callback that records each decoded event under the owner's label, so the test can tell
  // which owner heard it.
  auto to = [&](const QString& who) { return [&heard, who](MediaEventTypes t) { heard.push_back({who, t}); }; };

  // A refused start installs nothing: the host's call finds no listener.
  errors["startListening"] = {"NOTGRANTED", "Permission is not granted"};
  EXPECT_EQ(QCoro::waitFor(service.startListening(first.get(), to("first"))), "Permission is not granted");
  // MissingPluginException shows that the app end has no handler for the host's call.
  EXPECT_THROW(send("eventNext"), MissingPluginException);
  errors.clear();

  ASSERT_EQ(QCoro::waitFor(service.startListening(first.get(), to("first"))), std::nullopt);
  EXPECT_EQ(service.listener(), first.get());
  EXPECT_EQ(send("eventNext"), "");
  EXPECT_EQ(lastLog(), R"({"type":"media_event_service:onMediaEvent","message":"mediaEventType: eventNext"})");
  EXPECT_EQ(send("eventvolumeup"), "") << "names compare without letter case";
  // An unknown or empty name is answered with UNKNOWNEVENT and is not passed on: heard holds only
  // the first two events.
  EXPECT_EQ(send("eventRewind"), "UNKNOWNEVENT");
  EXPECT_EQ(send(""), "UNKNOWNEVENT");
  EXPECT_EQ(heard, (std::vector<std::pair<QString, MediaEventTypes>>{{"first", MediaEventTypes::eventNext},
                                                                      {"first", MediaEventTypes::eventVolumeUp}}));

  // A later start takes the events over; the first owner's end then stops nothing.
  heard.clear();
  ASSERT_EQ(QCoro::waitFor(service.startListening(&second, to("second"))), std::nullopt);
  first.reset();
  // Destroying the first owner after the second has taken over sends no stopListening.
  EXPECT_EQ(calls.count("stopListening"), 0);
  send("eventPlayPause");
  EXPECT_EQ(heard, (std::vector<std::pair<QString, MediaEventTypes>>{{"second", MediaEventTypes::eventPlayPause}}));

  // After stop, events that still arrive reach nobody.
  QCoro::waitFor(service.stopListening());
  EXPECT_EQ(service.listener(), nullptr);
  // After a stop the handler still answers without error, unlike a refused start at the top of
  // this test, but no callback hears the event.
  EXPECT_EQ(send("eventPlayPause"), "");
  EXPECT_EQ(heard.size(), 1u);
}

TEST_F(MediaEventServiceTest, AnOwnerThatGoesAwayWhileListeningStopsTheHost) {
  auto dialog = std::make_unique<QObject>();
  int heard = 0;
  ASSERT_EQ(QCoro::waitFor(service.startListening(dialog.get(), [&](MediaEventTypes) { ++heard; })), std::nullopt);
  dialog.reset();
  // Destroying the owner makes the service call stopListening on the host and clear its listener.
  EXPECT_EQ(calls.last(), "stopListening");
  EXPECT_EQ(service.listener(), nullptr);
  send("eventNext");
  EXPECT_EQ(heard, 0);
}

TEST_F(MediaEventServiceTest, AServiceThatIsGoneTakesItsHandlerOffTheChannel) {
  QObject owner;
  int heard = 0;
  {
    MediaEventService shortLived(nullptr);
    ASSERT_EQ(QCoro::waitFor(shortLived.startListening(&owner, [&](MediaEventTypes) { ++heard; })), std::nullopt);
  }
  // Once the service is destroyed, the host's call finds no handler.
  EXPECT_THROW(send("eventNext"), MissingPluginException);
  EXPECT_EQ(heard, 0);
}

TEST_F(MediaEventServiceTest, ThePromptersPauseGoesToTheHostFromTheListenerOnlyAndNoMoreToAHostWithoutIt) {
  QObject listener, other;
  // Before anyone listens, nothing is sent to the host.
  service.setPlaybackState(&listener, true);  // nobody listens yet
  EXPECT_EQ(QCoro::waitFor(service.startListening(&listener, {})), std::nullopt);
  service.setPlaybackState(&other, false);
  service.setPlaybackState(&listener, true);
  // Only the listener's state is forwarded: of the three calls, only the last one reaches the
  // host.
  EXPECT_EQ(calls.filter("setPlaybackState").size(), 1);
  EXPECT_EQ(lastArguments["setPlaybackState"], QVariant(QVariantMap{{"isPaused", true}}));

  // From here the host answers setPlaybackState as not implemented. The first call meets that
  // answer, and the second call is not sent at all.
  unknown << "setPlaybackState";
  service.setPlaybackState(&listener, false);
  service.setPlaybackState(&listener, true);
  EXPECT_EQ(calls.filter("setPlaybackState").size(), 2) << "a host without it is asked once";
}
