#include "platform/bridge/bridge_server.h"

#include <cmath>

namespace rv::bridge {

namespace {

[[noreturn]] void ThrowNotOptional() {
  throw AutomationError(bridge_error::kArgumentNotOptional, "Argument not optional");
}

[[noreturn]] void ThrowNoSuchMember() {
  throw AutomationError(bridge_error::kNoSuchMember,
                        "Object doesn't support this property or method");
}

// Compares two texts in time that does not depend on where they differ.
bool SameToken(const std::string& a, const std::string& b) {
  unsigned char diff = a.size() == b.size() ? 0 : 1;
  for (std::size_t i = 0; i < a.size(); ++i) {
    diff |= static_cast<unsigned char>(a[i] ^ (i < b.size() ? b[i] : 0));
  }
  return diff == 0;
}

Reply Failure(long number, const std::string& text) {
  Reply reply;
  reply.ok = false;
  reply.error_number = static_cast<std::int32_t>(number);
  reply.error_text = text;
  return reply;
}

}  // namespace

std::string FoldName(const std::string& name) {
  std::string folded = name;
  for (char& c : folded) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return folded;
}

void ThrowTypeMismatch() { throw AutomationError(error_number::kTypeMismatch, "Type mismatch"); }

void ThrowUnknownType(const char* type_name) {
  throw AutomationError(error_number::kAutomation,
                        std::string("Automation error: no bridge type for ") + type_name);
}

// ---------------------------------------------------------------- arguments

bool Call::Has(std::size_t i) const {
  return i < args_.size() && args_[i].GetKind() != Kind::kMissing;
}

const BridgeValue& Call::Arg(std::size_t i) const {
  if (!Has(i)) ThrowNotOptional();
  return args_[i];
}

const BridgeValue& Call::NewValue() const {
  if (args_.empty()) ThrowNotOptional();
  return args_.back();
}

std::string Call::Text(std::size_t i) const {
  const BridgeValue& value = Arg(i);
  if (value.IsEmpty()) return "";
  if (value.GetKind() != Kind::kText) ThrowTypeMismatch();
  return value.AsText();
}

std::string Call::Path(std::size_t i) const { return session_.Paths().ToServer(Text(i)); }

int Call::Integer(std::size_t i) const {
  const BridgeValue& value = Arg(i);
  switch (value.GetKind()) {
    case Kind::kInteger:
      return value.AsInteger();
    case Kind::kBool:
      return value.AsBool() ? -1 : 0;
    case Kind::kNumber: {
      double d = value.AsNumber();
      if (std::trunc(d) == d && d >= -2147483648.0 && d <= 2147483647.0) {
        return static_cast<int>(d);
      }
      break;
    }
    default:
      break;
  }
  ThrowTypeMismatch();
}

bool Call::Bool(std::size_t i) const {
  const BridgeValue& value = Arg(i);
  switch (value.GetKind()) {
    case Kind::kBool:
      return value.AsBool();
    case Kind::kInteger:
      return value.AsInteger() != 0;
    case Kind::kNumber:
      return value.AsNumber() != 0;
    default:
      ThrowTypeMismatch();
  }
}

DateTime Call::Date(std::size_t i) const {
  const BridgeValue& value = Arg(i);
  switch (value.GetKind()) {
    case Kind::kDate:
      return value.AsDate();
    case Kind::kNumber:
      return DateTime{value.AsNumber()};
    case Kind::kInteger:
      return DateTime{static_cast<double>(value.AsInteger())};
    default:
      ThrowTypeMismatch();
  }
}

namespace {

Value ToNotesValue(const BridgeValue& value) {
  switch (value.GetKind()) {
    case Kind::kEmpty:
    case Kind::kNull:
      return {};
    case Kind::kBool:
      return value.AsBool() ? -1 : 0;
    case Kind::kInteger:
      return static_cast<double>(value.AsInteger());
    case Kind::kNumber:
      return value.AsNumber();
    case Kind::kDate:
      return value.AsDate();
    case Kind::kText:
      return value.AsText();
    default:
      ThrowTypeMismatch();
  }
}

}  // namespace

Value Call::NotesValue(std::size_t i) const { return ToNotesValue(Arg(i)); }

ValueList Call::NotesValues(std::size_t i) const {
  const BridgeValue& value = Arg(i);
  ValueList values;
  if (value.GetKind() == Kind::kList) {
    for (const BridgeValue& element : value.AsList()) values.push_back(ToNotesValue(element));
  } else {
    values.push_back(ToNotesValue(value));
  }
  return values;
}

std::string Call::ClientPath(const std::string& server_path) const {
  return session_.Paths().ToClient(server_path);
}

BridgeValue Call::FromNotesValue(const Value& value) {
  switch (value.Kind()) {
    case ValueKind::kEmpty:
      return {};
    case ValueKind::kBool:
      return value.AsBool();
    case ValueKind::kInteger:
      return static_cast<int>(value.AsInteger());
    case ValueKind::kNumber:
      return value.AsNumber();
    case ValueKind::kDate:
      return value.AsDate();
    case ValueKind::kText:
      return value.AsText();
  }
  return {};
}

BridgeValue Call::FromNotesValues(const ValueList& values) {
  BridgeList list;
  list.reserve(values.size());
  for (const Value& value : values) list.push_back(FromNotesValue(value));
  return list;
}

// ---------------------------------------------------------------- registry

void Registry::AddCreator(const std::string& prog_id, Creator creator) {
  creators_[FoldName(prog_id)] = std::move(creator);
}

const TypeInfo* Registry::Find(std::type_index type) const {
  auto found = by_type_.find(type);
  return found == by_type_.end() ? nullptr : found->second;
}

const Registry::Creator* Registry::FindCreator(const std::string& prog_id) const {
  auto found = creators_.find(FoldName(prog_id));
  return found == creators_.end() ? nullptr : &found->second;
}

std::int32_t Registry::DispId(const std::string& member) const {
  std::string folded = FoldName(member);
  auto found = dispids_.find(folded);
  if (found != dispids_.end()) return found->second;
  names_.push_back(folded);
  auto id = static_cast<std::int32_t>(names_.size());
  dispids_.emplace(folded, id);
  return id;
}

const std::string* Registry::MemberName(std::int32_t dispid) const {
  if (dispid < 1 || static_cast<std::size_t>(dispid) > names_.size()) return nullptr;
  return &names_[static_cast<std::size_t>(dispid) - 1];
}

// ---------------------------------------------------------------- session

Reply Session::Handle(const Request& request) {
  if (!authenticated_) {
    if (!refused_ && request.op == Op::kHello && SameToken(request.text, token_)) {
      authenticated_ = true;
      return {};
    }
    refused_ = true;
    return Failure(error_number::kAutomation, "Automation error: the bridge refused the client");
  }
  try {
    Reply reply;
    switch (request.op) {
      case Op::kHello:
        break;
      case Op::kCreate: {
        const Registry::Creator* creator = registry_.FindCreator(request.text);
        if (creator == nullptr) {
          return Failure(error_number::kCannotCreateObject,
                         "ActiveX component can't create object");
        }
        BridgeList none;
        Call call(*this, CallKind::kMethod, none);
        reply.value = (*creator)(call, request.flag);
        break;
      }
      case Op::kResolve: {
        auto found = objects_.find(request.handle);
        if (found == objects_.end()) ThrowTypeMismatch();
        if (found->second.type->members.count(FoldName(request.text)) == 0) ThrowNoSuchMember();
        reply.value = static_cast<int>(registry_.DispId(request.text));
        break;
      }
      case Op::kInvoke:
        reply.value = Invoke(request);
        break;
      case Op::kRelease:
        objects_.erase(request.handle);
        break;
    }
    return reply;
  } catch (const AutomationError& error) {
    return Failure(error.Number(), error.what());
  } catch (const std::exception& error) {
    return Failure(error_number::kAutomation, std::string("Automation error: ") + error.what());
  }
}

BridgeValue Session::Invoke(const Request& request) {
  auto found = objects_.find(request.handle);
  if (found == objects_.end()) ThrowTypeMismatch();
  // A copy: the call may add objects, which can move the table's entries.
  Entry entry = found->second;
  const std::string* name = registry_.MemberName(request.dispid);
  if (name == nullptr) ThrowNoSuchMember();
  auto member = entry.type->members.find(*name);
  if (member == entry.type->members.end()) ThrowNoSuchMember();
  Call call(*this, request.kind, request.args);
  if (request.kind == CallKind::kPut || request.kind == CallKind::kPutRef) {
    if (!member->second.put) ThrowNoSuchMember();
    member->second.put(entry.object, call);
    return {};
  }
  if (!member->second.get) ThrowNoSuchMember();
  return member->second.get(entry.object, call);
}

}  // namespace rv::bridge
