#include "platform/windows/dispatch.h"

#include <oleauto.h>

#include <cmath>
#include <limits>
#include <utility>

#include "platform/windows/wide.h"

namespace rv::win {

namespace {

constexpr long kOverflow = 6;
constexpr long kOutOfMemory = 7;
constexpr long kObjectNotSet = 91;
constexpr long kNoSuchMember = 438;
constexpr long kNotOptional = 449;
constexpr long kWrongArguments = 450;
constexpr long kServerUnavailable = 462;

[[noreturn]] void TypeMismatch() {
  throw AutomationError(error_number::kTypeMismatch, "Type mismatch");
}

// Basic's texts for its own numbers; other numbers get the generic text.
std::string StandardText(long number) {
  switch (number) {
    case 5:
      return "Invalid procedure call or argument";
    case kOverflow:
      return "Overflow";
    case kOutOfMemory:
      return "Out of memory";
    case 9:
      return "Subscript out of range";
    case error_number::kTypeMismatch:
      return "Type mismatch";
    case kObjectNotSet:
      return "Object variable or With block variable not set";
    case error_number::kObjectRequired:
      return "Object required";
    case error_number::kCannotCreateObject:
      return "ActiveX component can't create object";
    case kNoSuchMember:
      return "Object doesn't support this property or method";
    case kNotOptional:
      return "Argument not optional";
    case kWrongArguments:
      return "Wrong number of arguments or invalid property assignment";
    case kServerUnavailable:
      return "The remote server machine does not exist or is unavailable";
    default:
      return "Application-defined or object-defined error";
  }
}

std::string SystemText(HRESULT hr) {
  wchar_t* buffer = nullptr;
  DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(hr), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length > 0 && buffer != nullptr) {
    text = Utf8(std::wstring_view(buffer, length));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
      text.pop_back();
    }
  }
  if (buffer != nullptr) ::LocalFree(buffer);
  return text;
}

std::string FromBstr(BSTR text) {
  if (text == nullptr) return "";
  return Utf8(std::wstring_view(text, ::SysStringLen(text)));
}

BSTR ToBstr(const std::string& text) {
  std::wstring wide = Wide(text);
  BSTR result = ::SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  if (result == nullptr) throw AutomationError(kOutOfMemory, StandardText(kOutOfMemory));
  return result;
}

void Check(HRESULT hr) {
  if (FAILED(hr)) throw ErrorFromHresult(hr, nullptr);
}

// Clears a VARIANT when it goes out of scope.
class VariantGuard {
 public:
  VariantGuard() { ::VariantInit(&value); }
  ~VariantGuard() { ::VariantClear(&value); }
  VariantGuard(const VariantGuard&) = delete;
  VariantGuard& operator=(const VariantGuard&) = delete;
  VARIANT value;
};

ComValue FromSafeArray(SAFEARRAY* array, VARTYPE element_type, DispatchChannel* channel,
                       const std::string& type) {
  ComList list;
  if (array == nullptr) return list;
  if (::SafeArrayGetDim(array) != 1) TypeMismatch();
  LONG lower = 0;
  LONG upper = -1;
  Check(::SafeArrayGetLBound(array, 1, &lower));
  Check(::SafeArrayGetUBound(array, 1, &upper));
  switch (element_type) {
    case VT_VARIANT:
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_I8:
    case VT_UI8:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_BSTR:
    case VT_BOOL:
    case VT_DISPATCH:
    case VT_UNKNOWN:
    case VT_ERROR:
    case VT_DECIMAL:
      break;
    default:
      TypeMismatch();  // elements that do not fit a VARIANT's value
  }
  for (LONG i = lower; i <= upper; ++i) {
    VariantGuard element;
    if (element_type == VT_DECIMAL) {
      // A DECIMAL fills the whole VARIANT, its type field included.
      DECIMAL decimal{};
      Check(::SafeArrayGetElement(array, &i, &decimal));
      V_DECIMAL(&element.value) = decimal;
      V_VT(&element.value) = VT_DECIMAL;
    } else if (element_type == VT_VARIANT) {
      Check(::SafeArrayGetElement(array, &i, &element.value));
    } else {
      // SafeArrayGetElement copies BSTRs and AddRefs interfaces: the guard
      // frees what it made.
      V_VT(&element.value) = element_type;
      Check(::SafeArrayGetElement(array, &i, &V_I4(&element.value)));
    }
    list.push_back(FromVariant(element.value, channel, type));
  }
  return list;
}

}  // namespace

// ---------------------------------------------------------------- channel

DISPID DispatchChannel::Resolve(IDispatch& object, const std::string& type,
                                const std::string& member) {
  auto key = std::make_pair(type, member);
  auto found = ids_.find(key);
  if (found != ids_.end()) return found->second;
  std::wstring wide = Wide(member);
  LPOLESTR names[] = {wide.data()};
  DISPID id = DISPID_UNKNOWN;
  ++lookups_;
  HRESULT hr = object.GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) {
    if (hr == DISP_E_UNKNOWNNAME || hr == DISP_E_MEMBERNOTFOUND) {
      throw AutomationError(kNoSuchMember, StandardText(kNoSuchMember));
    }
    throw ErrorFromHresult(hr, nullptr);
  }
  ids_.emplace(std::move(key), id);
  return id;
}

// ---------------------------------------------------------------- object

ComObject::ComObject(IDispatch* object, DispatchChannel* channel, std::string type)
    : object_(object), channel_(channel), type_(std::move(type)) {}

ComObject::ComObject(const ComObject& other)
    : object_(other.object_), channel_(other.channel_), type_(other.type_) {
  if (object_ != nullptr) object_->AddRef();
}

ComObject::ComObject(ComObject&& other) noexcept
    : object_(std::exchange(other.object_, nullptr)),
      channel_(other.channel_),
      type_(std::move(other.type_)) {}

ComObject& ComObject::operator=(ComObject other) noexcept {
  std::swap(object_, other.object_);
  std::swap(channel_, other.channel_);
  std::swap(type_, other.type_);
  return *this;
}

ComObject::~ComObject() {
  if (object_ != nullptr) object_->Release();
}

ComObject ComObject::As(const std::string& type) const {
  ComObject copy(*this);
  copy.type_ = type;
  return copy;
}

// ---------------------------------------------------------------- values

bool ComValue::AsBool() const {
  if (const bool* b = std::get_if<bool>(&data_)) return *b;
  if (const std::int32_t* i = std::get_if<std::int32_t>(&data_)) return *i != 0;
  if (const double* d = std::get_if<double>(&data_)) return *d != 0;
  TypeMismatch();
}

std::int32_t ComValue::AsInteger() const {
  if (const std::int32_t* i = std::get_if<std::int32_t>(&data_)) return *i;
  if (const bool* b = std::get_if<bool>(&data_)) return *b ? -1 : 0;
  if (const double* d = std::get_if<double>(&data_)) {
    double rounded = std::nearbyint(*d);  // half to even, as Basic's CLng
    if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
          rounded <= std::numeric_limits<std::int32_t>::max())) {
      throw AutomationError(kOverflow, StandardText(kOverflow));
    }
    return static_cast<std::int32_t>(rounded);
  }
  if (IsEmpty()) return 0;
  TypeMismatch();
}

double ComValue::AsNumber() const {
  if (const double* d = std::get_if<double>(&data_)) return *d;
  if (const std::int32_t* i = std::get_if<std::int32_t>(&data_)) return *i;
  if (const bool* b = std::get_if<bool>(&data_)) return *b ? -1 : 0;
  if (IsEmpty()) return 0;
  TypeMismatch();
}

DateTime ComValue::AsDate() const {
  if (const DateTime* d = std::get_if<DateTime>(&data_)) return *d;
  TypeMismatch();
}

const std::string& ComValue::AsText() const {
  if (const std::string* s = std::get_if<std::string>(&data_)) return *s;
  static const std::string kEmpty;
  if (IsEmpty()) return kEmpty;
  TypeMismatch();
}

const ComList& ComValue::AsList() const {
  if (const ComList* l = std::get_if<ComList>(&data_)) return *l;
  TypeMismatch();
}

const ComObject& ComValue::AsObject() const {
  if (const ComObject* o = std::get_if<ComObject>(&data_)) return *o;
  TypeMismatch();
}

Value ComValue::ToValue() const {
  switch (Kind()) {
    case ComKind::kEmpty:
    case ComKind::kNull:
    case ComKind::kMissing:
      return Value();
    case ComKind::kBool:
      return Value(std::get<bool>(data_) ? -1.0 : 0.0);
    case ComKind::kInteger:
      return Value(static_cast<double>(std::get<std::int32_t>(data_)));
    case ComKind::kNumber:
      return Value(std::get<double>(data_));
    case ComKind::kDate:
      return Value(std::get<DateTime>(data_));
    case ComKind::kText:
      return Value(std::get<std::string>(data_));
    case ComKind::kList:
    case ComKind::kObject:
      break;
  }
  TypeMismatch();
}

ComValue ComValue::FromValue(const Value& value) {
  switch (value.Kind()) {
    case ValueKind::kEmpty:
      return ComValue();
    case ValueKind::kBool:
      return ComValue(value.AsBool());
    case ValueKind::kInteger:
      return ComValue(static_cast<int>(value.AsInteger()));
    case ValueKind::kNumber:
      return ComValue(value.AsNumber());
    case ValueKind::kDate:
      return ComValue(value.AsDate());
    case ValueKind::kText:
      return ComValue(value.AsText());
  }
  return ComValue();
}

void ToVariant(const ComValue& value, VARIANT* out) {
  ::VariantInit(out);
  switch (value.Kind()) {
    case ComKind::kEmpty:
      return;
    case ComKind::kNull:
      V_VT(out) = VT_NULL;
      return;
    case ComKind::kMissing:
      V_VT(out) = VT_ERROR;
      V_ERROR(out) = DISP_E_PARAMNOTFOUND;
      return;
    case ComKind::kBool:
      V_VT(out) = VT_BOOL;
      V_BOOL(out) = value.AsBool() ? VARIANT_TRUE : VARIANT_FALSE;
      return;
    case ComKind::kInteger:
      V_VT(out) = VT_I4;
      V_I4(out) = value.AsInteger();
      return;
    case ComKind::kNumber:
      V_VT(out) = VT_R8;
      V_R8(out) = value.AsNumber();
      return;
    case ComKind::kDate:
      V_VT(out) = VT_DATE;
      V_DATE(out) = value.AsDate().serial;
      return;
    case ComKind::kText:
      V_BSTR(out) = ToBstr(value.AsText());
      V_VT(out) = VT_BSTR;
      return;
    case ComKind::kObject: {
      IDispatch* object = value.AsObject().Get();
      if (object != nullptr) object->AddRef();
      V_VT(out) = VT_DISPATCH;
      V_DISPATCH(out) = object;
      return;
    }
    case ComKind::kList: {
      const ComList& list = value.AsList();
      SAFEARRAY* array = ::SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(list.size()));
      if (array == nullptr) throw AutomationError(kOutOfMemory, StandardText(kOutOfMemory));
      for (LONG i = 0; i < static_cast<LONG>(list.size()); ++i) {
        VARIANT element;
        try {
          ToVariant(list[static_cast<std::size_t>(i)], &element);
        } catch (...) {
          ::SafeArrayDestroy(array);
          throw;
        }
        HRESULT hr = ::SafeArrayPutElement(array, &i, &element);  // copies the element
        ::VariantClear(&element);
        if (FAILED(hr)) {
          ::SafeArrayDestroy(array);
          Check(hr);
        }
      }
      V_VT(out) = VT_ARRAY | VT_VARIANT;
      V_ARRAY(out) = array;
      return;
    }
  }
}

ComValue FromVariant(const VARIANT& variant, DispatchChannel* channel, const std::string& type) {
  if ((V_VT(&variant) & VT_BYREF) != 0) {
    VariantGuard direct;
    Check(::VariantCopyInd(&direct.value, const_cast<VARIANT*>(&variant)));
    return FromVariant(direct.value, channel, type);
  }
  if ((V_VT(&variant) & VT_ARRAY) != 0) {
    return FromSafeArray(V_ARRAY(&variant), static_cast<VARTYPE>(V_VT(&variant) & VT_TYPEMASK),
                         channel, type);
  }
  switch (V_VT(&variant)) {
    case VT_EMPTY:
      return ComValue();
    case VT_NULL:
      return ComValue(ComNull{});
    case VT_BOOL:
      return ComValue(V_BOOL(&variant) != VARIANT_FALSE);
    case VT_I1:
      return ComValue(static_cast<int>(V_I1(&variant)));
    case VT_UI1:
      return ComValue(static_cast<int>(V_UI1(&variant)));
    case VT_I2:
      return ComValue(static_cast<int>(V_I2(&variant)));
    case VT_UI2:
      return ComValue(static_cast<int>(V_UI2(&variant)));
    case VT_I4:
      return ComValue(static_cast<int>(V_I4(&variant)));
    case VT_INT:
      return ComValue(static_cast<int>(V_INT(&variant)));
    case VT_UI4:
    case VT_UINT:
    case VT_I8:
    case VT_UI8:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DECIMAL: {
      VariantGuard number;
      Check(::VariantChangeType(&number.value, const_cast<VARIANT*>(&variant), 0, VT_R8));
      double d = V_R8(&number.value);
      // Whole numbers that fit stay integers, as the server meant them.
      bool integral_type = V_VT(&variant) == VT_UI4 || V_VT(&variant) == VT_UINT ||
                           V_VT(&variant) == VT_I8 || V_VT(&variant) == VT_UI8;
      if (integral_type && d >= std::numeric_limits<std::int32_t>::min() &&
          d <= std::numeric_limits<std::int32_t>::max()) {
        return ComValue(static_cast<int>(d));
      }
      return ComValue(d);
    }
    case VT_DATE:
      return ComValue(DateTime{V_DATE(&variant)});
    case VT_BSTR:
      return ComValue(FromBstr(V_BSTR(&variant)));
    case VT_DISPATCH: {
      IDispatch* object = V_DISPATCH(&variant);
      if (object != nullptr) object->AddRef();
      return ComValue(ComObject(object, channel, type));
    }
    case VT_UNKNOWN: {
      IUnknown* unknown = V_UNKNOWN(&variant);
      IDispatch* object = nullptr;
      if (unknown != nullptr &&
          FAILED(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&object)))) {
        TypeMismatch();
      }
      return ComValue(ComObject(object, channel, type));
    }
    case VT_ERROR:
      if (V_ERROR(&variant) == DISP_E_PARAMNOTFOUND) return ComValue(ComMissing{});
      throw ErrorFromHresult(V_ERROR(&variant), nullptr);
    default:
      TypeMismatch();
  }
}

// ---------------------------------------------------------------- errors

AutomationError ErrorFromHresult(HRESULT hr, EXCEPINFO* info) {
  if (hr == DISP_E_EXCEPTION && info != nullptr) {
    if (info->pfnDeferredFillIn != nullptr) info->pfnDeferredFillIn(info);
    std::string description = FromBstr(info->bstrDescription);
    long number = 0;
    if (info->wCode != 0) {
      number = info->wCode;
    } else if (HRESULT_FACILITY(info->scode) == FACILITY_CONTROL) {
      number = HRESULT_CODE(info->scode);
    } else if (info->scode != 0) {
      number = info->scode;
    } else {
      number = error_number::kAutomation;
    }
    ::SysFreeString(info->bstrSource);
    ::SysFreeString(info->bstrDescription);
    ::SysFreeString(info->bstrHelpFile);
    info->bstrSource = info->bstrDescription = info->bstrHelpFile = nullptr;
    if (description.empty()) {
      description = number > 0 && number < 65536 ? StandardText(number) : SystemText(number);
      if (description.empty()) description = "Automation error";
    }
    return AutomationError(number, description);
  }
  switch (hr) {
    case DISP_E_UNKNOWNNAME:
    case DISP_E_MEMBERNOTFOUND:
      return AutomationError(kNoSuchMember, StandardText(kNoSuchMember));
    case DISP_E_TYPEMISMATCH:
    case DISP_E_BADVARTYPE:
      return AutomationError(error_number::kTypeMismatch,
                             StandardText(error_number::kTypeMismatch));
    case DISP_E_BADPARAMCOUNT:
      return AutomationError(kWrongArguments, StandardText(kWrongArguments));
    case DISP_E_PARAMNOTOPTIONAL:
      return AutomationError(kNotOptional, StandardText(kNotOptional));
    case DISP_E_OVERFLOW:
      return AutomationError(kOverflow, StandardText(kOverflow));
    case E_OUTOFMEMORY:
      return AutomationError(kOutOfMemory, StandardText(kOutOfMemory));
    case REGDB_E_CLASSNOTREG:
    case CO_E_CLASSSTRING:
    case CO_E_SERVER_EXEC_FAILURE:
    case CO_E_APPNOTFOUND:
      return AutomationError(error_number::kCannotCreateObject,
                             StandardText(error_number::kCannotCreateObject));
    case RPC_E_DISCONNECTED:
    case RPC_E_SERVERFAULT:
    case HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE):
    case HRESULT_FROM_WIN32(RPC_S_CALL_FAILED):
      return AutomationError(kServerUnavailable, StandardText(kServerUnavailable));
    default:
      break;
  }
  if (HRESULT_FACILITY(hr) == FACILITY_CONTROL) {
    long number = HRESULT_CODE(hr);
    return AutomationError(number, StandardText(number));
  }
  std::string text = SystemText(hr);
  return AutomationError(hr, text.empty() ? "Automation error" : "Automation error\r\n" + text);
}

void ThrowNothing() { throw AutomationError(kObjectNotSet, StandardText(kObjectNotSet)); }

// ---------------------------------------------------------------- calls

namespace {

ComValue InvokeMember(const ComObject& object, const std::string& member, const ComList& args,
                      WORD flags, const std::string& result_type) {
  if (object.IsNothing()) ThrowNothing();
  DispatchChannel* channel = object.Channel();
  DISPID id = channel->Resolve(*object.Get(), object.Type(), member);

  // Trailing omitted arguments are not passed: the server takes its defaults.
  std::size_t count = args.size();
  while (count > 0 && args[count - 1].Kind() == ComKind::kMissing) --count;
  std::vector<VARIANT> reversed(count);
  for (VARIANT& v : reversed) ::VariantInit(&v);
  struct Clear {
    std::vector<VARIANT>& values;
    ~Clear() {
      for (VARIANT& v : values) ::VariantClear(&v);
    }
  } clear{reversed};
  for (std::size_t i = 0; i < count; ++i) ToVariant(args[i], &reversed[count - 1 - i]);

  DISPPARAMS params{};
  params.rgvarg = reversed.empty() ? nullptr : reversed.data();
  params.cArgs = static_cast<UINT>(count);
  DISPID named_put = DISPID_PROPERTYPUT;
  const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  if (put) {
    params.rgdispidNamedArgs = &named_put;
    params.cNamedArgs = 1;
  }
  VariantGuard result;
  EXCEPINFO info{};
  UINT bad_argument = 0;
  channel->CountInvoke();
  HRESULT hr = object.Get()->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params,
                                    put ? nullptr : &result.value, &info, &bad_argument);
  if (FAILED(hr)) throw ErrorFromHresult(hr, &info);
  return FromVariant(result.value, channel, result_type);
}

}  // namespace

ComValue Call(const ComObject& object, const std::string& member, const ComList& args,
              const std::string& result_type) {
  return InvokeMember(object, member, args, DISPATCH_METHOD | DISPATCH_PROPERTYGET, result_type);
}

void Put(const ComObject& object, const std::string& member, const ComValue& value) {
  InvokeMember(object, member, {value}, DISPATCH_PROPERTYPUT, "");
}

void PutRef(const ComObject& object, const std::string& member, const ComObject& value) {
  InvokeMember(object, member, {ComValue(value)}, DISPATCH_PROPERTYPUTREF, "");
}

ComObject CallObject(const ComObject& object, const std::string& member,
                     const std::string& result_type, const ComList& args) {
  ComValue result = Call(object, member, args, result_type);
  if (result.IsEmpty()) return ComObject(nullptr, object.Channel(), result_type);
  return result.AsObject();
}

ComObject RequireObject(const ComObject& object, const std::string& member,
                        const std::string& result_type, const ComList& args) {
  ComObject result = CallObject(object, member, result_type, args);
  if (result.IsNothing()) ThrowNothing();
  return result;
}

namespace {

bool ClassOf(const std::string& prog_id, CLSID* clsid) {
  std::wstring wide = Wide(prog_id);
  return SUCCEEDED(::CLSIDFromProgID(wide.c_str(), clsid));
}

[[noreturn]] void CannotCreate() {
  throw AutomationError(error_number::kCannotCreateObject,
                        StandardText(error_number::kCannotCreateObject));
}

}  // namespace

ComObject CreateByProgId(const std::string& prog_id, DispatchChannel* channel,
                         const std::string& type, const IID* interface_id) {
  CLSID clsid;
  if (!ClassOf(prog_id, &clsid)) CannotCreate();
  const DWORD context = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER;
  IDispatch* object = nullptr;
  if (interface_id == nullptr) {
    HRESULT hr = ::CoCreateInstance(clsid, nullptr, context, IID_IDispatch,
                                    reinterpret_cast<void**>(&object));
    if (FAILED(hr) || object == nullptr) CannotCreate();
    return ComObject(object, channel, type);
  }
  IUnknown* bound = nullptr;
  HRESULT hr =
      ::CoCreateInstance(clsid, nullptr, context, *interface_id, reinterpret_cast<void**>(&bound));
  if (FAILED(hr) || bound == nullptr) CannotCreate();
  hr = bound->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&object));
  bound->Release();
  if (FAILED(hr) || object == nullptr) CannotCreate();
  return ComObject(object, channel, type);
}

ComObject ActiveByProgId(const std::string& prog_id, DispatchChannel* channel,
                         const std::string& type) {
  CLSID clsid;
  if (!ClassOf(prog_id, &clsid)) return ComObject(nullptr, channel, type);
  IUnknown* unknown = nullptr;
  if (FAILED(::GetActiveObject(clsid, nullptr, &unknown)) || unknown == nullptr) {
    return ComObject(nullptr, channel, type);
  }
  IDispatch* object = nullptr;
  HRESULT hr = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&object));
  unknown->Release();
  if (FAILED(hr)) object = nullptr;
  return ComObject(object, channel, type);
}

}  // namespace rv::win
