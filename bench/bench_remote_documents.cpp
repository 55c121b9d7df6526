// Documents that travel between the two devices, under peers that misuse them, with resident
// memory and disk before and after: a rogue host sending save-backs to the controller, a
// controller sending documents while the host's editor has unsaved changes, and one sending
// documents the host cannot open.
#include <QDir>
#include <QTemporaryDir>
#include "bench_main.h"
#include "bench_memory.h"
#include "core/fake_prompts.h"
#include "core/service_registry.h"
#include "core/utils/file_helper.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/models/properties.h"
#include "globals/models/universal_document.h"
#include "modules/editor/editor_controller.h"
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

static void BM_DocumentsTheHostCannotOpen(benchmark::State& bench) {
  HostEditor host;
  const QString cache = FileHelper::getCacheRemoteDirectory();
  const QByteArray broken(256 * 1024, 'x');
  constexpr int sends = 300;
  double rssBefore = 0, rssAfter = 0, kbBefore = 0, kbAfter = 0;
  for (auto _ : bench) {
    rssBefore = residentMb();
    kbBefore = folderKb(cache);
    for (int i = 0; i < sends; ++i)
      host.pair.controller->clientRemoteSendDocumentRequest(filePayload(QStringLiteral("/presenter/fill%1.kvnd").arg(i), broken));
    waitUntil([&] { return host.answers == sends; }, 120000);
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

KESTRIVANE_BENCHMARK_MAIN();
