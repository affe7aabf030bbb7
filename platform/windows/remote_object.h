#pragma once

// The base of every binding's wrapper: the remote object and the few typed
// calls the wrappers are made of (each one Invoke, see dispatch.h).

#include <string>
#include <utility>
#include <vector>

#include "platform/windows/dispatch.h"

namespace rv::win {

class RemoteObject {
 public:
  explicit RemoteObject(ComObject self) : self_(std::move(self)) {}
  const ComObject& Self() const { return self_; }

 protected:
  ComValue Get(const char* member, const ComList& args = {}) const {
    return Call(self_, member, args);
  }
  std::string Text(const char* member, const ComList& args = {}) const {
    return Get(member, args).AsText();
  }
  int Integer(const char* member, const ComList& args = {}) const {
    return Get(member, args).AsInteger();
  }
  bool Flag(const char* member, const ComList& args = {}) const {
    return Get(member, args).AsBool();
  }
  void Set(const char* member, const ComValue& value) const { Put(self_, member, value); }
  ComObject Object(const char* member, const char* type, const ComList& args = {}) const {
    return CallObject(self_, member, type, args);
  }
  // An object the interface always has: Nothing is error 91.
  ComObject Needed(const char* member, const char* type, const ComList& args = {}) const {
    return RequireObject(self_, member, type, args);
  }
  // The objects of a member that answers with a list (or Empty for none).
  std::vector<ComObject> Objects(const char* member, const char* type) const {
    ComValue value = Call(self_, member, {}, type);
    std::vector<ComObject> objects;
    if (value.Kind() == ComKind::kObject) {
      if (!value.AsObject().IsNothing()) objects.push_back(value.AsObject());
      return objects;
    }
    if (value.IsEmpty()) return objects;
    for (const ComValue& element : value.AsList()) {
      if (element.Kind() == ComKind::kObject && !element.AsObject().IsNothing()) {
        objects.push_back(element.AsObject().As(type));
      }
    }
    return objects;
  }

 private:
  ComObject self_;
};

}  // namespace rv::win
