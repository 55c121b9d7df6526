#pragma once
// A process-wide value that may be assigned once; a second assignment is an error naming it.
#include <memory>
#include <stdexcept>
#include <string>

template <typename T>
class SetOnce {
 public:
  explicit SetOnce(const char* name) : _name(name) {}
  void set(std::unique_ptr<T> value) {
    if (_value) throw std::logic_error(std::string("Value already set: ") + _name);
    _value = std::move(value);
  }
  T* get() const { return _value.get(); }
  bool isSet() const { return static_cast<bool>(_value); }
  // Tests only: forget the value so that a fresh start can set it again.
  void resetForTesting() { _value.reset(); }

 private:
  const char* _name;
  std::unique_ptr<T> _value;
};
