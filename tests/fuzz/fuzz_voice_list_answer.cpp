// The vendor's list of voice languages as its web service answers it, over HTTP on 127.0.0.1 (the
// list's own reading, many times faster, is fuzz_voice_languages): the first byte picks the answer's
// status, the rest is its body. Exactly one outcome comes back: an error for a failed status or an
// answer that does not read, else languages that pass the list's checks, the same as the body's
// list read directly.
#include <QCoreApplication>
#include <QElapsedTimer>
#include "core/async.h"
#include "fuzz_support.h"
#include "services/speech_recognizer_service.h"
#include "voice_language_checks.h"
#include "support/http_test_server.h"

namespace {
const int statuses[] = {200, 200, 401, 500};
}  // namespace

int fuzzOne(const uint8_t* data, size_t size) {
  static TestSupport::HttpTestServer* server = new TestSupport::HttpTestServer;
  static SpeechRecognizerService* service = [] {
    auto* s = new SpeechRecognizerService(nullptr);
    s->setApiConfig({server->apiUrl(), QStringLiteral("fuzz-key"), QStringLiteral("ApiKey")});
    return s;
  }();
  if (size == 0) return 0;
  TestSupport::HttpReply reply;
  reply.status = statuses[data[0] % std::size(statuses)];
  if (reply.status != 200) reply.reason = "Error";
  reply.body = FuzzSupport::bytes(data + 1, size - 1);
  server->enqueue(reply);

  int outcomes = 0;
  std::optional<QString> error;
  std::optional<QList<VoiceLanguage>> languages;
  spawn(service->fetchVoiceLanguages(
      Json::object(), [&](const QString& e) { ++outcomes, error = e; },
      [&](const QList<VoiceLanguage>& l) { ++outcomes, languages = l; }));
  QElapsedTimer waited;
  waited.start();
  while (outcomes == 0 && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  QCoreApplication::processEvents();
  FUZZ_CHECK(outcomes == 1);
  if (reply.status != 200) FUZZ_CHECK(error.has_value());
  if (!languages) return 0;

  FuzzSupport::checkVoiceLanguages(*service, *languages);
  // What came over the wire is what the list reads to directly.
  const std::optional<Json> body = FuzzSupport::json(data + 1, size - 1);
  FUZZ_CHECK(body && body->is_object());
  const auto result = body->find("result");
  const QList<VoiceLanguage> direct = service->getVoiceLanguages(result == body->end() ? Json() : *result);
  FUZZ_CHECK(direct.size() == languages->size());
  for (qsizetype i = 0; i < direct.size(); ++i) FUZZ_CHECK(direct.at(i).modelId == languages->at(i).modelId);
  return 0;
}

KESTRIVANE_FUZZ_MAIN()
