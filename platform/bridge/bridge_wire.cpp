#include "platform/bridge/bridge_wire.h"

#include <cstring>

namespace rv::bridge {

namespace {

// Lists inside lists deeper than this are no value a client sends.
constexpr int kMaxDepth = 16;

class Writer {
 public:
  void Byte(std::uint8_t b) { out_.push_back(static_cast<char>(b)); }
  void U32(std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) Byte(static_cast<std::uint8_t>(v >> shift));
  }
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void F64(double d) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    for (int shift = 0; shift < 64; shift += 8) Byte(static_cast<std::uint8_t>(bits >> shift));
  }
  void Text(const std::string& s) {
    U32(static_cast<std::uint32_t>(s.size()));
    out_ += s;
  }
  void Value(const BridgeValue& value) {
    Byte(static_cast<std::uint8_t>(value.GetKind()));
    switch (value.GetKind()) {
      case Kind::kEmpty:
      case Kind::kNull:
      case Kind::kMissing:
        break;
      case Kind::kBool:
        Byte(value.AsBool() ? 1 : 0);
        break;
      case Kind::kInteger:
        I32(value.AsInteger());
        break;
      case Kind::kNumber:
        F64(value.AsNumber());
        break;
      case Kind::kDate:
        F64(value.AsDate().serial);
        break;
      case Kind::kText:
        Text(value.AsText());
        break;
      case Kind::kList:
        List(value.AsList());
        break;
      case Kind::kObject:
        U32(value.AsObject().handle);
        break;
    }
  }
  void List(const BridgeList& list) {
    U32(static_cast<std::uint32_t>(list.size()));
    for (const BridgeValue& element : list) Value(element);
  }
  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
};

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  std::uint8_t Byte() {
    Need(1);
    return static_cast<std::uint8_t>(bytes_[at_++]);
  }
  std::uint32_t U32() {
    Need(4);
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[at_++])) << (8 * i);
    }
    return v;
  }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  double F64() {
    Need(8);
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) {
      bits |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes_[at_++])) << (8 * i);
    }
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
  std::string Text() {
    std::uint32_t length = U32();
    Need(length);
    std::string s(bytes_.substr(at_, length));
    at_ += length;
    return s;
  }
  BridgeValue Value(int depth) {
    std::uint8_t tag = Byte();
    switch (static_cast<Kind>(tag)) {
      case Kind::kEmpty:
        return {};
      case Kind::kNull:
        return Null{};
      case Kind::kMissing:
        return Missing{};
      case Kind::kBool: {
        std::uint8_t b = Byte();
        if (b > 1) throw WireError("bridge: a boolean is neither 0 nor 1");
        return b == 1;
      }
      case Kind::kInteger:
        return static_cast<int>(I32());
      case Kind::kNumber:
        return F64();
      case Kind::kDate:
        return DateTime{F64()};
      case Kind::kText:
        return Text();
      case Kind::kList:
        if (depth >= kMaxDepth) throw WireError("bridge: lists nested too deep");
        return List(depth + 1);
      case Kind::kObject:
        return ObjectRef{U32()};
    }
    throw WireError("bridge: unknown value tag " + std::to_string(tag));
  }
  BridgeList List(int depth) {
    std::uint32_t count = U32();
    // Every element takes at least one byte: a count beyond what is left is a lie.
    Need(count);
    BridgeList list;
    list.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) list.push_back(Value(depth));
    return list;
  }
  void End() const {
    if (at_ != bytes_.size()) throw WireError("bridge: bytes left over after the message");
  }

 private:
  void Need(std::size_t n) const {
    if (bytes_.size() - at_ < n) throw WireError("bridge: the message is cut short");
  }

  std::string_view bytes_;
  std::size_t at_ = 0;
};

}  // namespace

std::string EncodeRequest(const Request& request) {
  Writer w;
  w.Byte(static_cast<std::uint8_t>(request.op));
  w.Text(request.text);
  w.U32(request.handle);
  w.I32(request.dispid);
  w.Byte(static_cast<std::uint8_t>(request.kind));
  w.Byte(request.flag ? 1 : 0);
  w.List(request.args);
  return w.Take();
}

Request DecodeRequest(std::string_view bytes) {
  Reader r(bytes);
  Request request;
  std::uint8_t op = r.Byte();
  if (op < static_cast<std::uint8_t>(Op::kHello) || op > static_cast<std::uint8_t>(Op::kRelease)) {
    throw WireError("bridge: unknown request " + std::to_string(op));
  }
  request.op = static_cast<Op>(op);
  request.text = r.Text();
  request.handle = r.U32();
  request.dispid = r.I32();
  std::uint8_t kind = r.Byte();
  if (kind != 1 && kind != 2 && kind != 3 && kind != 4 && kind != 8) {
    throw WireError("bridge: unknown call kind " + std::to_string(kind));
  }
  // Method and property get together (3) is how Basic calls a member: a get.
  request.kind = kind == 3 ? CallKind::kGet : static_cast<CallKind>(kind);
  request.flag = r.Byte() != 0;
  request.args = r.List(0);
  r.End();
  return request;
}

std::string EncodeReply(const Reply& reply) {
  Writer w;
  w.Byte(reply.ok ? 1 : 0);
  if (reply.ok) {
    w.Value(reply.value);
  } else {
    w.I32(reply.error_number);
    w.Text(reply.error_text);
  }
  return w.Take();
}

Reply DecodeReply(std::string_view bytes) {
  Reader r(bytes);
  Reply reply;
  std::uint8_t ok = r.Byte();
  if (ok > 1) throw WireError("bridge: a reply is neither success nor failure");
  reply.ok = ok == 1;
  if (reply.ok) {
    reply.value = r.Value(0);
  } else {
    reply.error_number = r.I32();
    reply.error_text = r.Text();
  }
  r.End();
  return reply;
}

std::string FrameHeader(std::size_t length) {
  if (length > kMaxFrame) throw WireError("bridge: a message longer than 64 MB");
  std::string header(4, '\0');
  for (int i = 0; i < 4; ++i) header[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  return header;
}

std::uint32_t FrameLength(const unsigned char header[4]) {
  std::uint32_t length = 0;
  for (int i = 0; i < 4; ++i) length |= static_cast<std::uint32_t>(header[i]) << (8 * i);
  if (length > kMaxFrame) throw WireError("bridge: a message longer than 64 MB");
  return length;
}

}  // namespace rv::bridge
