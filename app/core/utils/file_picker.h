#pragma once
// The system's file choosers behind one interface, so that the file flows run under tests with a fake.
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>
#include "app_export.h"

struct APP_EXPORT FileOpenRequest {
  QString title;
  QStringList extensions;  // without dots; empty: any file
  QString mimeType;        // the storage framework's filter ("*/*" for any)
  QString initialLocation; // where the chooser starts; empty: its own choice
};

struct APP_EXPORT FileSaveRequest {
  QString title;
  QString suggestedName;   // with its extension
  QStringList extensions;  // without dots
};

class APP_EXPORT FilePicker {
 public:
  virtual ~FilePicker();

  // The installed picker, or the Qt one.
  static FilePicker& instance();
  // Not owned; null goes back to the Qt picker.
  static void setInstance(FilePicker* picker);

  // Each answers the chosen location, or none when the user cancelled.
  virtual QCoro::Task<std::optional<QString>> pickOpen(FileOpenRequest request) = 0;
  virtual QCoro::Task<std::optional<QString>> pickSave(FileSaveRequest request) = 0;
  // A folder (on Android a storage-framework tree).
  virtual QCoro::Task<std::optional<QString>> pickFolder(QString initialLocation) = 0;
};
