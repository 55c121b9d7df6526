/*
 * Exercises MiscHelper's number formatting, dialogs, snackbars, string cipher and asset loading.
 * The fixture sets one global profile per suite; its title is the default dialog title and its key
 * feeds the cipher. A fresh FakePrompts is installed per test. Dialog tests queue an answer before
 * each call, run the coroutine with waitFor, then read back the recorded prompts in the order they
 * were shown.
 */
#include "support/test_support.h"
#include <gtest/gtest.h>
#include "translations/app_translations.h"
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include "core/fake_prompts.h"
#include "core/utils/misc_helper.h"
#include "core/utils/misc_helper_assets.h"
#include "core/utils/string_cipher.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"

namespace {
using TestSupport::failsWith;
class MiscHelperTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Buttons are named by their keys: no interface language.
    AppTranslations::setCurrentLocale(std::nullopt);
    GlobalController::resetStaticForTesting();
    auto profile = std::make_unique<AppProfile>();
    profile->appTitle = QStringLiteral("Test Title");
    // The cipher test's expected outputs depend on this exact key.
    profile->encryptionKey = QStringLiteral("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=");
    GlobalController::setAppProfile(std::move(profile));
  }
  static void TearDownTestSuite() { GlobalController::resetStaticForTesting(); }
  // Each test records into its own FakePrompts, so prompt indices start at 0.
  void SetUp() override { Prompts::setInstance(&prompts); }
  void TearDown() override { Prompts::setInstance(nullptr); }

  FakePrompts prompts;
};
}  // namespace

TEST(MiscHelperFormat, FormatsWholeNumbersBareAndOthersWithOneDecimal) {
  // Whole values print bare, negative zero included. Exact halves such as 0.25 and -15.25 round
  // away from zero, while 1.45 gives 1.4 because its double lies just below the half. 12.96 and
  // -0.04 keep their decimal, as 13.0 and -0.0, since they were not whole.
  const std::pair<double, const char*> cases[] = {
      {12.0, "12"},   {3.0, "3"},     {0.0, "0"},       {-0.0, "0"},      {-7.0, "-7"},     {1e15, "1000000000000000"},
      {12.34, "12.3"}, {0.5, "0.5"},  {15.25, "15.3"},  {15.75, "15.8"},  {-15.25, "-15.3"}, {0.25, "0.3"},
      {0.05, "0.1"},  {12.96, "13.0"}, {-0.04, "-0.0"}, {2.675, "2.7"},   {1.45, "1.4"},    {100.04, "100.0"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(MiscHelper::formatDouble(value), QString::fromLatin1(text)) << value;
}

TEST_F(MiscHelperTest, CustomDialogTitleAndButtonsFollowTheArguments) {
  int confirmed = 0;
  // Counts its calls and closes the prompt with 42, which becomes the dialog's result.
  auto confirm = [&](PromptContext& prompt) {
    ++confirmed;
    prompt.close(QVariant(42));
  };
  prompts.answer(FakePromptAnswer::dismiss());
  QCoro::waitFor(MiscHelper::showCustomDialog(new QLabel, std::nullopt, true, {}, QStringLiteral("cancel")));
  prompts.answer(FakePromptAnswer::press(QStringLiteral("Go")));
  // A QString() title stays empty instead of falling back to the app title. The third argument
  // false makes it not barrier-dismissible, and extra buttons come before cancel and confirm.
  const PromptResult result = QCoro::waitFor(MiscHelper::showCustomDialog(
      new QLabel, QString(), false, {{QStringLiteral("A"), {}}, {QStringLiteral("B"), {}}}, QStringLiteral("No"),
      QStringLiteral("Go"), confirm));
  prompts.answer(FakePromptAnswer::press(QStringLiteral("ok")));
  // With onConfirm but no confirm text, the sole button is ok.
  QCoro::waitFor(MiscHelper::showCustomDialog(new QLabel, QStringLiteral("Own"), true, {}, std::nullopt, std::nullopt, confirm));

  const auto& shown = prompts.prompts();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].title, QStringLiteral("Test Title"));
  EXPECT_TRUE(shown[0].buttons.isEmpty());  // a cancel text without onConfirm gives no buttons
  EXPECT_EQ(shown[1].title, QString());
  EXPECT_EQ(shown[1].buttons, QStringList({"A", "B", "No", "Go"}));
  EXPECT_FALSE(shown[1].barrierDismissible);
  EXPECT_EQ(shown[2].title, QStringLiteral("Own"));
  EXPECT_EQ(shown[2].buttons, QStringList({"ok"}));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->toInt(), 42);
  // Both pressed confirm buttons ran the callback; the dismissed first dialog did not.
  EXPECT_EQ(confirmed, 2);
}

TEST_F(MiscHelperTest, ConfirmAnswersTrueOrNoneAndInputAnswersTheFieldText) {
  prompts.answer(FakePromptAnswer::press(QStringLiteral("cancel")));
  EXPECT_EQ(QCoro::waitFor(MiscHelper::showConfirmDialog(QStringLiteral("Sure?"))), std::nullopt);
  prompts.answer(FakePromptAnswer::press(QStringLiteral("ok")));
  EXPECT_EQ(QCoro::waitFor(MiscHelper::showConfirmDialog(QStringLiteral("Sure?"), QStringLiteral("T"))), true);

  // An empty field text comes back as an empty string, distinct from the nullopt of a dismissal.
  prompts.answer(FakePromptAnswer::press(QStringLiteral("ok"), QString()));
  EXPECT_EQ(QCoro::waitFor(MiscHelper::showInputDialog(QStringLiteral("name"), std::nullopt)), QString());
  // Without a field text in the answer, the result is the initial value.
  prompts.answer(FakePromptAnswer::press(QStringLiteral("ok")));
  EXPECT_EQ(QCoro::waitFor(MiscHelper::showInputDialog(QStringLiteral("kept"), QStringLiteral("T"), QStringLiteral("help"))),
            QStringLiteral("kept"));
  prompts.answer(FakePromptAnswer::dismiss());
  EXPECT_EQ(QCoro::waitFor(MiscHelper::showInputDialog(QStringLiteral("x"), QStringLiteral("T"))), std::nullopt);

  const auto& shown = prompts.prompts();
  EXPECT_EQ(shown[0].title, QStringLiteral("Test Title"));
  EXPECT_FALSE(shown[0].barrierDismissible);
  EXPECT_EQ(shown[0].buttons, QStringList({"cancel", "ok"}));
  // Index 3 is the second input dialog, counting the two confirms first.
  EXPECT_EQ(shown[3].helperText, QStringLiteral("help"));
  EXPECT_TRUE(shown[4].barrierDismissible);
}

TEST_F(MiscHelperTest, InfoCannotBeDismissedAndProgressWaitsForItsCaller) {
  prompts.answer(FakePromptAnswer::dismiss());
  // Dismissing an info dialog is an error: its task fails with std::logic_error.
  EXPECT_TRUE(failsWith<std::logic_error>(MiscHelper::showInfoDialog(QStringLiteral("Hi"))));

  PromptHandle handle;
  auto progress = MiscHelper::showProgressDialog(std::nullopt, nullptr, handle);
  // The progress task stays pending until its caller closes it through handle.
  EXPECT_FALSE(progress.isReady());
  EXPECT_EQ(prompts.prompts().back().message, QStringLiteral("labelPleaseWait"));
  EXPECT_TRUE(prompts.prompts().back().buttons.isEmpty());
  // Another prompt opened above it is not the caller's to close.
  auto above = MiscHelper::showConfirmDialog(QStringLiteral("Above"));
  MiscHelper::closeDialog(handle);
  QCoro::waitFor(progress);
  // Only the progress prompt was closed; the confirm opened above it is still open and unanswered.
  EXPECT_EQ(prompts.openCount(), 1);
  EXPECT_FALSE(above.isReady());
  EXPECT_FALSE(prompts.prompts().back().closed);
  prompts.closeTop();
  // Closing the top prompt is what lets the confirm task finish.
  QCoro::waitFor(above);
}

TEST_F(MiscHelperTest, SnackbarsCarryTheirKindTitleAndDuration) {
  MiscHelper::showSnackbar(QStringLiteral("Saved"), MiscHelperSnackbarTypes::info);
  MiscHelper::showSnackbar(QStringLiteral("Failed"), MiscHelperSnackbarTypes::error);
  ASSERT_EQ(prompts.snackbars().size(), 2u);
  EXPECT_EQ(prompts.snackbars()[0].title, QStringLiteral("info"));
  // Info snackbars last 3000 ms and error ones 5000 ms. The title is the kind's name.
  EXPECT_EQ(prompts.snackbars()[0].durationMs, 3000);
  EXPECT_EQ(prompts.snackbars()[1].title, QStringLiteral("error"));
  EXPECT_EQ(prompts.snackbars()[1].message, QStringLiteral("Failed"));
  EXPECT_EQ(prompts.snackbars()[1].durationMs, 5000);
}

TEST_F(MiscHelperTest, CipherUsesTheBuildKey) {
  EXPECT_EQ(MiscHelper::encryptString(QStringLiteral("hello world")), QStringLiteral("mvVs2kVp6L/bn/5v2CtyhQ=="));
  // A fixed pair that only holds with the profile key: this ciphertext decrypts to an empty
  // string.
  EXPECT_EQ(MiscHelper::decryptString(QStringLiteral("4oAQpjpZj8C544p6zT5nkA==")), QString());
  // Text that is not valid base64 throws instead of returning empty.
  EXPECT_THROW(MiscHelper::decryptString(QStringLiteral("%%%%")), StringCipherError);
}

TEST(MiscHelperAssets, ReadsOnceThenServesFromMemoryAndFailsClearlyWhenMissing) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("notes.txt"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("first");
  file.close();
  EXPECT_EQ(MiscHelperAssets::instance().bytes(path), QByteArray("first"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write("second");
  file.close();
  // Still the first contents: the asset is read once and then served from memory, even after the
  // file changes.
  EXPECT_EQ(MiscHelperAssets::instance().bytes(path), QByteArray("first"));

  // A missing asset fails with std::runtime_error, and so does an SVG asked for at width 0.
  EXPECT_TRUE(failsWith<std::runtime_error>(MiscHelper::getAssetString(QStringLiteral("no-such-file.txt"))));
  EXPECT_THROW(MiscHelper::getAssetImage(QStringLiteral("no-such-image.png")), std::runtime_error);
  EXPECT_THROW(MiscHelper::getAssetSvg(QStringLiteral("no-such-image.svg"), 64), std::runtime_error);
  EXPECT_THROW(MiscHelper::getAssetSvg(QStringLiteral("logo-splash.svg"), 0), std::runtime_error);
  // An SVG is drawn at the width asked for, its height kept in proportion.
  const QImage logo = MiscHelper::getAssetSvg(QStringLiteral("logo-splash.svg"), 64);
  ASSERT_EQ(logo.width(), 64);
  const QSize natural = QImage(QStringLiteral(":/lib/app/assets/images/logo-splash.svg")).size();
  // For example, a natural size of 200 by 100 drawn 64 wide comes out 32 high.
  EXPECT_EQ(logo.height(), qRound(64.0 * natural.height() / natural.width()));
  int opaque = 0;
  for (int y = 0; y < logo.height(); ++y)
    for (int x = 0; x < logo.width(); ++x) opaque += qAlpha(logo.pixel(x, y)) > 0;
  // At least one non-transparent pixel shows the SVG was actually drawn.
  EXPECT_GT(opaque, 0);
}
