#pragma once
// A store keyed by type: each GUI renderer keeps the GPU objects its paint callbacks draw
// with here (at most one value of each type).

#include <memory>
#include <typeindex>
#include <unordered_map>

namespace tavio::platform {

class ResourceStore {
 public:
  // Stores `value`, replacing (and dropping) an earlier value of the same type.
  template <class T>
  void insert(T value) {
    values_[std::type_index(typeid(T))] = std::make_shared<T>(std::move(value));
  }

  template <class T>
  T* get() const {
    auto it = values_.find(std::type_index(typeid(T)));
    return it == values_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace tavio::platform
