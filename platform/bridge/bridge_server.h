#pragma once

// The server side of the object bridge: the stand-ins' objects called by
// member name, as a COM client calls them through IDispatch. A Registry says
// which types exist, which members each has and what every ProgID creates;
// a Session serves one connection: it checks the token, hands out handles
// for the objects it returns and answers each request.

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/bridge/bridge_value.h"
#include "platform/bridge/bridge_wire.h"
#include "shared/automation_error.h"
#include "shared/value.h"

namespace rv::bridge {

// Error numbers of the bridge's own failures, as Basic shows them.
namespace bridge_error {
inline constexpr long kArgumentNotOptional = 449;
inline constexpr long kNoSuchMember = 438;
inline constexpr long kObjectVariableNotSet = 91;
}  // namespace bridge_error

// File paths as the client names them and as the server does (a Windows
// program under Wine passes "Z:\home\...\map.mmap"). The default keeps them.
class PathMapper {
 public:
  virtual ~PathMapper() = default;
  virtual std::string ToServer(const std::string& client_path) const { return client_path; }
  virtual std::string ToClient(const std::string& server_path) const { return server_path; }
};

class Session;
struct TypeInfo;

// One call of a member, with its arguments by position.
class Call {
 public:
  Call(Session& session, CallKind kind, const BridgeList& args)
      : session_(session), kind_(kind), args_(args) {}

  CallKind Kind() const { return kind_; }
  // True when argument `i` is given (not left out).
  bool Has(std::size_t i) const;
  // Argument `i`; 449 "Argument not optional" when it is left out.
  const BridgeValue& Arg(std::size_t i) const;
  // The value a property put assigns (the last argument).
  const BridgeValue& NewValue() const;

  // Typed arguments; another kind raises 13 "Type mismatch", as Basic does.
  std::string Text(std::size_t i) const;       // text; Empty is ""
  std::string Path(std::size_t i) const;       // a client's file path, in the server's terms
  int Integer(std::size_t i) const;            // an integer, a whole number, a boolean (-1/0)
  bool Bool(std::size_t i) const;              // a boolean or a number (non-zero: true)
  DateTime Date(std::size_t i) const;          // a date or a number of days
  Value NotesValue(std::size_t i) const;       // Empty, text, number, date (booleans -1/0)
  ValueList NotesValues(std::size_t i) const;  // a value or a list of them
  // An object argument of type T; 91 for Nothing, 13 for an object of another type.
  template <typename T>
  std::shared_ptr<T> Object(std::size_t i) const;
  // An optional object argument: null when left out or Nothing.
  template <typename T>
  std::shared_ptr<T> OptionalObject(std::size_t i) const;

  // Results: an object (Nothing for null), a list of objects, paths back in
  // the client's terms, Notes values (a list, as Notes returns them).
  template <typename T>
  BridgeValue Return(std::shared_ptr<T> object) const;
  template <typename T>
  BridgeValue ReturnList(const std::vector<std::shared_ptr<T>>& objects) const;
  std::string ClientPath(const std::string& server_path) const;
  static BridgeValue FromNotesValue(const Value& value);
  static BridgeValue FromNotesValues(const ValueList& values);

 private:
  Session& session_;
  CallKind kind_;
  const BridgeList& args_;
};

// The members of one type, called on an object held as std::any (which
// holds std::shared_ptr<T> of the type's T).
struct TypeInfo {
  std::string name;
  std::type_index type{typeid(void)};
  struct Member {
    std::string name;
    std::function<BridgeValue(const std::any&, Call&)> get;  // a method or a property get
    std::function<void(const std::any&, Call&)> put;         // a property put (or put by reference)
  };
  // By upper-cased name.
  std::map<std::string, Member> members;
  // The object seen as a base type: std::shared_ptr<Base> in an std::any.
  std::unordered_map<std::type_index, std::function<std::any(const std::any&)>> bases;
};

template <typename T>
class TypeBuilder {
 public:
  using Getter = std::function<BridgeValue(T&, Call&)>;
  using Setter = std::function<void(T&, Call&)>;

  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  // A method or a property get; the same name may also get a Put.
  TypeBuilder& Get(const std::string& name, Getter getter) {
    getters_.emplace_back(name, getter);
    Slot(name).get = [getter](const std::any& self, Call& call) {
      return getter(*std::any_cast<const std::shared_ptr<T>&>(self), call);
    };
    return *this;
  }
  // A method or a property get that is given the object's own pointer, so
  // that what it hands out can keep the object alive.
  using SharedGetter = std::function<BridgeValue(const std::shared_ptr<T>&, Call&)>;
  TypeBuilder& GetShared(const std::string& name, SharedGetter getter) {
    shared_getters_.emplace_back(name, getter);
    Slot(name).get = [getter](const std::any& self, Call& call) {
      return getter(std::any_cast<const std::shared_ptr<T>&>(self), call);
    };
    return *this;
  }
  TypeBuilder& Put(const std::string& name, Setter setter) {
    setters_.emplace_back(name, setter);
    Slot(name).put = [setter](const std::any& self, Call& call) {
      setter(*std::any_cast<const std::shared_ptr<T>&>(self), call);
    };
    return *this;
  }
  // Every member of a base type, and objects of this type taken where the base is asked for.
  template <typename Base>
  TypeBuilder& Inherit(const TypeBuilder<Base>& base) {
    // Named copies, not structured bindings: clang 14 cannot capture those.
    for (const auto& member : base.Getters()) {
      typename TypeBuilder<Base>::Getter getter = member.second;
      Get(member.first, [getter](T& self, Call& call) { return getter(self, call); });
    }
    for (const auto& member : base.Setters()) {
      typename TypeBuilder<Base>::Setter setter = member.second;
      Put(member.first, [setter](T& self, Call& call) { setter(self, call); });
    }
    for (const auto& member : base.SharedGetters()) {
      typename TypeBuilder<Base>::SharedGetter getter = member.second;
      GetShared(member.first, [getter](const std::shared_ptr<T>& self, Call& call) {
        return getter(std::shared_ptr<Base>(self), call);
      });
    }
    info_.bases[std::type_index(typeid(Base))] = [](const std::any& self) {
      return std::any(std::shared_ptr<Base>(std::any_cast<const std::shared_ptr<T>&>(self)));
    };
    return *this;
  }

  const std::vector<std::pair<std::string, Getter>>& Getters() const { return getters_; }
  const std::vector<std::pair<std::string, SharedGetter>>& SharedGetters() const {
    return shared_getters_;
  }
  const std::vector<std::pair<std::string, Setter>>& Setters() const { return setters_; }

 private:
  TypeInfo::Member& Slot(const std::string& name);

  TypeInfo& info_;
  std::vector<std::pair<std::string, Getter>> getters_;
  std::vector<std::pair<std::string, SharedGetter>> shared_getters_;
  std::vector<std::pair<std::string, Setter>> setters_;
};

// The types, their members and the ProgIDs a server answers.
class Registry {
 public:
  Registry() = default;
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // Declares type T under a name (the name the client's calls see).
  template <typename T>
  TypeBuilder<T>& Declare(const std::string& name) {
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->type = std::type_index(typeid(T));
    auto builder = std::make_shared<TypeBuilder<T>>(*info);
    by_type_[info->type] = info.get();
    infos_.push_back(std::move(info));
    builders_.push_back(builder);
    return *builder;
  }

  // What creating a ProgID (case-insensitive) gives: `bound` when the client
  // asks for the class's own interface. It returns the object through call.Return.
  using Creator = std::function<BridgeValue(Call&, bool bound)>;
  void AddCreator(const std::string& prog_id, Creator creator);

  const TypeInfo* Find(std::type_index type) const;
  const Creator* FindCreator(const std::string& prog_id) const;
  // One DISPID per member name over all types (names compare without case),
  // so that a client that caches ids by name and type can never mix them up.
  std::int32_t DispId(const std::string& member) const;
  const std::string* MemberName(std::int32_t dispid) const;

 private:
  friend class Session;
  std::vector<std::unique_ptr<TypeInfo>> infos_;
  std::vector<std::shared_ptr<void>> builders_;
  std::unordered_map<std::type_index, const TypeInfo*> by_type_;
  std::map<std::string, Creator> creators_;  // by upper-cased ProgID
  mutable std::map<std::string, std::int32_t> dispids_;
  mutable std::vector<std::string> names_;
};

// One connection's state: its objects by handle.
class Session {
 public:
  Session(const Registry& registry, std::string token, const PathMapper& paths)
      : registry_(registry), token_(std::move(token)), paths_(paths) {}

  // The reply to one request; never throws for what a client sends.
  Reply Handle(const Request& request);
  // True once a hello with a wrong token (or another first request) came:
  // the connection is closed after this reply.
  bool Refused() const { return refused_; }
  // Objects held for the client.
  std::size_t ObjectCount() const { return objects_.size(); }

  const Registry& Types() const { return registry_; }
  const PathMapper& Paths() const { return paths_; }

  template <typename T>
  BridgeValue Add(std::shared_ptr<T> object);
  template <typename T>
  std::shared_ptr<T> Get(const BridgeValue& value) const;

 private:
  struct Entry {
    const TypeInfo* type;
    std::any object;
  };
  BridgeValue Invoke(const Request& request);

  const Registry& registry_;
  std::string token_;
  const PathMapper& paths_;
  bool authenticated_ = false;
  bool refused_ = false;
  std::uint32_t next_handle_ = 1;
  std::unordered_map<std::uint32_t, Entry> objects_;
};

// ---------------------------------------------------------------- templates

std::string FoldName(const std::string& name);

template <typename T>
TypeInfo::Member& TypeBuilder<T>::Slot(const std::string& name) {
  TypeInfo::Member& member = info_.members[FoldName(name)];
  member.name = name;
  return member;
}

[[noreturn]] void ThrowTypeMismatch();
[[noreturn]] void ThrowUnknownType(const char* type_name);

template <typename T>
BridgeValue Session::Add(std::shared_ptr<T> object) {
  if (!object) return ObjectRef{};
  const TypeInfo* type = registry_.Find(std::type_index(typeid(T)));
  if (type == nullptr) ThrowUnknownType(typeid(T).name());
  std::uint32_t handle = next_handle_++;
  objects_.emplace(handle, Entry{type, std::any(std::move(object))});
  return ObjectRef{handle};
}

template <typename T>
std::shared_ptr<T> Session::Get(const BridgeValue& value) const {
  if (value.GetKind() != Kind::kObject) ThrowTypeMismatch();
  if (value.AsObject().handle == 0) {
    throw AutomationError(bridge_error::kObjectVariableNotSet,
                          "Object variable or With block variable not set");
  }
  auto found = objects_.find(value.AsObject().handle);
  if (found == objects_.end()) ThrowTypeMismatch();
  const Entry& entry = found->second;
  if (const auto* same = std::any_cast<std::shared_ptr<T>>(&entry.object)) return *same;
  auto base = entry.type->bases.find(std::type_index(typeid(T)));
  if (base == entry.type->bases.end()) ThrowTypeMismatch();
  return std::any_cast<std::shared_ptr<T>>(base->second(entry.object));
}

template <typename T>
std::shared_ptr<T> Call::Object(std::size_t i) const {
  return session_.Get<T>(Arg(i));
}

template <typename T>
std::shared_ptr<T> Call::OptionalObject(std::size_t i) const {
  if (!Has(i)) return nullptr;
  const BridgeValue& value = Arg(i);
  if (value.GetKind() == Kind::kObject && value.AsObject().handle == 0) return nullptr;
  return session_.Get<T>(value);
}

template <typename T>
BridgeValue Call::Return(std::shared_ptr<T> object) const {
  return session_.Add(std::move(object));
}

template <typename T>
BridgeValue Call::ReturnList(const std::vector<std::shared_ptr<T>>& objects) const {
  // An empty list is Empty, as Notes answers for "no items".
  if (objects.empty()) return {};
  BridgeList list;
  for (const auto& object : objects) list.push_back(session_.Add(object));
  return list;
}

}  // namespace rv::bridge
