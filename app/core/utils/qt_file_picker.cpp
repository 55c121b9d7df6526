#include "core/utils/qt_file_picker.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <qcoro/qcorosignal.h>

namespace {
QWidget* dialogParent() { return QApplication::activeWindow(); }

QCoro::Task<std::optional<QString>> run(QFileDialog* dialog) {
  QPointer<QFileDialog> guard(dialog);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  const auto result = co_await qCoro(dialog, &QDialog::finished);
  if (!guard || result != QDialog::Accepted) co_return std::nullopt;
  const QStringList files = guard->selectedFiles();
  if (files.isEmpty()) co_return std::nullopt;
  co_return files.first();
}
}  // namespace

QString QtFilePicker::nameFilter(const QStringList& extensions) {
  if (extensions.isEmpty()) return {};
  QStringList patterns;
  for (const QString& extension : extensions) patterns << QStringLiteral("*.") + extension;
  return patterns.join(QLatin1Char(' ')).prepend(QStringLiteral("(")).append(QStringLiteral(")"));
}

QCoro::Task<std::optional<QString>> QtFilePicker::pickOpen(FileOpenRequest request) {
  auto* dialog = new QFileDialog(dialogParent(), request.title, request.initialLocation, nameFilter(request.extensions));
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  co_return co_await run(dialog);
}

QCoro::Task<std::optional<QString>> QtFilePicker::pickSave(FileSaveRequest request) {
  auto* dialog = new QFileDialog(dialogParent(), request.title, QString(), nameFilter(request.extensions));
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  // The caller asks its own replace question, with its own text.
  dialog->setOption(QFileDialog::DontConfirmOverwrite);
  dialog->selectFile(request.suggestedName);
  co_return co_await run(dialog);
}

QCoro::Task<std::optional<QString>> QtFilePicker::pickFolder(QString initialLocation) {
  auto* dialog = new QFileDialog(dialogParent(), QString(), initialLocation);
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly);
  co_return co_await run(dialog);
}
