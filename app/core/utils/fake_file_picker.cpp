/*
 * Each pick call logs a Record of its kind and request, then returns the next queued answer, so
 * answers pair with calls in the order the calls are made.
 */
#include "core/utils/fake_file_picker.h"

// Takes from the front, so answers come back first in, first out; a queued nullopt comes back the
// same as an empty queue.
std::optional<QString> FakeFilePicker::_next() {
  if (_answers.empty()) return std::nullopt;
  const std::optional<QString> next = _answers.front();
  _answers.pop_front();
  return next;
}

QCoro::Task<std::optional<QString>> FakeFilePicker::pickOpen(FileOpenRequest request) {
  Record record;
  record.kind = Kind::open;
  record.open = std::move(request);
  _records.push_back(std::move(record));
  co_return _next();
}

QCoro::Task<std::optional<QString>> FakeFilePicker::pickSave(FileSaveRequest request) {
  Record record;
  record.kind = Kind::save;
  record.save = std::move(request);
  _records.push_back(std::move(record));
  co_return _next();
}

QCoro::Task<std::optional<QString>> FakeFilePicker::pickFolder(QString initialLocation) {
  Record record;
  record.kind = Kind::folder;
  record.initialLocation = std::move(initialLocation);
  _records.push_back(std::move(record));
  co_return _next();
}
