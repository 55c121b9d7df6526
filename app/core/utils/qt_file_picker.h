#pragma once
// The desktop choosers: Qt's file dialogs, shown window-modal and awaited without a nested loop.
#include "core/utils/file_picker.h"

class QFileDialog;

class APP_EXPORT QtFilePicker : public FilePicker {
 public:
  QCoro::Task<std::optional<QString>> pickOpen(FileOpenRequest request) override;
  QCoro::Task<std::optional<QString>> pickSave(FileSaveRequest request) override;
  QCoro::Task<std::optional<QString>> pickFolder(QString initialLocation) override;

  // The dialog's type filters, each with its translated name: one per extension, led by one
  // for all of them when there are several; empty for any file.
  static QStringList nameFilters(const QStringList& extensions);
  // The translated name of the files with this extension ("Kestrivane document" for kvnd).
  static QString typeName(const QString& extension);

  // The dialog being shown, for tests that drive it; null when none is open.
  static QFileDialog* openDialog();
};
