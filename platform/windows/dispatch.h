#pragma once

// A late-bound IDispatch client: objects called by member name, each name
// resolved once per object type and cached as its DISPID, one Invoke per
// operation. Values cross as ComValue (our side of a VARIANT); every failure
// becomes AutomationError with the number and text a Basic client shows.

#include "platform/windows/win32.h"
// windows.h first
#include <oaidl.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "shared/automation_error.h"
#include "shared/value.h"

namespace rv::win {

// The DISPIDs of one object type, and the calls made through one channel
// (a Notes binding, MindManager). Shared by every object of the channel.
class DispatchChannel {
 public:
  explicit DispatchChannel(std::string name) : name_(std::move(name)) {}
  DispatchChannel(const DispatchChannel&) = delete;
  DispatchChannel& operator=(const DispatchChannel&) = delete;

  const std::string& Name() const { return name_; }
  // Invoke calls made so far.
  long Invokes() const { return invokes_; }
  // GetIDsOfNames calls made so far (one per type and member).
  long NameLookups() const { return lookups_; }
  // Every call that crossed to the server.
  long Calls() const { return invokes_ + lookups_; }

  // The DISPID of a member of an object type; resolved with `object` the
  // first time. Throws 438 when the object does not know the name.
  DISPID Resolve(IDispatch& object, const std::string& type, const std::string& member);
  void CountInvoke() { ++invokes_; }

 private:
  std::string name_;
  std::map<std::pair<std::string, std::string>, DISPID> ids_;
  long invokes_ = 0;
  long lookups_ = 0;
};

// One IDispatch reference (AddRef on copy, Release on destruction) with the
// type its names are cached under. A default-made or null one is Nothing.
class ComObject {
 public:
  ComObject() = default;
  // Takes over one reference of `object` (may be null: Nothing).
  ComObject(IDispatch* object, DispatchChannel* channel, std::string type);
  ComObject(const ComObject& other);
  ComObject(ComObject&& other) noexcept;
  ComObject& operator=(ComObject other) noexcept;
  ~ComObject();

  bool IsNothing() const { return object_ == nullptr; }
  IDispatch* Get() const { return object_; }
  DispatchChannel* Channel() const { return channel_; }
  const std::string& Type() const { return type_; }
  // The same reference seen as another object type (for the DISPID cache).
  ComObject As(const std::string& type) const;

 private:
  IDispatch* object_ = nullptr;
  DispatchChannel* channel_ = nullptr;
  std::string type_;
};

class ComValue;
using ComList = std::vector<ComValue>;

// An argument left out (passed as DISP_E_PARAMNOTFOUND, or dropped at the end).
struct ComMissing {
  friend bool operator==(const ComMissing&, const ComMissing&) = default;
};
// VT_NULL.
struct ComNull {
  friend bool operator==(const ComNull&, const ComNull&) = default;
};

enum class ComKind {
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

// A value crossing IDispatch: Empty, Null, Boolean, 32-bit integer, double,
// date (serial days, as VT_DATE is), UTF-8 text (BSTR), a list (SAFEARRAY of
// VARIANT), an object (Nothing included) or an omitted argument.
class ComValue {
 public:
  ComValue() = default;
  ComValue(ComNull) : data_(ComNull{}) {}                    // NOLINT
  ComValue(ComMissing) : data_(ComMissing{}) {}              // NOLINT
  ComValue(bool b) : data_(b) {}                             // NOLINT
  ComValue(int i) : data_(static_cast<std::int32_t>(i)) {}   // NOLINT
  ComValue(long i) : data_(static_cast<std::int32_t>(i)) {}  // NOLINT
  ComValue(double d) : data_(d) {}                           // NOLINT
  ComValue(DateTime d) : data_(d) {}                         // NOLINT
  ComValue(std::string s) : data_(std::move(s)) {}           // NOLINT
  ComValue(const char* s) : data_(std::string(s)) {}         // NOLINT
  ComValue(ComList l) : data_(std::move(l)) {}               // NOLINT
  ComValue(ComObject o) : data_(std::move(o)) {}             // NOLINT

  ComKind Kind() const { return static_cast<ComKind>(data_.index()); }
  bool IsEmpty() const { return Kind() == ComKind::kEmpty; }

  // The held alternative; the wrong kind throws AutomationError 13.
  bool AsBool() const;
  std::int32_t AsInteger() const;  // also a whole double, a boolean (-1/0)
  double AsNumber() const;         // also an integer
  DateTime AsDate() const;
  const std::string& AsText() const;
  const ComList& AsList() const;
  // An object (Nothing included); any other kind throws 13.
  const ComObject& AsObject() const;

  // A Notes item value: Empty, text, number, date (booleans as -1/0).
  Value ToValue() const;
  static ComValue FromValue(const Value& value);

 private:
  std::variant<std::monostate, ComNull, bool, std::int32_t, double, DateTime, std::string, ComList,
               ComObject, ComMissing>
      data_;
};

// The conversions to and from VARIANT (exposed for the tests).
// Writes `value` into `out` (VariantInit'ed); the caller clears it.
void ToVariant(const ComValue& value, VARIANT* out);
// Reads a VARIANT; objects come back under `channel` with type `type`.
ComValue FromVariant(const VARIANT& variant, DispatchChannel* channel, const std::string& type);

// The AutomationError for a failed call: EXCEPINFO's own number and text
// when the server raised one, Basic's numbers for the standard HRESULTs.
// Frees the strings of `info`.
AutomationError ErrorFromHresult(HRESULT hr, EXCEPINFO* info);

// Raised when an object is needed and Nothing came back.
[[noreturn]] void ThrowNothing();

// Calls on one object: a property get or a method call that returns a value,
// a property put. Trailing omitted arguments are not passed at all.
ComValue Call(const ComObject& object, const std::string& member, const ComList& args = {},
              const std::string& result_type = "");
void Put(const ComObject& object, const std::string& member, const ComValue& value);
// A property that takes an object reference (Basic's Set x.Member = object).
void PutRef(const ComObject& object, const std::string& member, const ComObject& value);

// The object a call returns: Nothing gives Nothing, a non-object throws 13.
ComObject CallObject(const ComObject& object, const std::string& member,
                     const std::string& result_type, const ComList& args = {});
// As CallObject, but Nothing throws 91.
ComObject RequireObject(const ComObject& object, const std::string& member,
                        const std::string& result_type, const ComList& args = {});

// Creates an object by ProgID (in-process or local server); throws 429 when
// it is not registered or cannot be started. With `interface_id` the object
// is created for that interface (as a caller bound to it does) and then
// called through its IDispatch side; 429 as well when it lacks either.
ComObject CreateByProgId(const std::string& prog_id, DispatchChannel* channel,
                         const std::string& type, const IID* interface_id = nullptr);
// The running instance registered for a ProgID; Nothing when none runs.
ComObject ActiveByProgId(const std::string& prog_id, DispatchChannel* channel,
                         const std::string& type);

}  // namespace rv::win
