/*
 * Keeps one process-wide pointer to the installed AppContext; current() falls back to a static
 * console-only default when none is installed, and the CoreLog helpers go through it. It also
 * finds the documents folder and captures a symbolized backtrace.
 */
#include "core/app_context.h"

#include <QDebug>
#include <QDir>
#include <QStandardPaths>
#include <cstdlib>
#include <execinfo.h>
#include <stdexcept>

namespace {
const AppContext*& installedSlot() {
  static const AppContext* installed = nullptr;
  return installed;
}
}  // namespace

AppContext::~AppContext() {
  // Clears the slot only when this context is the installed one, so destroying some other instance
  // leaves the installed pointer as it is.
  if (installedSlot() == this) installedSlot() = nullptr;
}

void AppContext::logDebug(const QString& text) const { qDebug().noquote() << text; }
void AppContext::logError(const QString& text) const { qWarning().noquote() << text; }

QString AppContext::documentsFolder() const { return platformDocumentsFolder(); }

QCoro::Task<bool> AppContext::requestStoragePermission() const { co_return true; }

const AppContext& AppContext::current() {
  if (const AppContext* installed = installedSlot()) return *installed;
  // Built on first use; its defaults log through qDebug and qWarning.
  static const AppContext fallback;
  return fallback;
}

void AppContext::install(const AppContext* context) { installedSlot() = context; }
bool AppContext::isInstalled() { return installedSlot() != nullptr; }

QString AppContext::platformDocumentsFolder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // An empty writable location falls back to the home folder; mkpath also succeeds when the folder
  // already exists.
  if (folder.isEmpty()) folder = QDir::homePath();
  if (!QDir().mkpath(folder)) throw std::runtime_error("Cannot create the documents folder: " + folder.toStdString());
  return folder;
}

void CoreLog::d(const QString& text) { AppContext::current().logDebug(text); }
void CoreLog::e(const QString& text) { AppContext::current().logError(text); }
void CoreLog::eExpected(const QString& text) { AppContext::current().logExpectedError(text); }

QString currentStackTrace() {
  void* frames[64];
  const int count = backtrace(frames, 64);
  // One malloc'd block, freed below; when it is null every frame prints as "?".
  char** symbols = backtrace_symbols(frames, count);
  QStringList lines;
  // Skip this function and the caller's own logging frame.
  for (int i = 2; i < count; ++i)
    lines << QStringLiteral("#%1 %2").arg(i - 2).arg(QString::fromLocal8Bit(symbols ? symbols[i] : "?"));
  std::free(symbols);
  return lines.join(u'\n');
}
