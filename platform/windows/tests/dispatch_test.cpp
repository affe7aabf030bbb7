#include "platform/windows/dispatch.h"

#include <gtest/gtest.h>
#include <oleauto.h>

#include <functional>
#include <map>
#include <string>

#include "platform/windows/tests/fake_dispatch.h"
#include "platform/windows/wide.h"

namespace rv::win {
namespace {

const auto* const g_com = ::testing::AddGlobalTestEnvironment(new testing::ComEnvironment);

// Objects of the test server alive right now: every AddRef must be matched.
int g_live_objects = 0;

// An in-process IDispatch with a few members: Echo(x) returns its argument,
// ArgCount(...) the number of arguments passed, Child / Nothing return an
// object / Nothing, Value is a read-write property, Raise(kind) fails.
class TestServer final : public testing::FakeDispatch {
 public:
  TestServer() { ++g_live_objects; }
  ~TestServer() {
    ::VariantClear(&value_);
    --g_live_objects;
  }

  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override {
    ++lookups;
    for (UINT i = 0; i < count; ++i) {
      auto found = Members().find(Utf8(names[i]));
      if (found == Members().end()) {
        ids[i] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
      }
      ids[i] = found->second;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* info, UINT*) override {
    ++invokes;
    last_flags = flags;
    switch (id) {
      case 1:  // Echo
        if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
        return ::VariantCopy(result, &params->rgvarg[0]);
      case 2:  // ArgCount
        V_VT(result) = VT_I4;
        V_I4(result) = static_cast<LONG>(params->cArgs);
        // The arguments, last first: a missing one in the middle is VT_ERROR.
        missing_positions.clear();
        for (UINT i = 0; i < params->cArgs; ++i) {
          const VARIANT& v = params->rgvarg[params->cArgs - 1 - i];
          if (V_VT(&v) == VT_ERROR && V_ERROR(&v) == DISP_E_PARAMNOTFOUND) {
            missing_positions.push_back(static_cast<int>(i));
          }
        }
        return S_OK;
      case 3:  // Child
        V_VT(result) = VT_DISPATCH;
        V_DISPATCH(result) = new TestServer();
        V_DISPATCH(result)->AddRef();
        return S_OK;
      case 4:  // Nothing
        V_VT(result) = VT_DISPATCH;
        V_DISPATCH(result) = nullptr;
        return S_OK;
      case 5:  // Value
        if ((flags & DISPATCH_PROPERTYPUT) != 0) {
          if (params->cNamedArgs != 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) {
            return DISP_E_PARAMNOTOPTIONAL;
          }
          ::VariantClear(&value_);
          return ::VariantCopy(&value_, &params->rgvarg[0]);
        }
        return ::VariantCopy(result, &value_);
      case 6:  // Raise(kind)
        return Raise(V_I4(&params->rgvarg[0]), info);
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }

  int lookups = 0;
  int invokes = 0;
  WORD last_flags = 0;
  std::vector<int> missing_positions;

 private:
  static const std::map<std::string, DISPID>& Members() {
    static const std::map<std::string, DISPID> members = {
        {"Echo", 1}, {"ArgCount", 2}, {"Child", 3}, {"Nothing", 4}, {"Value", 5}, {"Raise", 6}};
    return members;
  }

  static HRESULT Raise(int kind, EXCEPINFO* info) {
    switch (kind) {
      case 1:  // an application error with its own number and text (wCode)
        info->wCode = 4005;
        info->bstrDescription = ::SysAllocString(L"Database has not been opened yet");
        info->bstrSource = ::SysAllocString(L"NotesDatabase");
        return DISP_E_EXCEPTION;
      case 2:  // a Basic-style error in scode
        info->scode = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, 4091);
        info->bstrDescription = ::SysAllocString(L"Invalid universal id: \u00e4");
        return DISP_E_EXCEPTION;
      case 3:  // an exception without a text
        info->scode = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, 91);
        return DISP_E_EXCEPTION;
      case 4:
        return DISP_E_TYPEMISMATCH;
      case 5:
        return RPC_E_DISCONNECTED;
      case 6:
        return E_FAIL;
      case 7:
        return DISP_E_PARAMNOTOPTIONAL;
      default:
        return E_INVALIDARG;
    }
  }

  VARIANT value_{};
};

class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = new TestServer();
    server_->AddRef();
    object_ = ComObject(server_, &channel_, "Test");
  }
  void TearDown() override {
    object_ = ComObject();
    EXPECT_EQ(g_live_objects, 0) << "an object reference was not released";
  }

  DispatchChannel channel_{"test"};
  TestServer* server_ = nullptr;
  ComObject object_;
};

// ---------------------------------------------------------------- conversions

struct RoundTrip {
  const char* name;
  ComValue value;
};

TEST_F(DispatchTest, EveryKindCrossesInvokeAndComesBackTheSame) {
  const RoundTrip cases[] = {
      {"empty", ComValue()},
      {"null", ComValue(ComNull{})},
      {"true", ComValue(true)},
      {"false", ComValue(false)},
      {"integer", ComValue(-2147483647 - 1)},
      {"number", ComValue(3.25)},
      {"date", ComValue(DateTime{46034.75})},
      {"text", ComValue("Grüße € \xF0\x9F\x98\x80")},
      {"text with zero", ComValue(std::string("a\0b", 3))},
      {"empty text", ComValue("")},
      {"list", ComValue(ComList{ComValue("x"), ComValue(2), ComValue(DateTime{1.5}), ComValue()})},
      {"empty list", ComValue(ComList{})},
      {"nested list", ComValue(ComList{ComValue(ComList{ComValue(1.5)})})},
  };
  for (const RoundTrip& row : cases) {
    SCOPED_TRACE(row.name);
    ComValue back = Call(object_, "Echo", {row.value});
    ASSERT_EQ(back.Kind(), row.value.Kind());
    switch (row.value.Kind()) {
      case ComKind::kBool:
        EXPECT_EQ(back.AsBool(), row.value.AsBool());
        break;
      case ComKind::kInteger:
        EXPECT_EQ(back.AsInteger(), row.value.AsInteger());
        break;
      case ComKind::kNumber:
        EXPECT_EQ(back.AsNumber(), row.value.AsNumber());
        break;
      case ComKind::kDate:
        EXPECT_EQ(back.AsDate(), row.value.AsDate());
        break;
      case ComKind::kText:
        EXPECT_EQ(back.AsText(), row.value.AsText());
        break;
      case ComKind::kList: {
        ASSERT_EQ(back.AsList().size(), row.value.AsList().size());
        for (std::size_t i = 0; i < back.AsList().size(); ++i) {
          EXPECT_EQ(back.AsList()[i].Kind(), row.value.AsList()[i].Kind()) << "element " << i;
        }
        break;
      }
      default:
        break;
    }
  }
}

TEST_F(DispatchTest, AnObjectArgumentIsPassedAndReturnedWithItsReferencesBalanced) {
  ComObject child = RequireObject(object_, "Child", "Test");
  EXPECT_EQ(g_live_objects, 2);
  ComValue back = Call(object_, "Echo", {ComValue(child)}, "Test");
  EXPECT_EQ(back.AsObject().Get(), child.Get());
  ComValue nothing = Call(object_, "Echo", {ComValue(ComObject())});
  EXPECT_TRUE(nothing.AsObject().IsNothing());
}

// Native kinds a server may answer with, read through FromVariant.
TEST(VariantKinds, ServerKindsBecomeOurValues) {
  struct Row {
    const char* name;
    std::function<void(VARIANT*)> make;
    ComKind kind;
    double number;  // for numbers and integers
  };
  const Row rows[] = {
      {"VT_I1",
       [](VARIANT* v) {
         V_VT(v) = VT_I1;
         V_I1(v) = -5;
       },
       ComKind::kInteger, -5},
      {"VT_UI1",
       [](VARIANT* v) {
         V_VT(v) = VT_UI1;
         V_UI1(v) = 200;
       },
       ComKind::kInteger, 200},
      {"VT_I2",
       [](VARIANT* v) {
         V_VT(v) = VT_I2;
         V_I2(v) = -300;
       },
       ComKind::kInteger, -300},
      {"VT_UI2",
       [](VARIANT* v) {
         V_VT(v) = VT_UI2;
         V_UI2(v) = 60000;
       },
       ComKind::kInteger, 60000},
      {"VT_I4",
       [](VARIANT* v) {
         V_VT(v) = VT_I4;
         V_I4(v) = 70000;
       },
       ComKind::kInteger, 70000},
      {"VT_INT",
       [](VARIANT* v) {
         V_VT(v) = VT_INT;
         V_INT(v) = 7;
       },
       ComKind::kInteger, 7},
      {"VT_UI4 small",
       [](VARIANT* v) {
         V_VT(v) = VT_UI4;
         V_UI4(v) = 9;
       },
       ComKind::kInteger, 9},
      {"VT_UI4 large",
       [](VARIANT* v) {
         V_VT(v) = VT_UI4;
         V_UI4(v) = 4000000000u;
       },
       ComKind::kNumber, 4000000000.0},
      {"VT_UINT",
       [](VARIANT* v) {
         V_VT(v) = VT_UINT;
         V_UINT(v) = 12;
       },
       ComKind::kInteger, 12},
      {"VT_UI8",
       [](VARIANT* v) {
         V_VT(v) = VT_UI8;
         V_UI8(v) = 1ull << 40;
       },
       ComKind::kNumber, 1099511627776.0},
      {"VT_I8",
       [](VARIANT* v) {
         V_VT(v) = VT_I8;
         V_I8(v) = 193;
       },
       ComKind::kInteger, 193},
      {"VT_R4",
       [](VARIANT* v) {
         V_VT(v) = VT_R4;
         V_R4(v) = 0.5f;
       },
       ComKind::kNumber, 0.5},
      {"VT_R8",
       [](VARIANT* v) {
         V_VT(v) = VT_R8;
         V_R8(v) = -1e300;
       },
       ComKind::kNumber, -1e300},
      {"VT_CY",
       [](VARIANT* v) {
         V_VT(v) = VT_CY;
         V_CY(v).int64 = 12345;
       },
       ComKind::kNumber, 1.2345},
      {"VT_DECIMAL",
       [](VARIANT* v) {
         VARIANT r8;
         ::VariantInit(&r8);
         V_VT(&r8) = VT_R8;
         V_R8(&r8) = 2.5;
         ::VariantChangeType(v, &r8, 0, VT_DECIMAL);
       },
       ComKind::kNumber, 2.5},
      {"VT_BOOL",
       [](VARIANT* v) {
         V_VT(v) = VT_BOOL;
         V_BOOL(v) = VARIANT_TRUE;
       },
       ComKind::kBool, 0},
      {"VT_DATE",
       [](VARIANT* v) {
         V_VT(v) = VT_DATE;
         V_DATE(v) = 2.25;
       },
       ComKind::kDate, 0},
      {"VT_BSTR null",
       [](VARIANT* v) {
         V_VT(v) = VT_BSTR;
         V_BSTR(v) = nullptr;
       },
       ComKind::kText, 0},
      {"VT_DISPATCH null",
       [](VARIANT* v) {
         V_VT(v) = VT_DISPATCH;
         V_DISPATCH(v) = nullptr;
       },
       ComKind::kObject, 0},
      {"VT_UNKNOWN null",
       [](VARIANT* v) {
         V_VT(v) = VT_UNKNOWN;
         V_UNKNOWN(v) = nullptr;
       },
       ComKind::kObject, 0},
      {"VT_ERROR missing",
       [](VARIANT* v) {
         V_VT(v) = VT_ERROR;
         V_ERROR(v) = DISP_E_PARAMNOTFOUND;
       },
       ComKind::kMissing, 0},
      {"SAFEARRAY of BSTR",
       [](VARIANT* v) {
         SAFEARRAY* array = ::SafeArrayCreateVector(VT_BSTR, 1, 2);
         LONG i = 1;
         BSTR a = ::SysAllocString(L"a");
         ::SafeArrayPutElement(array, &i, a);
         ::SysFreeString(a);
         V_VT(v) = VT_ARRAY | VT_BSTR;
         V_ARRAY(v) = array;
       },
       ComKind::kList, 2},
      {"SAFEARRAY of DECIMAL",
       [](VARIANT* v) {
         SAFEARRAY* array = ::SafeArrayCreateVector(VT_DECIMAL, 0, 2);
         V_VT(v) = VT_ARRAY | VT_DECIMAL;
         V_ARRAY(v) = array;
       },
       ComKind::kList, 2},
      {"SAFEARRAY of R8",
       [](VARIANT* v) {
         SAFEARRAY* array = ::SafeArrayCreateVector(VT_R8, 0, 3);
         V_VT(v) = VT_ARRAY | VT_R8;
         V_ARRAY(v) = array;
       },
       ComKind::kList, 3},
  };
  DispatchChannel channel("test");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    VARIANT v;
    ::VariantInit(&v);
    row.make(&v);
    ComValue value = FromVariant(v, &channel, "Test");
    EXPECT_EQ(value.Kind(), row.kind);
    if (row.kind == ComKind::kInteger) {
      EXPECT_EQ(value.AsInteger(), row.number);
    } else if (row.kind == ComKind::kNumber) {
      EXPECT_DOUBLE_EQ(value.AsNumber(), row.number);
    } else if (row.kind == ComKind::kList) {
      EXPECT_EQ(value.AsList().size(), row.number);
    } else if (row.kind == ComKind::kObject) {
      EXPECT_TRUE(value.AsObject().IsNothing());
    }
    ::VariantClear(&v);
  }
}

TEST_F(DispatchTest, AnUnknownPointerIsCalledThroughItsDispatchInterface) {
  VARIANT v;
  ::VariantInit(&v);
  V_VT(&v) = VT_UNKNOWN;
  V_UNKNOWN(&v) = server_;
  server_->AddRef();
  ComValue value = FromVariant(v, &channel_, "Test");
  ::VariantClear(&v);
  EXPECT_EQ(Call(value.AsObject(), "Echo", {ComValue(5)}).AsInteger(), 5);
}

TEST(VariantKinds, ByReferenceValuesAreReadThroughTheirReference) {
  VARIANT inner;
  ::VariantInit(&inner);
  V_VT(&inner) = VT_BSTR;
  V_BSTR(&inner) = ::SysAllocString(L"\u00fcber");
  VARIANT by_ref;
  ::VariantInit(&by_ref);
  V_VT(&by_ref) = VT_BYREF | VT_VARIANT;
  V_VARIANTREF(&by_ref) = &inner;
  DispatchChannel channel("test");
  EXPECT_EQ(FromVariant(by_ref, &channel, "").AsText(), "\u00fcber");
  LONG number = 42;
  V_VT(&by_ref) = VT_BYREF | VT_I4;
  V_I4REF(&by_ref) = &number;
  EXPECT_EQ(FromVariant(by_ref, &channel, "").AsInteger(), 42);
  ::VariantClear(&inner);
}

TEST(VariantKinds, KindsWithNoMeaningHereAreATypeMismatch) {
  DispatchChannel channel("test");
  VARIANT v;
  ::VariantInit(&v);
  V_VT(&v) = VT_RECORD;
  try {
    FromVariant(v, &channel, "");
    FAIL() << "no error";
  } catch (const AutomationError& error) {
    EXPECT_EQ(error.Number(), 13);
    EXPECT_STREQ(error.what(), "Type mismatch");
  }
  EXPECT_THROW(ComValue("x").AsInteger(), AutomationError);
  EXPECT_THROW(ComValue(1).AsText(), AutomationError);
  EXPECT_THROW(ComValue(1).AsObject(), AutomationError);
}

TEST(VariantKinds, ItemValuesConvertBothWays) {
  EXPECT_EQ(ComValue::FromValue(Value("a")).AsText(), "a");
  EXPECT_EQ(ComValue::FromValue(Value(2.5)).AsNumber(), 2.5);
  EXPECT_EQ(ComValue::FromValue(Value(DateTime{3})).AsDate(), DateTime{3});
  EXPECT_TRUE(ComValue::FromValue(Value()).IsEmpty());
  EXPECT_EQ(ComValue(7).ToValue(), Value(7.0));
  EXPECT_EQ(ComValue(DateTime{5}).ToValue(), Value(DateTime{5}));
  EXPECT_EQ(ComValue(ComNull{}).ToValue(), Value());
  EXPECT_EQ(ComValue(2.5).AsInteger(), 2);  // half to even
  EXPECT_EQ(ComValue(3.5).AsInteger(), 4);
  EXPECT_THROW(ComValue(1e12).AsInteger(), AutomationError);
}

// ---------------------------------------------------------------- names and arguments

TEST_F(DispatchTest, EachNameIsResolvedOncePerObjectType) {
  Call(object_, "Echo", {ComValue(1)});
  Call(object_, "Echo", {ComValue(2)});
  ComObject child = RequireObject(object_, "Child", "Test");
  Call(child, "Echo", {ComValue(3)});
  EXPECT_EQ(server_->lookups, 2);  // Echo and Child, once each
  EXPECT_EQ(channel_.NameLookups(), 2);
  EXPECT_EQ(channel_.Invokes(), 4);
  EXPECT_EQ(channel_.Calls(), 6);
  // Another type name resolves again (its DISPIDs may differ).
  Call(object_.As("Other"), "Echo", {ComValue(4)});
  EXPECT_EQ(server_->lookups, 3);
}

TEST_F(DispatchTest, TrailingOmittedArgumentsAreNotPassedAndInnerOnesAreMarkedMissing) {
  EXPECT_EQ(Call(object_, "ArgCount").AsInteger(), 0);
  EXPECT_EQ(Call(object_, "ArgCount", {ComValue("a"), ComValue("b")}).AsInteger(), 2);
  EXPECT_EQ(Call(object_, "ArgCount", {ComValue("a"), ComValue(ComMissing{})}).AsInteger(), 1);
  EXPECT_EQ(
      Call(object_, "ArgCount", {ComValue(ComMissing{}), ComValue("b"), ComValue(ComMissing{})})
          .AsInteger(),
      2);
  EXPECT_EQ(server_->missing_positions, std::vector<int>{0});
}

TEST_F(DispatchTest, PropertiesArePutWithTheNamedArgumentAndReadBack) {
  Put(object_, "Value", ComValue("set"));
  EXPECT_EQ(server_->last_flags, DISPATCH_PROPERTYPUT);
  EXPECT_EQ(Call(object_, "Value").AsText(), "set");
  EXPECT_EQ(server_->last_flags, DISPATCH_METHOD | DISPATCH_PROPERTYGET);
}

// ---------------------------------------------------------------- errors

TEST_F(DispatchTest, FailuresCarryTheNumberAndTextABasicClientShows) {
  struct Row {
    int kind;
    long number;
    const char* text;
  };
  const Row rows[] = {
      {1, 4005, "Database has not been opened yet"},
      {2, 4091, "Invalid universal id: \u00e4"},
      {3, 91, "Object variable or With block variable not set"},
      {4, 13, "Type mismatch"},
      {5, 462, "The remote server machine does not exist or is unavailable"},
      {7, 449, "Argument not optional"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind);
    try {
      Call(object_, "Raise", {ComValue(row.kind)});
      ADD_FAILURE() << "no error";
    } catch (const AutomationError& error) {
      EXPECT_EQ(error.Number(), row.number);
      EXPECT_EQ(error.Description(), row.text);
    }
  }
  // Any other HRESULT comes through as itself.
  try {
    Call(object_, "Raise", {ComValue(6)});
    ADD_FAILURE() << "no error";
  } catch (const AutomationError& error) {
    EXPECT_EQ(error.Number(), static_cast<long>(E_FAIL));
    EXPECT_EQ(error.Description().rfind("Automation error", 0), 0u) << error.Description();
  }
}

TEST_F(DispatchTest, AnUnknownNameIsError438AndIsNotCached) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      Call(object_, "NoSuchMember");
      ADD_FAILURE() << "no error";
    } catch (const AutomationError& error) {
      EXPECT_EQ(error.Number(), 438);
      EXPECT_EQ(error.Description(), "Object doesn't support this property or method");
    }
  }
  EXPECT_EQ(server_->invokes, 0);
}

TEST_F(DispatchTest, NothingWhereAnObjectIsNeededIsError91) {
  ComObject nothing = CallObject(object_, "Nothing", "Test");
  EXPECT_TRUE(nothing.IsNothing());
  for (auto step : std::vector<std::function<void()>>{
           [&] { RequireObject(object_, "Nothing", "Test"); },
           [&] { Call(nothing, "Echo", {ComValue(1)}); },
       }) {
    try {
      step();
      ADD_FAILURE() << "no error";
    } catch (const AutomationError& error) {
      EXPECT_EQ(error.Number(), 91);
      EXPECT_EQ(error.Description(), "Object variable or With block variable not set");
    }
  }
  // A value where an object is expected is a type mismatch.
  try {
    CallObject(object_, "Echo", "Test", {ComValue(5)});
    ADD_FAILURE() << "no error";
  } catch (const AutomationError& error) {
    EXPECT_EQ(error.Number(), 13);
  }
}

TEST(Creation, AProgIdThatIsNotRegisteredIsError429) {
  DispatchChannel channel("test");
  try {
    CreateByProgId("Ravelin.NoSuchServer.1", &channel, "Test");
    FAIL() << "no error";
  } catch (const AutomationError& error) {
    EXPECT_EQ(error.Number(), 429);
    EXPECT_EQ(error.Description(), "ActiveX component can't create object");
  }
  EXPECT_TRUE(ActiveByProgId("Ravelin.NoSuchServer.1", &channel, "Test").IsNothing());
}

// A server Windows itself registers (in-process, by ProgID): the whole path
// from creation to an error the server raises.
TEST(Creation, ARegisteredServerIsCreatedByProgIdAndItsErrorsKeepTheirNumber) {
  DispatchChannel channel("test");
  ComObject dictionary = CreateByProgId("Scripting.Dictionary", &channel, "Dictionary");
  Call(dictionary, "Add", {ComValue("Größe"), ComValue(ComList{ComValue(1), ComValue("x")})});
  EXPECT_EQ(Call(dictionary, "Count").AsInteger(), 1);
  EXPECT_TRUE(Call(dictionary, "Exists", {ComValue("Größe")}).AsBool());
  EXPECT_EQ(Call(dictionary, "Item", {ComValue("Größe")}).AsList().size(), 2u);
  try {
    Call(dictionary, "Add", {ComValue("Größe"), ComValue(2)});
    FAIL() << "no error";
  } catch (const AutomationError& error) {
    EXPECT_EQ(error.Number(), 457);  // the key is already in the collection
  }
}

}  // namespace
}  // namespace rv::win
