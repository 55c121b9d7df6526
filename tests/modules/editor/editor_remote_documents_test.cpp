// Documents a controller sends to the host's editor, over 127.0.0.1 through the application's own
// wiring: one question at a time over unsaved changes, gone with its link, and what the host
// cannot open is reported as such and not kept.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include "core/fake_prompts.h"
#include "core/service_registry.h"
#include "core/utils/file_helper.h"
#include "globals/controllers/app_logger.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/models/universal_document.h"
#include "globals/models/universal_script.h"
#include "modules/editor/editor_controller.h"
#include "routes/remote_hooks.h"
#include "support/english_app_scope.h"
#include "support/remote_pair.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

using TestSupport::waitUntil;

namespace {
const QString failed = QStringLiteral("Failed to open Document on Host");

class EditorRemoteDocumentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cache = QDir(FileHelper::getCacheRemoteDirectory());
    cache.removeRecursively();
    RemoteHooks::install();
    editor = ServiceRegistry::instance().put(std::make_unique<EditorController>(&global, pair.host.get()));
    editor->onInit();
    ASSERT_TRUE(pair.pair());
    pair.controller->remoteSendDocumentListener = [this](std::optional<QString> error) { answers.push_back(error); };
  }
  // The editor goes before the pair and the global controller it was made with.
  void TearDown() override { ServiceRegistry::instance().clear(); }

  void send(const QString& name, const QByteArray& bytes) {
    Json payload = Json::object();
    payload["path"] = toStd(QStringLiteral("/home/presenter/") + name);
    payload["name"] = toStd(name);
    payload["bytes"] = bytes.toBase64().toStdString();
    pair.controller->clientRemoteSendDocumentRequest(payload);
  }
  static QByteArray document(const QString& scriptName) {
    auto doc = UniversalDocument::empty(Properties::defaults());
    doc->addScript(dumpJson(Json::array({Json{{"insert", "From the laptop\n"}}})), scriptName);
    return doc->toText();
  }
  QStringList cached() const { return cache.entryList(QDir::Files | QDir::Hidden); }
  // A load error's message opens with its fixed text; the file's name and the reason follow it.
  bool snackbarShows(const QString& text) const {
    for (const SnackbarRequest& s : prompts.snackbars())
      if (s.message.section(QLatin1Char('\n'), 0, 0) == text) return true;
    return false;
  }

  TestSupport::EnglishAppScope app;
  FakePrompts& prompts = app.prompts;
  GlobalController global;
  TestSupport::RemotePair pair;
  EditorController* editor = nullptr;
  QDir cache;
  std::vector<std::optional<QString>> answers;
};
}  // namespace

TEST_F(EditorRemoteDocumentsTest, DocumentsSentOverUnsavedChangesAskOneQuestionThatGoesWithItsLink) {
  QCoro::waitFor(editor->newDocument());
  editor->setDocumentDirty(true);
  const UniversalDocument* unsaved = editor->activeDocument();
  constexpr int sends = 20;
  for (int i = 0; i < sends; ++i) send(QStringLiteral("talk%1.kvnd").arg(i), document(QStringLiteral("Talk %1").arg(i)));
  ASSERT_TRUE(waitUntil([&] { return int(answers.size()) == sends - 1; }));
  EXPECT_EQ(answers, std::vector<std::optional<QString>>(sends - 1, failed));
  EXPECT_EQ(prompts.openCount(), 1);
  ASSERT_EQ(prompts.prompts().size(), 1u);
  EXPECT_EQ(prompts.prompts()[0].message, QStringLiteral("Your changes will not be saved, continue opening document?"));
  EXPECT_TRUE(editor->isRemoteQuestionOpen());

  // The controller leaves: its question is withdrawn, and the host's unsaved work stays open.
  ASSERT_FALSE(pair.controller->disconnectClient());
  ASSERT_TRUE(waitUntil([&] { return prompts.openCount() == 0; }));
  EXPECT_FALSE(editor->isRemoteQuestionOpen());
  EXPECT_EQ(editor->activeDocument(), unsaved);
  EXPECT_TRUE(editor->activeDocumentDirty());
  EXPECT_TRUE(cached().isEmpty());

  // The next controller's document asks again, and opens when the host agrees.
  ASSERT_TRUE(pair.connect());
  answers.clear();
  prompts.answer(FakePromptAnswer::press(QStringLiteral("OK")));
  send(QStringLiteral("next.kvnd"), document(QStringLiteral("Next")));
  ASSERT_TRUE(waitUntil([&] { return answers.size() == 1; }));
  EXPECT_EQ(answers[0], std::nullopt);
  ASSERT_NE(editor->activeDocument(), nullptr);
  EXPECT_EQ(editor->activeDocument()->scripts.at(0)->name, QStringLiteral("Next"));
  EXPECT_EQ(prompts.prompts().size(), 2u);
}

TEST_F(EditorRemoteDocumentsTest, ADocumentTheHostCannotOpenIsReportedAsFailedAndNotKept) {
  send(QStringLiteral("good.kvnd"), document(QStringLiteral("Good")));
  ASSERT_TRUE(waitUntil([&] { return answers.size() == 1; }));
  ASSERT_EQ(answers[0], std::nullopt);
  const UniversalDocument* opened = editor->activeDocument();
  ASSERT_NE(opened, nullptr);

  const struct {
    const char* name;
    QByteArray bytes;
  } broken[] = {
      {"broken.kvnd", "{\"scripts\": [unfinished"},
      {"empty.kvnd", ""},
      {"other.json", "[1, 2, 3]"},
      {"word.docx", QByteArray(4096, '\x7f')},
      {"good.kvnd", "no longer a document"},  // the name of the open one
  };
  for (const auto& c : broken) {
    answers.clear();
    send(QString::fromLatin1(c.name), c.bytes);
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 1; })) << c.name;
    EXPECT_EQ(answers[0], failed) << c.name;
    EXPECT_FALSE(cache.exists(QString::fromLatin1(c.name))) << c.name;
    EXPECT_EQ(editor->activeDocument(), opened) << c.name;
  }
  EXPECT_TRUE(snackbarShows(QStringLiteral("Error while loading the document")));

  // A controller that keeps sending what cannot be opened leaves the host's disk as it was.
  answers.clear();
  for (int i = 0; i < 50; ++i) send(QStringLiteral("fill%1.kvnd").arg(i), QByteArray(64 * 1024, 'x'));
  ASSERT_TRUE(waitUntil([&] { return answers.size() == 50; }, 20000));
  EXPECT_EQ(answers, std::vector<std::optional<QString>>(50, failed));
  EXPECT_TRUE(cached().isEmpty()) << cached().join(QStringLiteral(", ")).toStdString();
}

// A document whose name matches a link planted in the cache folder replaces the link and opens;
// the file the link pointed at, outside the folder, is left as it was.
TEST_F(EditorRemoteDocumentsTest, ADocumentNamedAfterALinkPlantedInTheCacheReplacesTheLinkNotItsTarget) {
  const QString outside = QDir(cache.filePath(QStringLiteral(".."))).filePath(QStringLiteral("outside-target.kvnd"));
  ASSERT_TRUE(TestSupport::writeFile(outside, "the user's own file"));
  ASSERT_TRUE(QDir().mkpath(cache.path()));
  ASSERT_TRUE(QFile::link(QStringLiteral("../outside-target.kvnd"), cache.filePath(QStringLiteral("planted.kvnd"))));
  send(QStringLiteral("planted.kvnd"), document(QStringLiteral("Sent")));
  ASSERT_TRUE(waitUntil([&] { return answers.size() == 1; }));
  EXPECT_EQ(answers[0], std::nullopt);
  EXPECT_EQ(TestSupport::readFile(outside), QByteArray("the user's own file"));
  EXPECT_FALSE(QFileInfo(cache.filePath(QStringLiteral("planted.kvnd"))).isSymLink());
  ASSERT_NE(editor->activeDocument(), nullptr);
  EXPECT_EQ(editor->activeDocument()->scripts.at(0)->name, QStringLiteral("Sent"));
}

// What a peer sends that cannot be written or opened is expected now and then: each refusal is
// one line of the host's log, no stack.
TEST_F(EditorRemoteDocumentsTest, APeersDocumentRefusedForItsNameBytesOrContentLogsOneLine) {
  QTemporaryDir folder;
  GlobalController::setLoggerOutput(std::make_unique<LoggerOutput>(folder.filePath(QStringLiteral("host.log"))));
  GlobalController::loggerOutput()->initialize();
  GlobalController::setAppLogger(std::make_unique<AppLogger>(LoggerFilter{}, LoggerPrinter{}, GlobalController::loggerOutput()));
  auto logLines = [&] { return TestSupport::readFile(GlobalController::loggerOutput()->path()).split('\n'); };
  QString deep;
  for (int i = 0; i < 5000; ++i) deep += QLatin1Char('[');
  const struct {
    const char* what;
    QString name;
    QByteArray base64;
  } cases[] = {
      {"a 300-byte name", QString(295, QLatin1Char('n')) + QStringLiteral(".kvnd"), document(QStringLiteral("Long")).toBase64()},
      {"bytes that are not Base64", QStringLiteral("bad.kvnd"), "not Base64!"},
      {"nesting too deep", QStringLiteral("deep.kvnd"), deep.toUtf8().toBase64()},
      {"no extension", QStringLiteral("talk"), document(QStringLiteral("Plain")).toBase64()},
  };
  for (const auto& c : cases) {
    answers.clear();
    const qsizetype before = logLines().size();
    Json payload = Json::object();
    payload["path"] = toStd(QStringLiteral("/home/presenter/") + c.name);
    payload["name"] = toStd(c.name);
    payload["bytes"] = c.base64.toStdString();
    pair.controller->clientRemoteSendDocumentRequest(payload);
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 1; })) << c.what;
    EXPECT_EQ(answers[0], failed) << c.what;
    const QList<QByteArray> lines = logLines().mid(before - 1);
    qsizetype errors = 0;
    for (const QByteArray& line : lines) {
      EXPECT_FALSE(line.contains("#0 ") || line.contains("#1 ")) << c.what << ": " << line.constData();
      if (line.startsWith("[E]")) ++errors;
    }
    EXPECT_EQ(errors, 1) << c.what << ":\n" << lines.join('\n').constData();
  }
}
