#include "globals/controllers/app_logger.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStringConverter>
#include <QTextStream>
#include <chrono>
#include <cstdio>
#include <exception>
#include <vector>
#include <algorithm>
#include "core/app_context.h"
#include "core/utils/atomic_file.h"
#include "core/utils/file_helper.h"
#include "core/utils/misc_helper.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "translations/app_translations.h"

LoggerOutput::LoggerOutput(QString path) : _path(std::move(path)), _logFile(_path) {}

QString LoggerOutput::stripColors(const QString& line) {
  // ESC "[" digits-and-semicolons "m", found by hand: every line written passes here, the first of
  // them before the first window.
  if (!line.contains(QChar(0x1b))) return line;
  auto partOfCode = [&line](qsizetype at) {
    const char16_t c = line.at(at).unicode();
    return (c >= u'0' && c <= u'9') || c == u';';
  };
  QString out;
  out.reserve(line.size());
  for (qsizetype i = 0; i < line.size(); ++i) {
    if (line.at(i) == QChar(0x1b) && i + 1 < line.size() && line.at(i + 1) == QLatin1Char('[')) {
      qsizetype end = i + 2;
      while (end < line.size() && partOfCode(end)) ++end;
      if (end < line.size() && line.at(end) == QLatin1Char('m')) {
        i = end;
        continue;
      }
    }
    out += line.at(i);
  }
  return out;
}

void LoggerOutput::_removeCutShortTrims() const {
  // A trim writes "<log>.XXXXXX" first; a process killed before it took the log's place leaves
  // that copy behind.
  const QFileInfo log(_path);
  QDir folder = log.absoluteDir();
  for (const QString& file : FileHelper::cutShortCopies(folder.path(), {log.fileName()})) folder.remove(file);
}

namespace {
// The end of a log: the bytes from the start of its last maxLines lines (a line end that closes the
// file begins no further line), read backwards in steps, never more than window bytes. cut: lines
// before them are left out.
struct LogTail {
  QByteArray bytes;
  bool cut = false;
  QString error;
};

LogTail readTail(QFile& file, int maxLines, qint64 window) {
  constexpr qint64 step = 64 * 1024;
  const qint64 size = file.size();
  std::vector<QByteArray> chunks;  // from the end backwards
  qint64 position = size;
  qint64 start = -1;
  int lineEnds = 0;
  while (position > 0 && size - position < window && start < 0) {
    const qint64 length = std::min({step, position, window - (size - position)});
    position -= length;
    if (!file.seek(position)) return {{}, false, file.errorString()};
    QByteArray chunk = file.read(length);
    if (chunk.size() != length) return {{}, false, file.errorString()};
    for (qint64 i = length - 1; i >= 0; --i) {
      if (chunk.at(i) != '\n' || position + i == size - 1) continue;
      if (++lineEnds == maxLines) {
        start = position + i + 1;
        break;
      }
    }
    chunks.push_back(std::move(chunk));
  }
  LogTail tail;
  tail.bytes.reserve(size - position);
  for (auto it = chunks.rbegin(); it != chunks.rend(); ++it) tail.bytes += *it;
  if (start >= 0) {
    tail.bytes.remove(0, start - position);
    tail.cut = true;
  } else if (position > 0) {
    // Lines longer than the whole window: what follows the first line end in it, else the window.
    const qsizetype lineEnd = tail.bytes.indexOf('\n');
    if (lineEnd >= 0 && lineEnd + 1 < tail.bytes.size()) tail.bytes.remove(0, lineEnd + 1);
    tail.cut = true;
  }
  return tail;
}
}  // namespace

void LoggerOutput::initialize() {
  // A documents folder that cannot be written (read-only, a full disk) costs the file, not the
  // start: the entries then go to the console alone, and a log that cannot be trimmed stays whole.
  auto consoleOnly = [this](const QString& why) {
    std::fprintf(stderr, "The log file %s %s; logging to the console only\n", _path.toUtf8().constData(), why.toUtf8().constData());
  };
  _removeCutShortTrims();
  if (!QFile::exists(_path)) {
    QFile create(_path);
    if (!create.open(QIODevice::WriteOnly)) return consoleOnly(QStringLiteral("cannot be created: ") + create.errorString());
    create.close();
  }
  QFile in(_path);
  if (!in.open(QIODevice::ReadOnly)) return consoleOnly(QStringLiteral("cannot be read: ") + in.errorString());
  // However long the log has grown, only its end is read.
  const LogTail tail = readTail(in, maxLines, trimWindowBytes);
  in.close();
  if (!tail.error.isEmpty()) return consoleOnly(QStringLiteral("cannot be read: ") + tail.error);

  // Bytes that are not UTF-8 text (a write cut short, a stray NUL) are replaced, and the readable
  // lines around them are kept.
  auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(tail.bytes);
  const bool repaired = decoder.hasError() || text.contains(QChar(u'\0'));
  if (repaired) text.replace(QChar(u'\0'), QChar::ReplacementCharacter);

  if (repaired || tail.cut) {
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    const QByteArray keptBytes = lines.isEmpty() ? QByteArray() : (lines.join(u'\n') + u'\n').toUtf8();
    if (const std::optional<QString> why = AtomicFile::write(_path, keptBytes))
      std::fprintf(stderr, "The log file %s was not trimmed, it stays as it was: %s\n", _path.toUtf8().constData(),
                   why->toUtf8().constData());
  }
  if (!_logFile.open(QIODevice::WriteOnly | QIODevice::Append))
    consoleOnly(QStringLiteral("cannot be written: ") + _logFile.errorString());
}

void LoggerOutput::close() {
  const QMutexLocker locked(&_lock);
  _logFile.close();
}

void LoggerOutput::output(const QStringList& lines) {
  // Qt's message handler writes from whichever thread a message comes (the speech engine's, the
  // media framework's): one entry at a time, its lines together.
  const QMutexLocker locked(&_lock);
  for (const QString& line : lines) {
    try {
      std::fputs(line.toUtf8().constData(), stdout);
      std::fputc('\n', stdout);
      std::fflush(stdout);
      if (_logFile.isOpen()) {
        const QByteArray bytes = (stripColors(line) + u'\n').toUtf8();
        if (_logFile.write(bytes) != bytes.size() || !_logFile.flush())
          throw std::runtime_error("write failed: " + toStd(_logFile.errorString()));
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "Log output failed: %s\n%s\n", e.what(),
                   ::currentStackTrace().toUtf8().constData());
    }
  }
}

QString LoggerPrinter::levelPrefix(LogLevel level) {
  switch (level) {
    case LogLevel::verbose: return QStringLiteral("[V]");
    case LogLevel::debug: return QStringLiteral("[D]");
    case LogLevel::info: return QStringLiteral("[I]");
    case LogLevel::warning: return QStringLiteral("[W]");
    case LogLevel::error: return QStringLiteral("[E]");
    case LogLevel::wtf: return QStringLiteral("[WTF]");
  }
  return {};
}

int LoggerPrinter::levelColor(LogLevel level) {
  switch (level) {
    case LogLevel::verbose: return 244;
    case LogLevel::debug: return -1;
    case LogLevel::info: return 12;
    case LogLevel::warning: return 208;
    case LogLevel::error: return 196;
    case LogLevel::wtf: return 199;
  }
  return -1;
}

QString LoggerPrinter::stringifyMessage(const LogMessage& message) {
  if (message.producer) return stringifyMessage(message.producer());
  if (message.isJson) {
    if (message.json.is_object() || message.json.is_array()) return dumpJson(message.json);
    if (message.json.is_string()) return fromStd(message.json.get<std::string>());
    return dumpJson(message.json);
  }
  return message.text;
}

QString LoggerPrinter::formatTime(const QDateTime& time, int microseconds) {
  QString text = time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  if (microseconds > 0) text += QStringLiteral("%1").arg(microseconds % 1000, 3, 10, QLatin1Char('0'));
  return text;
}

QStringList LoggerPrinter::log(LogLevel level, const LogMessage& message, const QString& stackTrace,
                               const QDateTime& time, int microseconds) const {
  const int color = levelColor(level);
  const QString label = color < 0 ? levelPrefix(level)
                                  : QStringLiteral("\x1b[38;5;%1m%2\x1b[0m").arg(color).arg(levelPrefix(level));
  const QString head = label + u' ' + formatTime(time, microseconds) + QStringLiteral(" - ");
  QStringList lines{head + stringifyMessage(message)};
  if (!stackTrace.isEmpty()) {
    for (const QString& piece : stackTrace.split(u'\n'))
      if (!piece.isEmpty()) lines << head + piece;
  }
  return lines;
}

AppLogger::AppLogger(LoggerFilter filter, LoggerPrinter printer, LoggerOutput* output)
    : _filter(filter), _printer(printer), _output(output) {}

void AppLogger::d(const LogMessage& message) { _write(LogLevel::debug, message, {}); }

void AppLogger::e(const LogMessage& message) { _write(LogLevel::error, message, currentStackTrace()); }

void AppLogger::eExpected(const LogMessage& message) { _write(LogLevel::error, message, {}); }

void AppLogger::w(const LogMessage& message) { _write(LogLevel::warning, message, {}); }

void AppLogger::_write(LogLevel level, const LogMessage& message, const QString& stackTrace) {
  if (!_filter.shouldLog(level)) return;
  const auto now = std::chrono::system_clock::now();
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
  const QDateTime time = QDateTime::fromMSecsSinceEpoch(micros / 1000);
  const QStringList lines = _printer.log(level, message, stackTrace, time, static_cast<int>(micros % 1000));
  if (_output) _output->output(lines);
}

QCoro::Task<> LoggerOutput::exportLog() const {
  // Named locals: g++ 12 mishandles literal temporaries inside a co_await expression.
  const QString title = tr_(QStringLiteral("logExportFileTitle"));
  const QString extension = QStringLiteral("log");
  const QStringList allowed{extension};
  const auto target = co_await FileHelper::saveFilePicker(extension, AppContext::current().appTitle(), allowed, title,
                                                          std::nullopt, QString(), title);
  if (!target) co_return;
  QFile in(_path);
  if (!in.open(QIODevice::ReadOnly)) {
    if (AppLogger* logger = GlobalController::appLogger())
      logger->e(QStringLiteral("Log export failed, the log cannot be read: ") + in.errorString());
    MiscHelper::showSnackbar(tr_(QStringLiteral("fileDialogErrorSave")), MiscHelperSnackbarTypes::error);
    co_return;
  }
  co_await FileHelper::saveFile(*target, std::nullopt, in.readAll());
}
