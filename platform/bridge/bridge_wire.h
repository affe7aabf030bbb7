#pragma once

// The bridge's messages and their bytes. A connection carries frames (a
// 4-byte little-endian length, then that many bytes); each request frame
// gets one reply frame. The first request of a connection must be kHello
// with the desktop's token, or the server closes it.
//
//   kHello    text = token                          -> Empty
//   kCreate   text = ProgID, flag = created bound   -> the object (or 429)
//   kResolve  handle, text = member name            -> Integer DISPID (or 438)
//   kInvoke   handle, dispid, call kind, args       -> the result
//   kRelease  handle                                -> Empty
//
// A failed request replies with the error's number and text, as a Basic
// client reports them.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/bridge/bridge_value.h"

namespace rv::bridge {

enum class Op : std::uint8_t { kHello = 1, kCreate, kResolve, kInvoke, kRelease };

// How a member is called, with IDispatch's DISPATCH_* numbers.
enum class CallKind : std::uint8_t { kMethod = 1, kGet = 2, kPut = 4, kPutRef = 8 };

struct Request {
  Op op = Op::kHello;
  std::string text;
  std::uint32_t handle = 0;
  std::int32_t dispid = 0;
  CallKind kind = CallKind::kMethod;
  bool flag = false;
  BridgeList args;
  friend bool operator==(const Request&, const Request&) = default;
};

struct Reply {
  bool ok = true;
  BridgeValue value;
  std::int32_t error_number = 0;
  std::string error_text;
  friend bool operator==(const Reply&, const Reply&) = default;
};

// Bytes that are no message of the bridge (cut short, an unknown tag, lists
// nested too deep, a frame too long).
class WireError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The longest frame either side accepts.
inline constexpr std::uint32_t kMaxFrame = 64u * 1024u * 1024u;

std::string EncodeRequest(const Request& request);
Request DecodeRequest(std::string_view bytes);
std::string EncodeReply(const Reply& reply);
Reply DecodeReply(std::string_view bytes);

// The frame header of a payload, and the length a header announces
// (WireError beyond kMaxFrame).
std::string FrameHeader(std::size_t length);
std::uint32_t FrameLength(const unsigned char header[4]);

}  // namespace rv::bridge
