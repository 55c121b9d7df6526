#pragma once
// The desktop choosers: Qt's file dialogs, shown window-modal and awaited without a nested loop.
#include "core/utils/file_picker.h"

class APP_EXPORT QtFilePicker : public FilePicker {
 public:
  QCoro::Task<std::optional<QString>> pickOpen(FileOpenRequest request) override;
  QCoro::Task<std::optional<QString>> pickSave(FileSaveRequest request) override;
  QCoro::Task<std::optional<QString>> pickFolder(QString initialLocation) override;

  // "Kestrivane (*.kvnd *.txt)" style filter of extensions; empty for any file.
  static QString nameFilter(const QStringList& extensions);
};
