// Documents that travel between the two devices, under peers that misuse them, with resident
// memory and disk before and after: a rogue host sending save-backs to the controller, a
// controller sending documents while the host's editor has unsaved changes, one sending
// documents the host opens, and one sending documents the host cannot open; and the host's peak
// while a large document is prompted from a controller, run after run.
#include <QDir>
#include <QTemporaryDir>
#include <QApplication>
#include "bench_app_shell.h"
#include "bench_main.h"
#include "bench_measure.h"
#include "core/fake_prompts.h"
#include "core/service_registry.h"
#include "core/utils/file_helper.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/models/properties.h"
#include "globals/models/universal_document.h"
#include "globals/models/remote_commands.h"
#include "globals/models/voice_scroll.h"
#include "modules/editor/editor_controller.h"
#include "modules/prompter/input_registry.h"
#include "routes/remote_hooks.h"
#include "support/rogue_host.h"

namespace {
using TestSupport::waitUntil;

QByteArray documentBytes(int lines) {
  auto doc = UniversalDocument::empty(Properties::defaults());
  Json ops = Json::array();
  for (int i = 0; i < lines; ++i) ops.push_back(Json{{"insert", "Line " + std::to_string(i) + " of what the presenter reads.\n"}});
  doc->addScript(dumpJson(ops), QStringLiteral("Talk"));
  return doc->toText();
}

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

// The user's folders in a temporary home for the run, so that nothing lands in the real ones.
struct PrivateHome {
  QTemporaryDir dir;
  QByteArray home = qgetenv("HOME"), config = qgetenv("XDG_CONFIG_HOME");
  PrivateHome() {
    qputenv("HOME", dir.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral(".config")).toLocal8Bit());
  }
  ~PrivateHome() {
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", config);
  }
};

Json filePayload(const QString& path, const QByteArray& bytes) {
  Json payload = Json::object();
  payload["path"] = toStd(path);
  payload["name"] = toStd(path.section(QLatin1Char('/'), -1));
  payload["bytes"] = bytes.toBase64().toStdString();
  return payload;
}

// A paired host whose editor is reached through the application's own wiring.
struct HostEditor {
  PrivateHome home;
  FakePrompts prompts;
  std::unique_ptr<GlobalController> global;
  TestSupport::RemotePair pair;
  EditorController* editor = nullptr;
  int answers = 0;

  HostEditor() {
    GlobalController::resetStaticForTesting();
    GlobalController::setAppProfile(std::make_unique<AppProfile>());
    Prompts::setInstance(&prompts);
    global = std::make_unique<GlobalController>();
    QDir(FileHelper::getCacheRemoteDirectory()).removeRecursively();
    RemoteHooks::install();
    editor = ServiceRegistry::instance().put(std::make_unique<EditorController>(global.get(), pair.host.get()));
    editor->onInit();
    pair.pair();
    pair.controller->remoteSendDocumentListener = [this](std::optional<QString>) { ++answers; };
  }
  ~HostEditor() {
    ServiceRegistry::instance().clear();
    RemoteManagerService::setHooks({});
    Prompts::setInstance(nullptr);
    GlobalController::resetStaticForTesting();
  }
};
}  // namespace

static void BM_RogueHostSaveBacks(benchmark::State& bench) {
  FakePrompts prompts;
  Prompts::setInstance(&prompts);
  QTemporaryDir dir;
  auto controller = TestSupport::loopbackService();
  TestSupport::RogueHost rogue;
  if (QCoro::waitFor(controller->connectClient(rogue.hostId())))
    return bench.SkipWithError("the controller did not reach the rogue host");
  const QString talk = dir.filePath(QStringLiteral("talk.kvnd"));
  const QByteArray original = documentBytes(400);
  writeAll(talk, original);
  controller->clientRemoteSendDocumentRequest(filePayload(talk, original));
  waitUntil([&] { return !rogue.sentPayload(talk).is_null(); });
  const QByteArray junk(1024 * 1024, 'j');
  const QByteArray stranger = documentBytes(2000);
  constexpr int requests = 300;
  double rssBefore = 0, rssAfter = 0, kbBefore = 0, kbAfter = 0;
  for (auto _ : bench) {
    rssBefore = residentMb();
    kbBefore = folderKb(dir.path());
    for (int i = 0; i < requests; ++i) {
      if (i % 3 == 0) rogue.sendSaveRequest(talk, junk);  // sent, but no document
      else if (i % 3 == 1) rogue.sendSaveRequest(dir.filePath(QStringLiteral("other%1.kvnd").arg(i)), stranger);
      else rogue.sendSaveRequest(dir.filePath(QStringLiteral("notes.txt")), stranger);
    }
    // The controller answers a question after it has dealt with everything before it.
    const int before = int(rogue.frames.size());
    rogue.link->sendTextMessage(RemoteMessage{QString::fromLatin1(RemoteActions::clientInfoRequest), Json::object()}.toJson());
    waitUntil([&] { return rogue.frames.size() > before; }, 120000);
    rssAfter = residentMb();
    kbAfter = folderKb(dir.path());
  }
  bench.counters["rss_mb_before"] = rssBefore;
  bench.counters["rss_mb_after"] = rssAfter;
  bench.counters["disk_kb_before"] = kbBefore;
  bench.counters["disk_kb_after"] = kbAfter;
  bench.counters["talk_unchanged"] = readAll(talk) == original ? 1 : 0;
  bench.counters["files"] = double(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size());
  bench.counters["saved_messages"] = double(prompts.snackbars().size());
  Prompts::setInstance(nullptr);
}
BENCHMARK(BM_RogueHostSaveBacks)->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_DocumentsOverUnsavedChanges(benchmark::State& bench) {
  HostEditor host;
  QCoro::waitFor(host.editor->newDocument());
  host.editor->setDocumentDirty(true);
  const QByteArray bytes = documentBytes(2000);
  constexpr int sends = 300;
  double rssBefore = 0, rssAsked = 0, rssLeft = 0;
  int open = 0;
  for (auto _ : bench) {
    rssBefore = residentMb();
    for (int i = 0; i < sends; ++i)
      host.pair.controller->clientRemoteSendDocumentRequest(filePayload(QStringLiteral("/presenter/talk%1.kvnd").arg(i), bytes));
    waitUntil([&] { return host.answers == sends - 1; }, 120000);
    open = host.prompts.openCount();
    rssAsked = residentMb();
    host.pair.controller->disconnectClient();
    waitUntil([&] { return host.prompts.openCount() == 0; });
    rssLeft = residentMb();
  }
  bench.counters["rss_mb_before"] = rssBefore;
  bench.counters["rss_mb_asked"] = rssAsked;
  bench.counters["rss_mb_after_leaving"] = rssLeft;
  bench.counters["questions_open"] = open;
  bench.counters["questions_after_leaving"] = host.prompts.openCount();
  bench.counters["refused"] = host.answers;
}
BENCHMARK(BM_DocumentsOverUnsavedChanges)->Iterations(1)->Unit(benchmark::kMillisecond);

// Sends the documents one after another, each once the host has answered the one before.
void sendEach(HostEditor& host, int count, const QByteArray& bytes, const QString& stem) {
  for (int i = 0; i < count; ++i) {
    const int answered = host.answers;
    host.pair.controller->clientRemoteSendDocumentRequest(filePayload(QStringLiteral("/presenter/%1%2.kvnd").arg(stem).arg(i), bytes));
    waitUntil([&] { return host.answers > answered; }, 120000);
  }
}

// The first documents settle the caches of the editor and of Qt; the rest must leave nothing.
constexpr int warmUpSends = 20;

static void BM_DocumentsTheHostOpens(benchmark::State& bench) {
  HostEditor host;
  const QString cache = FileHelper::getCacheRemoteDirectory();
  const QByteArray bytes = documentBytes(200);
  constexpr int sends = 300;
  double rssBefore = 0, rssAfter = 0;
  for (auto _ : bench) {
    sendEach(host, warmUpSends, bytes, QStringLiteral("warm"));
    rssBefore = residentMb();
    sendEach(host, sends, bytes, QStringLiteral("talk"));
    rssAfter = residentMb();
  }
  bench.counters["rss_mb_before"] = rssBefore;
  bench.counters["rss_mb_after"] = rssAfter;
  bench.counters["cache_kb_after"] = folderKb(cache);
  bench.counters["answered"] = host.answers;
  bench.counters["open"] = host.editor->activeDocument() ? 1 : 0;
}
BENCHMARK(BM_DocumentsTheHostOpens)->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_DocumentsTheHostCannotOpen(benchmark::State& bench) {
  HostEditor host;
  const QString cache = FileHelper::getCacheRemoteDirectory();
  const QByteArray broken(256 * 1024, 'x');
  constexpr int sends = 300;
  double rssBefore = 0, rssAfter = 0, kbBefore = 0, kbAfter = 0;
  for (auto _ : bench) {
    sendEach(host, warmUpSends, broken, QStringLiteral("warm"));
    rssBefore = residentMb();
    kbBefore = folderKb(cache);
    for (int i = 0; i < sends; ++i)
      host.pair.controller->clientRemoteSendDocumentRequest(filePayload(QStringLiteral("/presenter/fill%1.kvnd").arg(i), broken));
    waitUntil([&] { return host.answers == warmUpSends + sends; }, 120000);
    rssAfter = residentMb();
    kbAfter = folderKb(cache);
  }
  bench.counters["rss_mb_before"] = rssBefore;
  bench.counters["rss_mb_after"] = rssAfter;
  bench.counters["cache_kb_before"] = kbBefore;
  bench.counters["cache_kb_after"] = kbAfter;
  bench.counters["answered"] = host.answers;
}
BENCHMARK(BM_DocumentsTheHostCannotOpen)->Iterations(1)->Unit(benchmark::kMillisecond);

// A controller of its own over a real link on 127.0.0.1, so that what is measured is the host
// alone: it pairs, asks for the run with the document, asks for the first script once the host
// has said its size, says it is ready and, once the host runs, closes the run.
struct ScriptedController {
  TestSupport::RawPeer peer;

  bool pair(const QString& hostId) {
    if (!peer.open(hostId)) return false;
    peer.sayWhoIAm(QStringLiteral("127.0.0.1"), QStringLiteral("bench-controller"));
    return true;
  }
  void send(const BaseCommand& command) {
    Json payload = Json::object();
    payload["command"] = RemoteActions::prompterCommand;
    payload["data"] = toStd(command.toJsonText());
    peer.socket.sendTextMessage(RemoteMessage{QString::fromLatin1(RemoteActions::prompterCommand), payload}.toJson());
  }
  bool received(const char* type) const { return peer.received(QString::fromLatin1(type)); }
};

QString largeDocument(qint64 bytes) {
  auto doc = UniversalDocument::empty(Properties::defaults());
  std::string text;
  for (int i = 0; qint64(text.size()) < bytes; ++i)
    text += "Line " + std::to_string(i) + " of the long script that the presenter reads from the host's screen.\n";
  doc->addScript(dumpJson(Json::array({Json{{"insert", text}}})), QStringLiteral("Long"));
  doc->activeScriptIndex = 0;
  return QString::fromUtf8(doc->toText());
}

// The host's resident memory while a 5.7 MB document is prompted three times from a controller:
// its peak during each run and what it holds after each (as it stands, nothing handed back by the
// benchmark first).
static void BM_HostPromptsALargeDocumentThreeTimes(benchmark::State& bench) {
  bench::App app;
  RemoteHooks::install();
  RemoteManagerService* host = ServiceRegistry::instance().put(TestSupport::loopbackService());
  const auto [hostId, error] = QCoro::waitFor(host->activateServer(QStringLiteral("127.0.0.1")));
  if (error) return bench.SkipWithError("the host did not activate");
  ScriptedController controller;
  if (!controller.pair(hostId) || !waitUntil([&] { return host->hasAcceptedConnections(); }))
    return bench.SkipWithError("the controller did not pair");
  const QString document = largeDocument(qint64(5.7 * 1024 * 1024));
  const QString voice = VoiceScroll().toJsonText();
  constexpr int runs = 3;
  double before = 0, peak[runs] = {}, after[runs] = {};
  bool ran = true;
  for (auto _ : bench) {
    before = residentNowMb();
    for (int run = 0; run < runs && ran; ++run) {
      resetPeakResident();
      controller.peer.frames.clear();
      controller.send(ClientRequestSetupCommand(document, -1, enumName(FullScreenMode::no), voice));
      ran = waitUntil([&] { return controller.received("serverResponseDimension"); }, 120000);
      controller.send(ClientRequestChangeScriptCommand(0));
      ran = ran && waitUntil([&] { return controller.received("serverResponseChangeScript"); }, 300000);
      controller.peer.frames.clear();  // what the controller holds is not the host's
      controller.send(ClientEventCommand(ClientEvents::prompterReady));
      controller.send(*InputRegistry::defaultCloseCommand());
      ran = ran && waitUntil([&] { return app.navigator->currentRoute() != QLatin1String("/prompter"); }, 60000);
      TestSupport::pump(500);  // the closed prompter's deferred deletions
      peak[run] = peakResidentMb();
      after[run] = residentNowMb();
    }
  }
  if (!ran) bench.SkipWithError("a run did not complete");
  bench.counters["document_mb"] = double(document.size()) / (1024.0 * 1024.0);
  bench.counters["rss_mb_before"] = before;
  for (int run = 0; run < runs; ++run) {
    bench.counters["peak_mb_run" + std::to_string(run + 1)] = peak[run];
    bench.counters["rss_mb_after_run" + std::to_string(run + 1)] = after[run];
  }
  RemoteManagerService::setHooks({});
}
BENCHMARK(BM_HostPromptsALargeDocumentThreeTimes)->Iterations(1)->Unit(benchmark::kMillisecond);

KESTRIVANE_BENCHMARK_MAIN_WITH(QApplication);
