#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/bridge/bridge_server.h"
#include "platform/bridge/bridge_wire.h"

namespace rv::bridge {
namespace {

TEST(BridgeWire, EveryKindOfValueCrossesUnchanged) {
  BridgeList nested{BridgeValue(1), BridgeValue("zwei"), BridgeList{BridgeValue(3.5)}};
  const BridgeList values = {BridgeValue(),
                             BridgeValue(Null{}),
                             BridgeValue(Missing{}),
                             BridgeValue(true),
                             BridgeValue(false),
                             BridgeValue(-2147483647 - 1),
                             BridgeValue(0.1),
                             BridgeValue(DateTime{45000.75}),
                             BridgeValue(""),
                             BridgeValue("Grüße €"),
                             BridgeValue(std::string("a\0b", 3)),
                             BridgeValue(nested),
                             BridgeValue(BridgeList{}),
                             BridgeValue(ObjectRef{}),
                             BridgeValue(ObjectRef{4000000000u})};
  for (const BridgeValue& value : values) {
    Reply reply;
    reply.value = value;
    EXPECT_EQ(DecodeReply(EncodeReply(reply)), reply);
  }
  Request request{Op::kInvoke, "member", 7, -3, CallKind::kPutRef, true, values};
  EXPECT_EQ(DecodeRequest(EncodeRequest(request)), request);
  Reply failure{false, {}, 429, "ActiveX component can't create object"};
  EXPECT_EQ(DecodeReply(EncodeReply(failure)), failure);
}

TEST(BridgeWire, RefusesWhatIsNoMessage) {
  Request request{Op::kInvoke, "Name", 1, 2, CallKind::kGet, false, {BridgeValue("x")}};
  std::string bytes = EncodeRequest(request);
  // Cut anywhere, it is no message.
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    EXPECT_THROW(DecodeRequest(std::string_view(bytes).substr(0, size)), WireError) << size;
  }
  EXPECT_THROW(DecodeRequest(bytes + "x"), WireError);
  std::string unknown_op = bytes;
  unknown_op[0] = 9;
  EXPECT_THROW(DecodeRequest(unknown_op), WireError);
  // A list that claims more elements than there are bytes.
  std::string liar = EncodeRequest(Request{});
  liar.replace(liar.size() - 4, 4, std::string("\xff\xff\xff\x0f", 4));
  EXPECT_THROW(DecodeRequest(liar), WireError);
  // Lists nested deeper than any client sends.
  BridgeValue deep = BridgeList{};
  for (int i = 0; i < 40; ++i) deep = BridgeList{deep};
  Reply nested;
  nested.value = deep;
  EXPECT_THROW(DecodeReply(EncodeReply(nested)), WireError);
  const unsigned char too_long[4] = {0x01, 0x00, 0x00, 0x10};
  EXPECT_THROW(FrameLength(too_long), WireError);
  const unsigned char twelve[4] = {12, 0, 0, 0};
  EXPECT_EQ(FrameLength(twelve), 12u);
  EXPECT_EQ(FrameHeader(12), std::string("\x0c\0\0\0", 4));
}

// A small object model: a base with a property, a derived type, a factory.
struct Shape {
  virtual ~Shape() = default;
  std::string name = "shape";
};
struct Circle : Shape {
  double radius = 1;
};

class BridgeSession : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& shape = registry_.Declare<Shape>("Shape");
    shape.Get("Name", [](Shape& s, Call&) { return BridgeValue(s.name); });
    shape.Put("Name", [](Shape& s, Call& call) { s.name = call.Text(0); });
    auto& circle = registry_.Declare<Circle>("Circle");
    circle.Inherit(shape);
    circle.Get("Radius", [](Circle& c, Call&) { return BridgeValue(c.radius); });
    circle.Get("Grow", [](Circle& c, Call& call) {
      c.radius *= call.Has(0) ? call.Integer(0) : 2;
      return BridgeValue(c.radius);
    });
    circle.Get("SameAs", [](Circle& c, Call& call) {
      return BridgeValue(call.Object<Shape>(0).get() == &c);
    });
    circle.Get("Fail", [](Circle&, Call&) -> BridgeValue {
      throw AutomationError(4005, "Notes error: the database is not open");
    });
    registry_.AddCreator("Test.Circle",
                         [](Call& call, bool) { return call.Return(std::make_shared<Circle>()); });
  }

  Reply Send(Op op, std::string text = "", std::uint32_t handle = 0, std::int32_t dispid = 0,
             CallKind kind = CallKind::kGet, BridgeList args = {}) {
    Request request{op, std::move(text), handle, dispid, kind, false, std::move(args)};
    // Every request and reply crosses as bytes, as over the socket.
    Reply reply = session_.Handle(DecodeRequest(EncodeRequest(request)));
    return DecodeReply(EncodeReply(reply));
  }
  std::uint32_t Create() {
    EXPECT_TRUE(Send(Op::kHello, "secret").ok);
    Reply created = Send(Op::kCreate, "TEST.circle");
    EXPECT_TRUE(created.ok);
    return created.value.AsObject().handle;
  }
  std::int32_t Id(std::uint32_t handle, const std::string& member) {
    Reply reply = Send(Op::kResolve, member, handle);
    EXPECT_TRUE(reply.ok) << member << ": " << reply.error_text;
    return reply.ok ? reply.value.AsInteger() : 0;
  }

  Registry registry_;
  PathMapper paths_;
  Session session_{registry_, "secret", paths_};
};

Request Ask(Op op, std::string text) {
  Request request;
  request.op = op;
  request.text = std::move(text);
  return request;
}

TEST_F(BridgeSession, OnlyAClientWithTheTokenIsServed) {
  Session other(registry_, "secret", paths_);
  Reply refused = other.Handle(Ask(Op::kCreate, "Test.Circle"));
  EXPECT_FALSE(refused.ok);
  EXPECT_TRUE(other.Refused());
  Session wrong(registry_, "secret", paths_);
  EXPECT_FALSE(wrong.Handle(Ask(Op::kHello, "secreT")).ok);
  EXPECT_TRUE(wrong.Refused());
  EXPECT_FALSE(wrong.Handle(Ask(Op::kHello, "secret")).ok) << "no second try";
  EXPECT_EQ(other.ObjectCount(), 0u);
}

TEST_F(BridgeSession, CallsMembersByNameWithBasicsErrors) {
  std::uint32_t circle = Create();
  EXPECT_EQ(Send(Op::kCreate, "Test.Square").error_number, 429);
  // Names without case; one id per name over all types.
  EXPECT_EQ(Id(circle, "name"), Id(circle, "NAME"));
  EXPECT_EQ(Send(Op::kResolve, "Colour", circle).error_number, 438);
  EXPECT_EQ(Send(Op::kInvoke, "", circle, Id(circle, "Name")).value, BridgeValue("shape"));
  EXPECT_TRUE(
      Send(Op::kInvoke, "", circle, Id(circle, "Name"), CallKind::kPut, {BridgeValue("ring")}).ok);
  EXPECT_EQ(Send(Op::kInvoke, "", circle, Id(circle, "Name")).value, BridgeValue("ring"));
  // Put on a member without one, wrong argument kinds, missing arguments.
  EXPECT_EQ(Send(Op::kInvoke, "", circle, Id(circle, "Radius"), CallKind::kPut, {BridgeValue(2.0)})
                .error_number,
            438);
  EXPECT_EQ(Send(Op::kInvoke, "", circle, Id(circle, "Name"), CallKind::kPut, {BridgeValue(2.0)})
                .error_number,
            13);
  EXPECT_EQ(Send(Op::kInvoke, "", circle, Id(circle, "Name"), CallKind::kPut, {}).error_number,
            449);
  EXPECT_EQ(
      Send(Op::kInvoke, "", circle, Id(circle, "Grow"), CallKind::kMethod, {BridgeValue(Missing{})})
          .value,
      BridgeValue(2.0));
  EXPECT_EQ(Send(Op::kInvoke, "", circle, Id(circle, "Grow"), CallKind::kMethod, {BridgeValue(3.0)})
                .value,
            BridgeValue(6.0));
  Reply failed = Send(Op::kInvoke, "", circle, Id(circle, "Fail"));
  EXPECT_EQ(failed.error_number, 4005);
  EXPECT_EQ(failed.error_text, "Notes error: the database is not open");
  EXPECT_EQ(Send(Op::kInvoke, "", circle, 9999).error_number, 438);
  EXPECT_EQ(Send(Op::kInvoke, "", 12345, Id(circle, "Name")).error_number, 13);
}

TEST_F(BridgeSession, ObjectArgumentsAreCheckedAndReleased) {
  std::uint32_t circle = Create();
  std::int32_t same_as = Id(circle, "SameAs");
  // A derived object where its base is asked for.
  EXPECT_EQ(
      Send(Op::kInvoke, "", circle, same_as, CallKind::kMethod, {BridgeValue(ObjectRef{circle})})
          .value,
      BridgeValue(true));
  EXPECT_EQ(Send(Op::kInvoke, "", circle, same_as, CallKind::kMethod, {BridgeValue(ObjectRef{})})
                .error_number,
            91);
  EXPECT_EQ(Send(Op::kInvoke, "", circle, same_as, CallKind::kMethod, {BridgeValue("circle")})
                .error_number,
            13);
  EXPECT_EQ(session_.ObjectCount(), 1u);
  EXPECT_TRUE(Send(Op::kRelease, "", circle).ok);
  EXPECT_EQ(session_.ObjectCount(), 0u);
  EXPECT_EQ(Send(Op::kInvoke, "", circle, same_as).error_number, 13);
}

// A member that is given the object's own pointer, inherited by a derived
// type: it gets the derived object, seen as its base.
TEST(BridgeTypes, MembersGivenTheirObjectsPointerAreInheritedToo) {
  Registry registry;
  auto& shape = registry.Declare<Shape>("Shape");
  shape.Get("Name", [](Shape& s, Call&) { return BridgeValue(s.name); });
  shape.Put("Name", [](Shape& s, Call& call) { s.name = call.Text(0); });
  shape.GetShared("Itself",
                  [](const std::shared_ptr<Shape>& s, Call& call) { return call.Return(s); });
  registry.Declare<Circle>("Circle").Inherit(shape);
  registry.AddCreator("Test.Circle",
                      [](Call& call, bool) { return call.Return(std::make_shared<Circle>()); });
  PathMapper paths;
  Session session(registry, "secret", paths);
  ASSERT_TRUE(session.Handle(Ask(Op::kHello, "secret")).ok);
  Reply created = session.Handle(Ask(Op::kCreate, "Test.Circle"));
  ASSERT_TRUE(created.ok);
  std::uint32_t circle = created.value.AsObject().handle;
  auto invoke = [&](std::uint32_t handle, const char* member, CallKind kind, BridgeList args) {
    Request resolve = Ask(Op::kResolve, member);
    resolve.handle = handle;
    Reply id = session.Handle(resolve);
    EXPECT_TRUE(id.ok) << member;
    Request request{Op::kInvoke, "",    handle,         id.ok ? id.value.AsInteger() : 0,
                    kind,        false, std::move(args)};
    return session.Handle(request);
  };
  Reply itself = invoke(circle, "Itself", CallKind::kGet, {});
  ASSERT_TRUE(itself.ok) << itself.error_text;
  std::uint32_t same = itself.value.AsObject().handle;
  EXPECT_NE(same, circle);
  EXPECT_TRUE(invoke(same, "Name", CallKind::kPut, {BridgeValue("ring")}).ok);
  EXPECT_EQ(invoke(circle, "Name", CallKind::kGet, {}).value, BridgeValue("ring"));
}

}  // namespace
}  // namespace rv::bridge
