/*
 * Tests queue answers with answer() before the code under test picks, then use requests() and
 * pendingAnswers() to check which dialogs were asked for, with what settings, and that every
 * queued answer was used.
 */
#pragma once
// A picker for tests: answers from a queue (none when it runs dry) and records every request.
#include <deque>
#include <vector>
#include "core/utils/file_picker.h"

class APP_EXPORT FakeFilePicker : public FilePicker {
 public:
  enum class Kind { open, save, folder };
  // Only the member that matches kind is filled in; the others stay default-constructed.
  struct Record {
    Kind kind = Kind::open;
    FileOpenRequest open;
    FileSaveRequest save;
    QString initialLocation;
  };

  void answer(std::optional<QString> location) { _answers.push_back(std::move(location)); }
  const std::vector<Record>& requests() const { return _records; }
  int pendingAnswers() const { return int(_answers.size()); }

  QCoro::Task<std::optional<QString>> pickOpen(FileOpenRequest request) override;
  QCoro::Task<std::optional<QString>> pickSave(FileSaveRequest request) override;
  QCoro::Task<std::optional<QString>> pickFolder(QString initialLocation) override;

 private:
  std::optional<QString> _next();
  std::deque<std::optional<QString>> _answers;
  std::vector<Record> _records;
};
