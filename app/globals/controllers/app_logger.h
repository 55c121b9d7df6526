#pragma once
// The application's one logger: console and a per-profile text file in the documents folder.
#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>
#include "app_export.h"
#include "core/json_util.h"

enum class LogLevel { verbose, debug, info, warning, error, wtf };

class APP_EXPORT LoggerOutput {
 public:
  explicit LoggerOutput(QString path);
  const QString& path() const { return _path; }

  // Creates the file when missing and keeps only its last 500 lines, written to a new file that
  // then takes the old one's place, so that a crash or a full disk on the way leaves the old log
  // whole; bytes that are not UTF-8 text are replaced. A file that cannot be made, read or written
  // leaves the entries to the console.
  void initialize();
  // The lines of one entry, together: safe from any thread.
  void output(const QStringList& lines);
  // Closes the file (at the end of the run); later entries go to the console alone.
  void close();

  static constexpr int maxLines = 500;
  // The most of a log's end that the trim reads: lines beyond it are left out however few they are.
  static constexpr qint64 trimWindowBytes = 8 * 1024 * 1024;
  static QString stripColors(const QString& line);

  // Lets the user save a copy of the log where they choose (proposed: "<appTitle>.log").
  QCoro::Task<> exportLog() const;

 private:
  void _removeCutShortTrims() const;

  QString _path;
  QMutex _lock;
  QFile _logFile;
};

class APP_EXPORT LoggerFilter {
 public:
  LogLevel level = LogLevel::verbose;
  bool shouldLog(LogLevel l) const { return static_cast<int>(l) >= static_cast<int>(level); }
};

// A message is a text, a JSON map or list, or a function producing one of these.
struct LogMessage {
  LogMessage(const QString& text) : text(text) {}
  LogMessage(const char* text) : text(QString::fromUtf8(text)) {}
  LogMessage(const Json& json) : json(json), isJson(true) {}
  LogMessage(std::function<LogMessage()> fn) : producer(std::move(fn)) {}
  QString text;
  Json json;
  bool isJson = false;
  std::function<LogMessage()> producer;
};

class APP_EXPORT LoggerPrinter {
 public:
  static QString levelPrefix(LogLevel level);
  static int levelColor(LogLevel level);  // -1: no colour
  static QString stringifyMessage(const LogMessage& message);
  static QString formatTime(const QDateTime& time, int microseconds);
  QStringList log(LogLevel level, const LogMessage& message, const QString& stackTrace,
                  const QDateTime& time, int microseconds = 0) const;
};

class APP_EXPORT AppLogger {
 public:
  AppLogger(LoggerFilter filter, LoggerPrinter printer, LoggerOutput* output);
  void d(const LogMessage& message);
  void e(const LogMessage& message);
  // An error entry of one line: something expected to fail now and then outside this program (a
  // refused or failing peer), where a stack trace of our own code would tell nothing.
  void eExpected(const LogMessage& message);
  // Something left out or worked around that the user did not need to hear about; no stack trace.
  void w(const LogMessage& message);

 private:
  void _write(LogLevel level, const LogMessage& message, const QString& stackTrace);
  LoggerFilter _filter;
  LoggerPrinter _printer;
  LoggerOutput* _output;
};
