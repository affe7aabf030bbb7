#pragma once

// The values that cross the object bridge between a COM client of the
// stand-ins (a Windows program under Wine) and the bridge server that holds
// the stand-ins' objects: what a VARIANT can hold, objects as handles.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "shared/value.h"  // DateTime

namespace rv::bridge {

// VT_NULL.
struct Null {
  friend bool operator==(const Null&, const Null&) = default;
};
// An argument left out (DISP_E_PARAMNOTFOUND).
struct Missing {
  friend bool operator==(const Missing&, const Missing&) = default;
};
// An object of the server; handle 0 is Nothing.
struct ObjectRef {
  std::uint32_t handle = 0;
  friend bool operator==(const ObjectRef&, const ObjectRef&) = default;
};

enum class Kind : std::uint8_t {
  kEmpty,
  kNull,
  kBool,
  kInteger,
  kNumber,
  kDate,
  kText,
  kList,
  kObject,
  kMissing
};

class BridgeValue;
using BridgeList = std::vector<BridgeValue>;

class BridgeValue {
 public:
  BridgeValue() = default;
  BridgeValue(Null) : data_(Null{}) {}                         // NOLINT
  BridgeValue(Missing) : data_(Missing{}) {}                   // NOLINT
  BridgeValue(bool b) : data_(b) {}                            // NOLINT
  BridgeValue(int i) : data_(static_cast<std::int32_t>(i)) {}  // NOLINT
  BridgeValue(std::int64_t) = delete;                          // say which 32 bits are meant
  BridgeValue(double d) : data_(d) {}                          // NOLINT
  BridgeValue(DateTime d) : data_(d) {}                        // NOLINT
  BridgeValue(std::string s) : data_(std::move(s)) {}          // NOLINT
  BridgeValue(const char* s) : data_(std::string(s)) {}        // NOLINT
  BridgeValue(BridgeList l) : data_(std::move(l)) {}           // NOLINT
  BridgeValue(ObjectRef o) : data_(o) {}                       // NOLINT

  Kind GetKind() const { return static_cast<Kind>(data_.index()); }
  bool IsEmpty() const { return GetKind() == Kind::kEmpty; }

  // The held alternative; the wrong kind is a programming error
  // (std::bad_variant_access): check GetKind() first.
  bool AsBool() const { return std::get<bool>(data_); }
  std::int32_t AsInteger() const { return std::get<std::int32_t>(data_); }
  double AsNumber() const { return std::get<double>(data_); }
  DateTime AsDate() const { return std::get<DateTime>(data_); }
  const std::string& AsText() const { return std::get<std::string>(data_); }
  const BridgeList& AsList() const { return std::get<BridgeList>(data_); }
  ObjectRef AsObject() const { return std::get<ObjectRef>(data_); }

  friend bool operator==(const BridgeValue&, const BridgeValue&) = default;

 private:
  std::variant<std::monostate, Null, bool, std::int32_t, double, DateTime, std::string, BridgeList,
               ObjectRef, Missing>
      data_;
};

}  // namespace rv::bridge
