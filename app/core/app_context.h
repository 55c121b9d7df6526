#pragma once
// What the framework takes from the application it serves: its log, its title and keys, the
// documents folder and the storage permission. The application installs its own context at its
// static start; until then the framework logs to the console and knows no title, key or service.
#include <QString>
#include <qcoro/qcorotask.h>
#include "app_export.h"

class APP_EXPORT AppContext {
 public:
  virtual ~AppContext();

  virtual void logDebug(const QString& text) const;
  virtual void logError(const QString& text) const;
  // An error of one line, no stack: what fails now and then because of what came from outside.
  virtual void logExpectedError(const QString& text) const { logError(text); }
  virtual QString appTitle() const { return {}; }
  virtual QString version() const { return {}; }
  virtual QString cipherKey() const { return {}; }  // Base64 of the string cipher's 32-byte key
  virtual QString apiUrl() const { return {}; }     // ends with "/api/v1/"; empty: no web service
  virtual QString apiKey() const { return {}; }
  virtual QString apiKeyName() const { return QStringLiteral("ApiKey"); }
  // The application documents folder, created when missing; throws when it cannot be.
  virtual QString documentsFolder() const;
  virtual QCoro::Task<bool> requestStoragePermission() const;

  // The installed context, or the console-only default. The context is not owned.
  static const AppContext& current();
  static void install(const AppContext* context);
  static bool isInstalled();

  // The per-user documents folder of the platform (created when missing).
  static QString platformDocumentsFolder();
};

namespace CoreLog {
APP_EXPORT void d(const QString& text);
APP_EXPORT void e(const QString& text);
APP_EXPORT void eExpected(const QString& text);
}  // namespace CoreLog

// The stack of the calling place, one frame a line.
APP_EXPORT QString currentStackTrace();
