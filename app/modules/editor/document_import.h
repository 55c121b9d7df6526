#pragma once
// Reads a plain text, RTF or DOCX file into the content of one new script on a worker thread, so
// that a large file never holds the event loop; when the work takes longer than a moment, a
// progress dialog offers to cancel it.
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTextDocument>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include "app_export.h"
#include "core/json_util.h"

// The script's content: the rich-text document (living on the thread that asked for it) and the
// operations it gives back.
struct APP_EXPORT ImportedContent {
  Json operations;
  std::unique_ptr<QTextDocument> document;
};

class APP_EXPORT DocumentImport : public QObject {
  Q_OBJECT
 public:
  static constexpr int progressDelayMsDefault = 300;

  // kind: "txt", "rtf" or "docx"; font: the editor's, given to the document before it has a layout.
  DocumentImport(QString path, QString kind, std::optional<QFont> font = std::nullopt, QObject* parent = nullptr);
  // Stops the work when it is still running; its result is dropped.
  ~DocumentImport() override;

  // Completes with the content, or throws LoadError (of kind cancelled when the user cancelled).
  // The progress dialog shows once the work has taken progressDelayMs.
  QCoro::Task<ImportedContent> result(int progressDelayMs = progressDelayMsDefault);

  // The text of the file as the script will hold it, its lines counted. Throws LoadError.
  static QString textOf(const QString& path, const QString& kind, const std::atomic<bool>* cancel);
  // The work itself, on the calling thread; the document is handed to home. Throws LoadError.
  static ImportedContent build(const QString& path, const QString& kind, const std::atomic<bool>* cancel, QThread* home,
                               const std::optional<QFont>& font = std::nullopt);

  // Runs at the start of every job on its worker, so that tests can hold the work up.
  static void setJobStartHookForTesting(std::function<void()> hook);

 Q_SIGNALS:
  // The work has ended, or the user cancelled it.
  void ended();

 private:
  struct Job;
  static QCoro::Task<> showProgress(std::shared_ptr<Job> job, QPointer<DocumentImport> self);
  std::shared_ptr<Job> _job;
};
