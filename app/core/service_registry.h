#pragma once
// Services and page controllers found by type for the run (or while their route is open).
#include <QString>
#include <map>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <utility>
#include "app_export.h"

class APP_EXPORT ServiceRegistry {
 public:
  static ServiceRegistry& instance();

  // Takes ownership; an instance already registered for T is kept and the new one dropped.
  template <typename T>
  T* put(std::unique_ptr<T> service) {
    auto key = std::type_index(typeid(T));
    auto it = _entries.find(key);
    if (it != _entries.end()) return static_cast<T*>(it->second.get());
    T* raw = service.get();
    _entries.emplace(key, std::shared_ptr<void>(service.release(), [](void* p) { delete static_cast<T*>(p); }));
    return raw;
  }

  // Registers an object owned elsewhere (for example by Qt's parent tree).
  template <typename T>
  T* putUnowned(T* service) {
    auto key = std::type_index(typeid(T));
    _entries.erase(key);
    _entries.emplace(key, std::shared_ptr<void>(service, [](void*) {}));
    return service;
  }

  template <typename T>
  T* find() const {
    auto it = _entries.find(std::type_index(typeid(T)));
    if (it == _entries.end())
      throw std::runtime_error(std::string("Service not registered: ") + typeid(T).name());
    return static_cast<T*>(it->second.get());
  }

  template <typename T>
  T* tryFind() const {
    auto it = _entries.find(std::type_index(typeid(T)));
    return it == _entries.end() ? nullptr : static_cast<T*>(it->second.get());
  }

  template <typename T>
  bool isRegistered() const { return _entries.count(std::type_index(typeid(T))) > 0; }

  // Removes (and, when owned, deletes) the instance registered for T.
  template <typename T>
  void remove() { _entries.erase(std::type_index(typeid(T))); }

  void clear() { _entries.clear(); }

 private:
  std::map<std::type_index, std::shared_ptr<void>> _entries;
};
