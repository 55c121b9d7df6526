/*
 * Tests the HTTP client used for the service API against a local test server that replays queued
 * replies and records each request. JSON calls go through runCall, which waits on the coroutine
 * and turns the outcome into one string. Success comes out as "ok", the status and the body; any
 * failure comes out as "error" and the message, so one comparison covers both paths. Downloads go
 * through the ApiHelperDownload fixture, which collects error and progress strings and inspects
 * the target file and its directory. Each server holds its own queue, so every test enqueues
 * exactly the replies it expects to be requested.
 */
#include "core/utils/api_helper.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>
#include "core/utils/download_cancel.h"
#include "support/http_test_server.h"
#include "support/remote_pair.h"
#include "translations/app_translations.h"

using namespace std::chrono_literals;
using TestSupport::HttpReply;
using TestSupport::HttpTestServer;

namespace {

constexpr auto kKey = "test-key-0123456789";

// The third field names the header that carries the key; the first test checks it arrives as
// "apikey", because the server compares header names case-insensitively.
ApiHelper helperFor(const HttpTestServer& server) { return ApiHelper({server.apiUrl(), kKey, "ApiKey"}); }

// Runs one call to its end and tells which callback answered, with what.
QString runCall(const ApiHelper& helper, std::chrono::milliseconds timeout = ApiHelper::defaultTimeout,
                std::function<QString(const ApiResponse&)> onSuccess = nullptr) {
  // The default handler prints the status and re-serialises the body, so a reply of {"n":1} with
  // status 200 gives "ok 200 {"n":1}"; the body must already be compact JSON for the two to
  // compare equal.
  if (!onSuccess) onSuccess = [](const ApiResponse& r) { return QStringLiteral("ok %1 ").arg(r.statusCode) + dumpJson(r.body); };
  return QCoro::waitFor(helper.call<QString>(
      Json{{"appVersion", "1.0.0"}}, [](const QString& error) { return "error " + error; }, "Startup/Check", onSuccess,
      timeout));
}

// Builds a reply with status, reason phrase and body; the reason is what a download error quotes,
// as in "404 - Not Found".
HttpReply reply(int status, QByteArray body, QByteArray reason = "Status") {
  HttpReply r;
  r.status = status;
  r.reason = reason;
  r.body = body;
  return r;
}

TEST(ApiHelperCall, SendsAJsonPostWithTheKeyAndHandsTheAnswerToOnSuccess) {
  HttpTestServer server;
  ASSERT_TRUE(server.isListening());
  server.enqueue(reply(200, R"({"allowed":true,"n":16})"));
  EXPECT_EQ(runCall(helperFor(server)), R"(ok 200 {"allowed":true,"n":16})");
  ASSERT_EQ(server.requests().size(), 1);
  const auto& request = server.requests().first();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/api/v1/Startup/Check");
  EXPECT_EQ(request.headers.value("apikey"), kKey);
  EXPECT_EQ(request.headers.value("accept"), "application/json");
  EXPECT_EQ(request.headers.value("content-type"), "application/json; charset=utf-8");
  EXPECT_EQ(request.body, R"({"appVersion":"1.0.0"})");
}

// One row of the status table: the reply to serve, and either the onError message or, when empty,
// the success text built from status and body.
struct StatusCase {
  const char* name;
  int status;
  const char* body;
  QString expected;  // what onError receives; empty for onSuccess
};

class ApiHelperStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(ApiHelperStatus, AnswersTheRuleOfItsStatus) {
  const StatusCase& c = GetParam();
  HttpTestServer server;
  HttpReply r = reply(c.status, c.body);
  // The redirect points back into the same server, so following it would show up as a second
  // recorded request.
  if (c.status == 302) r.headers.append({"Location", server.apiUrl().toUtf8() + "Elsewhere"});
  server.enqueue(r);
  // For an empty expectation the text is rebuilt from the row, e.g. status 201 with {"id":7} gives
  // "ok 201 {"id":7}".
  EXPECT_EQ(runCall(helperFor(server)), c.expected.isEmpty() ? QString("ok %1 %2").arg(c.status).arg(c.body)
                                                              : "error " + c.expected);
  EXPECT_EQ(server.requests().size(), 1);  // never retried, never redirected with the key
}

// The generic message prefix, reused by rows whose message adds the status or the server's
// errorMessage.
const QString error = tr_("apiMessageError");
INSTANTIATE_TEST_SUITE_P(
    Rules, ApiHelperStatus,
    ::testing::Values(
        StatusCase{"NotFoundIgnoresMessage", 404, R"({"errorMessage":"gone"})", tr_("apiMessageServerUnreachable")},
        StatusCase{"UnauthorizedAlone", 401, "{}", tr_("apiMessageUnauthorized")},
        StatusCase{"UnauthorizedWithMessage", 401, R"({"errorMessage":"Bad key"})", tr_("apiMessageUnauthorized") + ": Bad key"},
        StatusCase{"UnauthorizedMalformed", 401, "<html>", tr_("apiMessageUnauthorized")},
        StatusCase{"ServiceUnavailableWhateverBody", 503, R"({"errorMessage":"x"})", tr_("apiMessageServerError")},
        StatusCase{"ServerErrorMalformed", 500, "not json", tr_("apiMessageServerError")},
        StatusCase{"OtherStatusWithMessage", 418, R"({"errorMessage":"teapot"})", error + " 418: teapot"},
        StatusCase{"OtherStatusAlone", 400, "", error + " 400"},
        StatusCase{"RedirectIsNotFollowed", 302, "", error + " 302"},
        StatusCase{"SuccessWithMessage", 200, R"({"errorMessage":"Too old"})", error + ": Too old"},
        StatusCase{"SuccessMalformed", 200, R"({"allowed":)", tr_("apiMessageServerError")},
        StatusCase{"SuccessNotAnObject", 200, "[1,2]", tr_("apiMessageServerError")},
        StatusCase{"SuccessNullMessage", 200, R"({"errorMessage":null})", {}},
        StatusCase{"Created", 201, R"({"id":7})", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// An exception thrown by onSuccess is caught and its what() text goes to onError, so the caller
// sees "error no field" rather than a crash.
TEST(ApiHelperCall, AFailureInsideOnSuccessReachesOnError) {
  HttpTestServer server;
  server.enqueue(reply(200, "{}"));
  const QString answer = runCall(helperFor(server), ApiHelper::defaultTimeout,
                                 [](const ApiResponse&) -> QString { throw std::runtime_error("no field"); });
  EXPECT_EQ(answer, "error no field");
}

// A reply marked silent accepts the request but never answers; with a 200 ms limit the call ends
// with the connection error instead of hanging.
TEST(ApiHelperCall, NoAnswerWithinTheTimeOutIsAConnectionError) {
  HttpTestServer server;
  HttpReply silent;
  silent.silent = true;
  server.enqueue(silent);
  EXPECT_EQ(runCall(helperFor(server), 200ms), "error " + tr_("apiMessageConnectionError"));
}

TEST(ApiHelperCall, NoServerOrNoServiceIsAConnectionError) {
  quint16 closedPort;
  {
    HttpTestServer server;
    closedPort = server.port();
  }
  const QString expected = "error " + tr_("apiMessageConnectionError");
  EXPECT_EQ(runCall(ApiHelper({QString("http://127.0.0.1:%1/api/v1/").arg(closedPort), kKey})), expected);
  EXPECT_EQ(runCall(ApiHelper(ApiHelper::Config{})), expected);  // a build without a service address
}

TEST(ApiHelperCall, TheKeyOnlyGoesOverHttpsOrToThisMachine) {
  const std::pair<const char*, bool> cases[] = {
      {"https://api.example.com/api/v1/", true}, {"http://127.0.0.1:8000/api/v1/", true},
      {"http://127.8.9.10/api/v1/", true},       {"http://localhost:8000/api/v1/", true},
      {"http://[::1]:8000/api/v1/", true},       {"http://api.example.com/api/v1/", false},
      {"http://10.0.2.2:8000/api/v1/", false},   {"http://127.0.0.1.example.com/", false},
      {"ftp://127.0.0.1/", false},               {"/api/v1/", false},
  };
  for (const auto& [url, allowed] : cases) EXPECT_EQ(ApiHelper::mayCarryKey(QUrl(url)), allowed) << url;
}

class ApiHelperDownload : public ::testing::Test {
 protected:
  // Each test gets a fresh temporary directory; the target is model.zip inside it, so filesInDir
  // can see any extra file a download leaves behind.
  void SetUp() override {
    ASSERT_TRUE(_dir.isValid());
    _path = _dir.filePath("model.zip");
  }
  // Waits for the download and returns its success flag; errors and progress strings are collected
  // in the fixture's lists.
  bool run(const ApiHelper& helper) {
    return QCoro::waitFor(helper.download(
        Json{{"modelId", "en-us"}}, [this](const QString& e) { _errors << e; }, [this](const QString& p) { _progress << p; },
        _path));
  }
  QByteArray fileContent() const {
    QFile file(_path);
    // A missing file reads as "<missing>", which can never match a payload, so a deleted file
    // fails comparisons visibly.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }
  // Puts a known older file in place so a failed download can be shown to leave it untouched.
  void putOldFile() {
    QFile file(_path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("old model");
  }
  // Hidden files are listed too, so a leftover temporary file would also be noticed.
  QStringList filesInDir() const { return QDir(_dir.path()).entryList(QDir::Files | QDir::Hidden); }

  // Builds 4000 bytes cycling through a to z, large enough to split into chunks and easy to
  // compare.
  static QByteArray payload() {
    QByteArray bytes;
    for (int i = 0; i < 4000; ++i) bytes.append(char('a' + i % 26));
    return bytes;
  }

  QTemporaryDir _dir;
  QString _path;
  QStringList _errors, _progress;
  HttpTestServer _server;
};

TEST_F(ApiHelperDownload, WritesTheFileAndReportsWholePercentages) {
  HttpReply r = reply(200, payload(), "OK");
  r.chunks = 3;  // pieces of 1334 bytes: 33.35 % and 66.7 %, rounded to whole numbers
  r.chunkDelayMs = 150;  // Qt reports progress at most every 100 ms
  _server.enqueue(r);
  putOldFile();
  EXPECT_TRUE(run(helperFor(_server)));
  EXPECT_TRUE(_errors.isEmpty()) << _errors.join("; ").toStdString();
  EXPECT_EQ(fileContent(), payload());
  // Progress values must be whole numbers that never go down and never exceed 100, and the last
  // one must be exactly 100.
  ASSERT_FALSE(_progress.isEmpty());
  EXPECT_EQ(_progress.last(), "100");
  int previous = -1;
  for (const QString& p : _progress) {
    bool isNumber = false;
    const int value = p.toInt(&isNumber);
    EXPECT_TRUE(isNumber && value >= previous && value <= 100) << p.toStdString();
    previous = value;
  }
  // Qt may merge pieces that arrive close together, so not every value need appear.
  for (const QString& p : _progress) EXPECT_TRUE(QStringList({"0", "33", "67", "100"}).contains(p)) << p.toStdString();
  EXPECT_GE(_progress.size(), 2) << _progress.join(",").toStdString();

  // The download is also a JSON POST carrying the key, but its content type has no charset, unlike
  // a call.
  const auto& request = _server.requests().first();
  EXPECT_EQ(request.path, "/api/v1/SpeechRecognizer/GetModel");
  EXPECT_EQ(request.headers.value("content-type"), "application/json");
  EXPECT_EQ(request.headers.value("apikey"), kKey);
  EXPECT_EQ(request.body, R"({"modelId":"en-us"})");
}

// Without a Content-Length the total is unknown, so no percentage can be computed; the file is
// still written in full.
TEST_F(ApiHelperDownload, AnAnswerOfUnknownLengthReportsNoProgressAndSucceeds) {
  HttpReply r = reply(200, payload(), "OK");
  r.withLength = false;
  _server.enqueue(r);
  EXPECT_TRUE(run(helperFor(_server)));
  EXPECT_TRUE(_progress.isEmpty()) << _progress.join(",").toStdString();
  EXPECT_EQ(fileContent(), payload());
}

TEST_F(ApiHelperDownload, AStatusOtherThan200FailsAndKeepsTheOldFile) {
  _server.enqueue(reply(404, "missing", "Not Found"));
  putOldFile();
  EXPECT_FALSE(run(helperFor(_server)));
  // The message is built from the status and the reason phrase; the old file survives because
  // nothing replaces it unless the status is 200.
  EXPECT_EQ(_errors, QStringList{"Exception: 404 - Not Found"});
  EXPECT_EQ(fileContent(), "old model");
}

// The server closes the connection after 1000 of the 4000 bytes. The first run starts with no file
// and must leave the directory empty.
TEST_F(ApiHelperDownload, ACutOffTransferLeavesNoHalfFile) {
  HttpReply r = reply(200, payload(), "OK");
  r.closeAfter = 1000;
  _server.enqueue(r);
  EXPECT_FALSE(run(helperFor(_server)));
  EXPECT_EQ(_errors.size(), 1);
  EXPECT_TRUE(filesInDir().isEmpty()) << filesInDir().join(",").toStdString();

  // The second run starts from an old file; afterwards the directory holds only model.zip, still
  // with its old content.
  _server.enqueue(r);
  putOldFile();
  EXPECT_FALSE(run(helperFor(_server)));
  EXPECT_EQ(fileContent(), "old model");
  EXPECT_EQ(filesInDir(), QStringList{"model.zip"});
}

// The connection and the silences of the transfer are timed, never the transfer itself.
TEST_F(ApiHelperDownload, ConnectingAndSilencesAreTimed) {
  // Connect time-out 150 ms, idle time-out 300 ms; each of the three phases below tests one side
  // of these limits.
  ApiHelper helper = helperFor(_server);
  helper.setConnectTimeout(150ms);
  helper.setIdleTimeout(300ms);
  HttpReply silent;
  silent.silent = true;
  _server.enqueue(silent);
  EXPECT_FALSE(run(helper));
  EXPECT_EQ(_errors, QStringList{tr_("apiMessageConnectionError")});
  EXPECT_TRUE(filesInDir().isEmpty());

  _errors.clear();
  HttpReply slow = reply(200, payload(), "OK");
  slow.chunks = 4;
  // Each gap of 100 ms stays under the 300 ms idle limit, so the transfer must succeed even though
  // it lasts past 150 ms.
  slow.chunkDelayMs = 100;  // 400 ms of transfer, well past the connect time-out
  _server.enqueue(slow);
  EXPECT_TRUE(run(helper));
  EXPECT_TRUE(_errors.isEmpty()) << _errors.join("; ").toStdString();
  EXPECT_EQ(fileContent(), payload());

  // Headers and a first piece, then nothing: the transfer ends with the connection error.
  _errors.clear();
  // The previous phase left a complete file, which is removed so an empty directory proves the
  // stalled transfer wrote nothing.
  QFile::remove(_path);
  HttpReply stalled = reply(200, payload(), "OK");
  // After the headers and 100 bytes the server stops sending, so only the idle time-out can end
  // the transfer.
  stalled.stallAfter = 100;
  _server.enqueue(stalled);
  EXPECT_FALSE(run(helper));
  EXPECT_EQ(_errors, QStringList{tr_("apiMessageConnectionError")});
  EXPECT_TRUE(filesInDir().isEmpty());
}

TEST_F(ApiHelperDownload, ACancelEndsAStalledTransferAtOnceWithoutErrorOrFile) {
  ApiHelper helper = helperFor(_server);
  HttpReply stalled = reply(200, payload(), "OK");
  stalled.stallAfter = 100;
  _server.enqueue(stalled);
  DownloadCancel cancel;
  auto task = helper.download(Json::object(), [this](const QString& e) { _errors << e; }, nullptr, _path, &cancel);
  // Cancelling only after the server has logged the request makes sure the transfer is under way
  // when it is stopped.
  ASSERT_TRUE(TestSupport::waitUntil([this] { return !_server.requests().isEmpty(); }));
  cancel.cancel();
  // Two seconds is far below what the idle time-out would take, so a ready task shows the cancel
  // acted at once.
  ASSERT_TRUE(TestSupport::waitUntil([&task] { return task.isReady(); }, 2000)) << "well before any time limit";
  // A cancelled download reports failure but calls onError with nothing and leaves no file.
  EXPECT_FALSE(QCoro::waitFor(task));
  EXPECT_TRUE(_errors.isEmpty()) << _errors.join("; ").toStdString();
  EXPECT_TRUE(filesInDir().isEmpty());
}

// The archive is written on the worker the caller names, never on the event loop.
TEST_F(ApiHelperDownload, TheFileIsWrittenOnTheGivenWorker) {
  // A pool of one thread kept busy by a job blocked on an empty semaphore; any file work handed to
  // it must wait until release.
  QThreadPool worker;
  worker.setMaxThreadCount(1);
  QSemaphore busy;
  worker.start([&busy] { busy.acquire(); });
  ApiHelper helper = helperFor(_server);
  helper.setFileWorker(&worker);
  _server.enqueue(reply(200, payload(), "OK"));
  auto task = helper.download(Json::object(), [this](const QString& e) { _errors << e; },
                              [this](const QString& p) { _progress << p; }, _path);
  // Progress at 100 means the network part has finished, so the only thing still holding the task
  // back is the worker.
  ASSERT_TRUE(TestSupport::waitUntil([this] { return _progress.contains("100"); }));
  // For 300 ms the task stays pending and no file exists, which shows the file is written by the
  // worker rather than on the event loop.
  EXPECT_FALSE(TestSupport::waitUntil([&task] { return task.isReady(); }, 300)) << "written while the worker is busy";
  EXPECT_FALSE(QFile::exists(_path));
  busy.release();
  ASSERT_TRUE(TestSupport::waitUntil([&task] { return task.isReady(); }));
  EXPECT_TRUE(QCoro::waitFor(task));
  EXPECT_EQ(fileContent(), payload());
}

TEST_F(ApiHelperDownload, TheKeyIsNotSentToAnInsecureAddress) {
  // No server is needed: the address is refused before any connection, and this is reported as a
  // connection error.
  EXPECT_FALSE(run(ApiHelper({"http://api.example.com/api/v1/", kKey})));
  EXPECT_EQ(_errors, QStringList{tr_("apiMessageConnectionError")});
}

}  // namespace
