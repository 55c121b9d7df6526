#pragma once
// A paired host and controller on 127.0.0.1 with the host answering every forwarded input with
// its tick values, as the host prompter does, and a load of peers that do not behave: random
// text and bytes, binary and oversized frames, broken and mistyped JSON, unknown actions, valid
// actions from links that are not the paired controller, out-of-range values, bytes below the
// WebSocket layer and a flood of connections.
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QUrl>
#include <QtEndian>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>
#include "core/utils/logical_keys.h"
#include "globals/models/app_settings.h"
#include "modules/prompter/host_prompter_interface.h"
#include "modules/prompter/input_registry.h"
#include "support/remote_pair.h"

namespace TestSupport {

// The host side runs each forwarded input through its input registry and streams the new tick
// values back; the controller counts them.
struct DrivenPair {
  RemotePair pair;
  InputRegistry registry;
  RemoteTickValues state{true, 0, true, 0.0};
  qint64 commandsAtHost = 0;
  qint64 ticksAtController = 0;

  // The host logs through hostLogger, as the application's service does through its own.
  explicit DrivenPair(const RemoteTimings& timings = quickRemoteTimings(), AppLogger* hostLogger = nullptr) {
    pair.host = loopbackService(timings, hostLogger);
    registry.registerGlobal(1, AppSettings::defaultActionAssignments());
    registry.registerForScript({}, AppSettings::defaultActionAssignments());
    pair.host->serverPrompterCommandListener = [this](const QString& data) {
      ++commandsAtHost;
      const CommandPtr command = decodeRemoteInputCommand(parseJson(data));
      if (const InputRegistry::Entry* entry = registry.find(*command); entry && entry->action == PrompterActions::togglePause)
        state.isPaused = !state.isPaused;
      state.pos += 1.5;
      pair.host->serverSendTickValues(state.isPaused, state.speedIndex, state.isMoveDownward, state.pos);
    };
    pair.controller->clientAddPrompterCommandListener({}, [this](const RemoteTickValues&) { ++ticksAtController; });
  }

  static QString spaceKey() { return KeyboardInputCommand(LogicalKeyIds::space).toJsonText(); }

  // One key sent and its arrival at the host awaited; the nanoseconds it took, or -1.
  qint64 toHost(int timeoutMs = 5000) { return _keyUntilMore(commandsAtHost, timeoutMs); }

  // One key sent and its tick values awaited; the nanoseconds it took, or -1 when no answer came.
  qint64 roundTrip(int timeoutMs = 5000) { return _keyUntilMore(ticksAtController, timeoutMs); }

 private:
  qint64 _keyUntilMore(const qint64& counter, int timeoutMs) {
    const qint64 before = counter;
    QElapsedTimer timer;
    timer.start();
    pair.controller->clientSendCommand(spaceKey());
    while (counter == before && timer.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents);
    return counter == before ? -1 : timer.nsecsElapsed();
  }
};

// The handshake a WebSocket client opens with, for peers that then write bytes of their own.
inline QByteArray upgradeRequest(const QString& hostId) {
  const QUrl url(QStringLiteral("ws://") + hostId);
  return "GET " + url.path().toUtf8() + " HTTP/1.1\r\nHost: " + url.host().toUtf8() + ':' + QByteArray::number(url.port()) +
         "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
         "Sec-WebSocket-Version: 13\r\n\r\n";
}

// One WebSocket frame as a client writes it; a declared length other than the payload's lies.
inline QByteArray clientFrame(quint8 opcode, const QByteArray& payload, bool fin = true, bool masked = true,
                              std::optional<quint64> declaredLength = std::nullopt) {
  QByteArray frame;
  frame.append(char((fin ? 0x80 : 0x00) | (opcode & 0x0f)));
  const quint64 length = declaredLength.value_or(quint64(payload.size()));
  const char mask = masked ? char(0x80) : char(0);
  if (length < 126) {
    frame.append(char(mask | char(length)));
  } else if (length <= 0xffff) {
    frame.append(char(mask | 126));
    quint16 be = qToBigEndian(quint16(length));
    frame.append(reinterpret_cast<const char*>(&be), 2);
  } else {
    frame.append(char(mask | 127));
    quint64 be = qToBigEndian(length);
    frame.append(reinterpret_cast<const char*>(&be), 8);
  }
  const char key[4] = {0x12, 0x34, 0x56, 0x78};
  if (masked) frame.append(key, 4);
  for (qsizetype i = 0; i < payload.size(); ++i) frame.append(masked ? char(payload[i] ^ key[i % 4]) : payload[i]);
  return frame;
}

// The hostile text frames, a fixed sequence for a seed: every kind in turn.
class HostileFrames {
 public:
  explicit HostileFrames(quint32 seed) : _random(seed) {}

  QString next() {
    switch (_turn++ % 8) {
      case 0: return _randomText();
      case 1: return _truncated();
      case 2: return _pick(wrongTypes());
      case 3: return _pick(unknownActions());
      case 4: return _pick(validActions());
      case 5: return _pick(outOfRange());
      case 6: return _pick(clientInfos());
      default: return _pick(deepOrWide());
    }
  }
  QByteArray randomBytes(int size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& b : bytes) b = char(_random.bounded(256));
    return bytes;
  }

  static QString envelope(const char* action, const QString& payload) {
    return QStringLiteral(R"({"action":"%1","payload":%2})").arg(QLatin1String(action), payload);
  }
  static QString command(const QString& data) {
    return envelope(RemoteActions::prompterCommand, QStringLiteral(R"({"data":%1})").arg(dumpJson(Json(toStd(data)))));
  }
  // What only the paired controller may have acted on.
  static QStringList validActions() {
    const QString setup = QStringLiteral(
        R"({"type":"clientRequestSetup","universalDocument":"{\"scripts\":[]}","editorCursorOffset":0,"fullScreenMode":"off","voiceScroll":false})");
    return {command(DrivenPair::spaceKey()),
            command(setup),
            command(QStringLiteral(R"({"type":"clientRequestChangeScript","scriptIndex":0})")),
            command(QStringLiteral(R"({"type":"clientEvent","clientEvent":"prompterReady"})")),
            envelope(RemoteActions::documentRequest, QStringLiteral("{}")),
            envelope(RemoteActions::remoteSendDocumentRequest,
                     QStringLiteral(R"({"path":"/tmp/talk.kvnd","name":"talk.kvnd","bytes":"aGVsbG8="})")),
            envelope(RemoteActions::serverSaveRemoteDocumentRequest,
                     QStringLiteral(R"({"path":"talk.kvnd","name":"talk.kvnd","bytes":"aGVsbG8="})")),
            envelope(RemoteActions::documentResponse, QStringLiteral(R"({"jsonDocument":"{}","editorCursorOffset":0})")),
            envelope(RemoteActions::clientShouldDisconnect, QStringLiteral(R"({"reason":"leave"})")),
            QString::fromLatin1(RemoteFrames::closeRequestDispose),
            QString::fromLatin1(RemoteFrames::closeRequestServerNotActive),
            RemoteFrames::encodeTickValues({false, 3, true, 10.5})};
  }
  static QStringList wrongTypes() {
    return {QStringLiteral(R"({"action":5,"payload":{}})"), QStringLiteral(R"({"action":null,"payload":{}})"),
            QStringLiteral(R"({"action":"Action_PrompterCommand","payload":[]})"),
            QStringLiteral(R"({"action":"Action_PrompterCommand","payload":"data"})"),
            QStringLiteral(R"({"action":"Action_PrompterCommand","payload":{"data":5}})"),
            QStringLiteral(R"({"action":"Action_PrompterCommand","payload":{"data":{"type":"keyboardInput"}}})"),
            command(QStringLiteral(R"({"type":7})")), command(QStringLiteral(R"({"type":"keyboardInput","logicalKeyId":"space"})")),
            QStringLiteral(R"({"action":["Action_DocumentRequest"],"payload":{}})"), QStringLiteral("[]"), QStringLiteral("null"),
            QStringLiteral("\"Action_DocumentRequest\""), QStringLiteral("12345")};
  }
  static QStringList unknownActions() {
    return {envelope("Action_Unknown", QStringLiteral("{}")), envelope("", QStringLiteral("{}")),
            envelope("action_prompterCommand", QStringLiteral(R"({"data":"{}"})")), command(QStringLiteral(R"({"type":"format"})")),
            command(QStringLiteral(R"({"type":"clientEvent","clientEvent":"explode"})")),
            command(QStringLiteral(R"({"type":"panelInput","prompterAction":"deleteEverything"})"))};
  }
  static QStringList outOfRange() {
    return {command(QStringLiteral(R"({"type":"clientRequestChangeScript","scriptIndex":-1})")),
            command(QStringLiteral(R"({"type":"clientRequestChangeScript","scriptIndex":9223372036854775807})")),
            command(QStringLiteral(R"({"type":"clientRequestChangeScript","scriptIndex":1e308})")),
            command(QStringLiteral(R"({"type":"keyboardInput","logicalKeyId":18446744073709551615})")),
            command(QStringLiteral(
                R"({"type":"clientRequestSetup","universalDocument":"{}","editorCursorOffset":-9,"fullScreenMode":"off","voiceScroll":false})")),
            QStringLiteral(R"([SYNC-TICK-VALUES]|{"isPaused":false,"speedIndex":99,"isMoveDownward":true,"pos":1e400})"),
            envelope(RemoteActions::documentResponse, QStringLiteral(R"({"jsonDocument":null,"editorCursorOffset":-99})"))};
  }
  // A link's own account of itself, of every wrong form and of another instance.
  static QStringList clientInfos() {
    const char* a = RemoteActions::clientInfoResponse;
    return {envelope(a, QStringLiteral(R"({"clientId":5,"instanceId":"x"})")), envelope(a, QStringLiteral(R"({"clientId":"127.0.0.1"})")),
            envelope(a, QStringLiteral(R"({"clientId":"127.0.0.1","instanceId":""})")),
            envelope(a, QStringLiteral(R"({"clientId":"127.0.0.1","instanceId":"%1"})").arg(QString(80, QLatin1Char('i')))),
            envelope(a, QStringLiteral(R"({"clientId":"127.0.0.1","instanceId":[1],"profileMode":"main"})")),
            envelope(a, QStringLiteral(R"({"clientId":"127.0.0.1","instanceId":"x","profileMode":{}})"))};
  }
  // Nesting and widths past the reader's limits, and a valid-looking account carrying them.
  static QStringList deepOrWide() {
    const QString deep = QString(5000, QLatin1Char('[')) + QString(5000, QLatin1Char(']'));
    QString wide = QStringLiteral("{");
    for (int i = 0; i < 20000; ++i) wide += QStringLiteral("\"k%1\":0,").arg(i);
    wide += QStringLiteral("\"end\":0}");
    return {deep, envelope(RemoteActions::prompterCommand, wide), command(deep),
            envelope(RemoteActions::clientInfoResponse, QStringLiteral(R"({"clientId":"127.0.0.1","instanceId":"x","deep":%1})").arg(deep))};
  }

 private:
  QString _pick(const QStringList& list) { return list[int(_random.bounded(quint32(list.size())))]; }
  QString _randomText() {
    QString text;
    const int size = int(_random.bounded(1, 400));
    for (int i = 0; i < size; ++i) {
      const char32_t c = _random.bounded(8) == 0 ? char32_t(_random.bounded(0x80, 0xD7FF)) : char32_t(_random.bounded(0x20, 0x7F));
      text += QChar(char16_t(c));
    }
    return text;
  }
  QString _truncated() {
    const QStringList whole = validActions() + clientInfos();
    const QString frame = _pick(whole);
    return frame.left(int(_random.bounded(quint32(frame.size() - 1))));
  }

  QRandomGenerator _random;
  quint64 _turn = 0;
};

// A bare TCP link to the host, for bytes below the WebSocket layer.
struct RawTcpPeer {
  QTcpSocket socket;
  bool disconnected = false;
  explicit RawTcpPeer(quint16 port) {
    QObject::connect(&socket, &QTcpSocket::disconnected, &socket, [this] { disconnected = true; });
    socket.connectToHost(QHostAddress::LocalHost, port);
  }
};

// A handshake that never ends: a request line, then one header that goes on for `padding` bytes.
inline QByteArray unfinishedHandshake(const QString& hostId, int padding) {
  const QUrl url(QStringLiteral("ws://") + hostId);
  return "GET " + url.path().toUtf8() + " HTTP/1.1\r\nHost: " + url.host().toUtf8() + ':' + QByteArray::number(url.port()) +
         "\r\nX-Padding: " + QByteArray(padding, 'a');
}

// Links that open a handshake with `bytes` of it and never finish it.
struct HalfOpenFlood {
  struct Peer {
    QTcpSocket socket;
    bool connected = false, disconnected = false;
  };
  std::vector<std::unique_ptr<Peer>> peers;

  HalfOpenFlood(const QString& hostId, int links, int bytes) {
    const quint16 port = quint16(QUrl(QStringLiteral("ws://") + hostId).port());
    const QByteArray handshake = unfinishedHandshake(hostId, bytes);
    for (int i = 0; i < links; ++i) {
      auto peer = std::make_unique<Peer>();
      Peer* p = peer.get();
      QObject::connect(&p->socket, &QTcpSocket::connected, &p->socket, [p, handshake] {
        p->connected = true;
        p->socket.write(handshake);
      });
      QObject::connect(&p->socket, &QTcpSocket::disconnected, &p->socket, [p] { p->disconnected = true; });
      p->socket.connectToHost(QHostAddress::LocalHost, port);
      peers.push_back(std::move(peer));
    }
  }
  // Links the host still holds open.
  int open() const {
    return int(std::count_if(peers.begin(), peers.end(), [](const auto& p) { return p->connected && !p->disconnected; }));
  }
  // Every link has been closed, or has been taken and has written what it had.
  bool settled() const {
    return std::all_of(peers.begin(), peers.end(),
                       [](const auto& p) { return p->disconnected || (p->connected && p->socket.bytesToWrite() == 0); });
  }
};

// A link to the host spoken byte by byte, as a peer that knows the protocol but not manners would
// speak it: it upgrades, says who it is when asked (unless it has no `instanceId`), reads the host's
// frames, answers the host's pings or not, and pings as fast as it can on request, reading nothing
// more from then on.
struct FramePeer {
  QTcpSocket socket;
  bool disconnected = false;
  QStringList texts;       // the host's text messages
  int pingsFromHost = 0;
  bool answersPings = false;
  qint64 pingBytesSent = 0;  // that left this side, once the flood began

  explicit FramePeer(const QString& hostId, std::optional<QString> instanceId = std::nullopt) : _instanceId(std::move(instanceId)) {
    QObject::connect(&socket, &QTcpSocket::disconnected, &socket, [this] { disconnected = true; });
    QObject::connect(&socket, &QTcpSocket::connected, &socket, [this, hostId] { socket.write(upgradeRequest(hostId)); });
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [this] { _read(); });
    socket.connectToHost(QHostAddress::LocalHost, quint16(QUrl(QStringLiteral("ws://") + hostId).port()));
  }
  bool received(const char* part) const {
    return std::any_of(texts.begin(), texts.end(), [part](const QString& t) { return t.contains(QLatin1String(part)); });
  }
  void sendText(const QString& text) { socket.write(clientFrame(0x1, text.toUtf8())); }
  void ping() { socket.write(clientFrame(0x9, {})); }
  // A pong that answers nothing the host asked.
  void pongUnasked() { socket.write(clientFrame(0xA, QByteArrayLiteral("unasked"))); }
  // Pings, each carrying `payload` bytes, written as fast as the host takes them until `bytes` have
  // gone or the link has closed; from now on nothing the host sends is read, so its answers wait.
  void flood(qint64 bytes, int payload = 0) {
    _stopped = true;
    socket.setReadBufferSize(1);
    QByteArray chunk;
    const QByteArray one = clientFrame(0x9, QByteArray(payload, 'p'));
    while (chunk.size() < 64 * 1024) chunk += one;
    auto topUp = [this, chunk, bytes] {
      while (!disconnected && socket.bytesToWrite() < 256 * 1024 && pingBytesSent + socket.bytesToWrite() < bytes)
        socket.write(chunk);
    };
    const qint64 before = socket.bytesToWrite();  // what it said of itself, still on its way
    QObject::connect(&socket, &QTcpSocket::bytesWritten, &socket, [this, topUp, skip = before](qint64 written) mutable {
      const qint64 own = std::min(skip, written);
      skip -= own;
      pingBytesSent += written - own;
      topUp();
    });
    topUp();
  }

 private:
  void _read() {
    if (_stopped) return;
    _buffer += socket.readAll();
    if (!_upgraded) {
      const qsizetype end = _buffer.indexOf("\r\n\r\n");
      if (end < 0) return;
      _upgraded = _buffer.startsWith("HTTP/1.1 101");
      _buffer.remove(0, end + 4);
      if (!_upgraded) return;
    }
    // The host's frames are not masked.
    while (_buffer.size() >= 2) {
      const int opcode = _buffer[0] & 0x0f;
      const bool last = (_buffer[0] & 0x80) != 0;
      quint64 length = quint8(_buffer[1]) & 0x7f;
      qsizetype at = 2;
      if (length == 126 || length == 127) {
        const int bytes = length == 126 ? 2 : 8;
        if (_buffer.size() < at + bytes) return;
        length = 0;
        for (int i = 0; i < bytes; ++i) length = (length << 8) | quint8(_buffer[at + i]);
        at += bytes;
      }
      if (quint64(_buffer.size() - at) < length) return;
      const QByteArray payload = _buffer.mid(at, qsizetype(length));
      _buffer.remove(0, at + qsizetype(length));
      if (opcode == 0x9) {
        ++pingsFromHost;
        if (answersPings) socket.write(clientFrame(0xA, payload));
      } else if (opcode == 0x1 || opcode == 0x0) {
        _message += payload;
        if (!last) continue;
        texts.append(QString::fromUtf8(_message));
        _message.clear();
        if (_instanceId && !_said && texts.last().contains(QLatin1String(RemoteActions::clientInfoRequest))) {
          _said = true;
          Json info = Json::object();
          info["clientId"] = "127.0.0.1";
          info["instanceId"] = toStd(*_instanceId);
          info["profileMode"] = "main";
          sendText(RemoteMessage{QString::fromLatin1(RemoteActions::clientInfoResponse), info}.toJson());
        }
      }
    }
  }
  std::optional<QString> _instanceId;
  QByteArray _buffer, _message;
  bool _upgraded = false, _said = false, _stopped = false;
};

// A paired controller that stops reading: once the host has asked who it is, it says so, asks for
// the host's document `requests` times and takes nothing more from its socket, so that what the
// host sends it waits.
struct StalledReader {
  QTcpSocket socket;
  bool disconnected = false;

  StalledReader(const QString& hostId, int requests, const QString& instanceId = QStringLiteral("stalled-reader")) {
    QObject::connect(&socket, &QTcpSocket::disconnected, &socket, [this] { disconnected = true; });
    Json info = Json::object();
    info["clientId"] = "127.0.0.1";
    info["instanceId"] = toStd(instanceId);
    info["profileMode"] = "main";
    QByteArray frames = clientFrame(0x1, RemoteMessage{QString::fromLatin1(RemoteActions::clientInfoResponse), info}.toJson().toUtf8());
    const QByteArray request = RemoteMessage{QString::fromLatin1(RemoteActions::documentRequest), Json::object()}.toJson().toUtf8();
    for (int i = 0; i < requests; ++i) frames += clientFrame(0x1, request);
    QObject::connect(&socket, &QTcpSocket::connected, &socket, [this, hostId] { socket.write(upgradeRequest(hostId)); });
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [this, frames] {
      if (_stalled) return;
      _read += socket.readAll();
      if (!_read.contains(RemoteActions::clientInfoRequest)) return;
      _stalled = true;
      socket.setReadBufferSize(1);
      socket.write(frames);
    });
    socket.connectToHost(QHostAddress::LocalHost, quint16(QUrl(QStringLiteral("ws://") + hostId).port()));
  }

 private:
  QByteArray _read;
  bool _stalled = false;
};

// Everything the hostile load sent, and what became of it.
struct HostileTally {
  int textFrames = 0, binaryFrames = 0, rawWrites = 0, largeMessages = 0, connections = 0;
  int closedWith1009 = 0;
  int total() const { return textFrames + binaryFrames + rawWrites + largeMessages + connections; }
};

// Sends `frames` hostile frames at the host of `hostId` in batches, calling between() after each.
// The code-less connection flood comes last: once the address has failed often enough, the host
// refuses it for a while, and nothing after that would reach the frame readers.
class HostileLoad {
 public:
  HostileLoad(QString hostId, quint32 seed = 18) : _hostId(std::move(hostId)), _frames(seed) {}

  HostileTally run(int frames, const std::function<void()>& between, int batch = 20) {
    HostileTally tally;
    const quint16 port = quint16(QUrl(QStringLiteral("ws://") + _hostId).port());
    const QString authority = _hostId.section(QLatin1Char('/'), 0, 0);
    // Oversized: one text and one binary message past the host's limit, each on its own link.
    for (bool binary : {false, true}) {
      RawPeer big;
      if (!big.open(_hostId)) continue;
      if (binary) big.socket.sendBinaryMessage(QByteArray(20 * 1024 * 1024, 'b'));
      else big.socket.sendTextMessage(QString(20 * 1024 * 1024, QLatin1Char('t')));
      ++tally.largeMessages;
      for (int wait = 0; wait < 100 && !waitUntil([&] { return big.closed; }, 100); ++wait) between();
      if (big.closeCode == 1009) ++tally.closedWith1009;
    }
    // Just within the limit: a text the parser reads to its end before it fails, quoting it whole.
    {
      RawPeer near;
      if (near.open(_hostId)) {
        near.socket.sendTextMessage(QStringLiteral("[\"") + QString(15 * 1024 * 1024, QLatin1Char('q')));
        ++tally.largeMessages;
        for (int wait = 0; wait < 20 && near.socket.bytesToWrite() > 0; ++wait) between();
        between();
      }
    }
    // Under the WebSocket layer: garbage before or after a handshake, lying frame headers,
    // unmasked and broken frames, a header that never ends.
    const std::vector<std::function<QByteArray()>> raw = {
        [&] { return _frames.randomBytes(512); },
        [&] { return upgradeRequest(_hostId) + _frames.randomBytes(512); },
        [&] { return upgradeRequest(_hostId) + clientFrame(0x1, "\xff\xfe\xc0\xaf invalid"); },
        [&] { return upgradeRequest(_hostId) + clientFrame(0x1, "unmasked", true, false); },
        [&] { return upgradeRequest(_hostId) + clientFrame(0x2, "x", true, true, quint64(1) << 62); },
        [&] { return upgradeRequest(_hostId) + clientFrame(0x1, "a", false) + clientFrame(0x1, "b", false); },
        [&] { return upgradeRequest(_hostId) + clientFrame(0x9, QByteArray(200, 'p')); },
        [&] { return upgradeRequest(_hostId) + clientFrame(0x3, "reserved"); },
        [&] { return QByteArray("GET /") + QByteArray(256 * 1024, 'A'); },
    };
    std::vector<std::unique_ptr<RawPeer>> links;
    auto openLinks = [&] {
      std::erase_if(links, [](const auto& l) { return l->closed; });
      while (links.size() < 6) {
        auto link = std::make_unique<RawPeer>();
        if (!link->open(_hostId)) return;
        ++tally.connections;
        links.push_back(std::move(link));
      }
    };
    const int flood = frames / 20;
    const int rawCount = frames / 20;
    int sent = tally.total();
    int rawSent = 0;
    while (sent < frames - flood) {
      openLinks();
      if (links.empty()) break;
      for (int i = 0; i < batch && sent < frames - flood; ++i, ++sent) {
        RawPeer& link = *links[size_t(i) % links.size()];
        if (rawSent < rawCount && i == 0) {
          auto peer = std::make_unique<RawTcpPeer>(port);
          const QByteArray bytes = raw[size_t(rawSent) % raw.size()]();
          QObject::connect(&peer->socket, &QTcpSocket::connected, &peer->socket, [s = &peer->socket, bytes] { s->write(bytes); });
          _raw.push_back(std::move(peer));
          ++rawSent;
          ++tally.rawWrites;
        } else if (i % 10 == 9) {
          link.socket.sendBinaryMessage(_frames.randomBytes(int(i) * 13 + 1));
          ++tally.binaryFrames;
        } else {
          link.socket.sendTextMessage(_frames.next());
          ++tally.textFrames;
        }
      }
      between();
      if (_raw.size() > 40) _raw.erase(_raw.begin(), _raw.begin() + 20);
    }
    // The flood: links without the code and bare connections, many at once.
    std::vector<std::unique_ptr<RawPeer>> crowd;
    for (int i = 0; i < flood; ++i) {
      if (i % 2 == 0) {
        auto peer = std::make_unique<RawPeer>();
        peer->socket.open(QUrl(QStringLiteral("ws://") + authority + (i % 4 == 0 ? QStringLiteral("/") : QStringLiteral("/WRONG1"))));
        crowd.push_back(std::move(peer));
      } else {
        _raw.push_back(std::make_unique<RawTcpPeer>(port));
      }
      ++tally.connections;
      if (i % batch == batch - 1) between();
    }
    between();
    waitUntil([&] { return std::all_of(crowd.begin(), crowd.end(), [](const auto& p) { return p->closed; }); }, 5000);
    links.clear();
    crowd.clear();
    _raw.clear();
    between();
    return tally;
  }

 private:
  QString _hostId;
  HostileFrames _frames;
  std::vector<std::unique_ptr<RawTcpPeer>> _raw;
};

}  // namespace TestSupport
