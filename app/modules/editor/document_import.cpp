#include "modules/editor/document_import.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <qcoro/qcorosignal.h>
#include "core/async.h"
#include "core/utils/docx_helper.h"
#include "core/utils/file_helper.h"
#include "core/utils/import_file.h"
#include "core/utils/load_error.h"
#include "core/utils/misc_helper.h"
#include "core/utils/rtf_helper.h"
#include "core/background_job.h"
#include "globals/models/rich_text_codec.h"
#include "translations/app_translations.h"

namespace {
std::function<void()>& jobStartHook() {
  static std::function<void()> hook;
  return hook;
}

[[noreturn]] void cancelled() { throw LoadError(LoadErrorKind::cancelled, "The import was cancelled"); }

void checkCancel(const std::atomic<bool>* cancel) {
  if (cancel && cancel->load(std::memory_order_relaxed)) cancelled();
}

// What the worker hands over. A result nobody took any more (the import was cancelled or its
// controller went) is dropped wherever its last owner lets go, so its document, which lives on the
// UI thread by then, is deleted there.
struct JobResult {
  ImportedContent content;
  ~JobResult() {
    if (content.document) content.document.release()->deleteLater();
  }
};
using ResultPtr = std::shared_ptr<JobResult>;
}  // namespace

struct DocumentImport::Job {
  QString path;
  QString kind;
  std::atomic<bool> cancel{false};
  QFuture<ResultPtr> future;
  PromptHandle dialog;
  bool dialogShown = false;
  bool cancelledByUser = false;
};

DocumentImport::DocumentImport(QString path, QString kind, std::optional<QFont> font, QObject* parent)
    : QObject(parent), _job(std::make_shared<Job>()) {
  _job->path = std::move(path);
  _job->kind = std::move(kind);
  QThread* home = QThread::currentThread();
  // The flag the job watches lives as long as either side needs it.
  std::shared_ptr<Job> state = _job;
  _job->future = startInPool<ResultPtr>(QThreadPool::globalInstance(), [state, home, font]() -> ResultPtr {
    if (jobStartHook()) jobStartHook()();
    auto result = std::make_shared<JobResult>();
    result->content = build(state->path, state->kind, &state->cancel, home, font);
    return result;
  });
}

DocumentImport::~DocumentImport() {
  _job->cancel.store(true);
  if (_job->dialogShown) MiscHelper::closeDialog(_job->dialog);
}

void DocumentImport::setJobStartHookForTesting(std::function<void()> hook) { jobStartHook() = std::move(hook); }

QString DocumentImport::textOf(const QString& path, const QString& kind, const std::atomic<bool>* cancel) {
  if (kind == QStringLiteral("rtf")) return RtfHelper::textOf(ImportFile::readNow(path, RtfHelper::maxInputBytes), cancel);
  if (kind == QStringLiteral("docx")) return DocxHelper::textOf(ImportFile::readNow(path, DocxHelper::maxUnpackedBytes), cancel);
  QString text = ImportFile::scriptText(FileHelper::decodeUtf8(FileHelper::readBytes(path), path));
  // The file's last line end ends its last line; the document's own final line break stands for it.
  if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  ImportFile::checkLineCount(ImportFile::lineCount(text));
  return text;
}

ImportedContent DocumentImport::build(const QString& path, const QString& kind, const std::atomic<bool>* cancel,
                                      QThread* home, const std::optional<QFont>& font) {
  QString text = textOf(path, kind, cancel);
  checkCancel(cancel);
  // One insert of the whole text, as the imports have always given it.
  text.append(QLatin1Char('\n'));
  const Json ops = Json::array({Json{{"insert", toStd(text)}}});
  text.clear();
  ImportedContent content;
  content.operations = RichTextCodec::normalized(ops);
  try {
    content.document = RichTextCodec::toDocument(ops, cancel);
  } catch (const RichTextCodec::FillCancelled&) {
    cancelled();
  }
  // Made ready for the editor here: each line is walked once as the layout is made, and again for
  // each font or margin given to a document that has one, which on the UI thread holds the screen.
  if (font) content.document->setDefaultFont(*font);
  content.document->documentLayout();
  // Past this point the document belongs to home: a cancel that comes later drops it there.
  checkCancel(cancel);
  if (home && home != QThread::currentThread()) content.document->moveToThread(home);
  return content;
}

QCoro::Task<> DocumentImport::showProgress(std::shared_ptr<Job> job, QPointer<DocumentImport> self) {
  co_await MiscHelper::showProgressDialog(std::nullopt, nullptr, job->dialog, tr_(QStringLiteral("cancel")));
  // Closed by the end of the work, or by Cancel (or Escape) while it still ran.
  if (!job->dialogShown) co_return;
  job->cancelledByUser = true;
  job->cancel.store(true);
  if (self) QTimer::singleShot(0, self, [self] { Q_EMIT self->ended(); });
}

QCoro::Task<ImportedContent> DocumentImport::result(int progressDelayMs) {
  std::shared_ptr<Job> job = _job;
  QFutureWatcher<ResultPtr> watcher;
  connect(&watcher, &QFutureWatcherBase::finished, this, &DocumentImport::ended);
  watcher.setFuture(job->future);
  QTimer progress;
  progress.setSingleShot(true);
  connect(&progress, &QTimer::timeout, this, [this, job] {
    if (job->future.isFinished()) return;
    job->dialogShown = true;
    spawn(showProgress(job, QPointer<DocumentImport>(this)));
  });
  progress.start(progressDelayMs);
  co_await qCoro(this, &DocumentImport::ended);
  progress.stop();
  if (job->dialogShown) {
    job->dialogShown = false;
    MiscHelper::closeDialog(job->dialog);
  }
  if (job->cancelledByUser) cancelled();
  // Rethrows what the job threw.
  const ResultPtr result = job->future.result();
  co_return std::move(result->content);
}
