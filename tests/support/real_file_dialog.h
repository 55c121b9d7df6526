#pragma once
// Drives Qt's own file dialog, opened by the application's file picker, as a person would.
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>
#include "core/utils/qt_file_picker.h"

namespace TestSupport {
// The picker's dialog once it shows, or nullptr after 5 s.
inline QFileDialog* shownFileDialog() {
  if (!QTest::qWaitFor([] { return QtFilePicker::openDialog() && QtFilePicker::openDialog()->isVisible(); }, 5000))
    return nullptr;
  return QtFilePicker::openDialog();
}

// Waits for the dialog, types `text` into its name field, presses Return and waits for the dialog to go.
inline bool typeInFileDialog(const QString& text) {
  QFileDialog* dialog = shownFileDialog();
  if (!dialog) return false;
  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (!name) return false;
  // As a person would, type once the folder shows: the dialog re-selects its proposal when the
  // listing arrives, which would replace a name typed earlier.
  if (auto* model = dialog->findChild<QFileSystemModel*>()) {
    QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
    loaded.wait(2000);
  }
  name->clear();
  QTest::keyClicks(name, text);
  QTest::keyClick(name, Qt::Key_Return);
  return QTest::qWaitFor([] { return !QtFilePicker::openDialog() || !QtFilePicker::openDialog()->isVisible(); }, 5000);
}
}  // namespace TestSupport
