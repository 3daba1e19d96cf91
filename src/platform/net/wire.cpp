/*
 * Turns frames and enumeration datagrams into little-endian bytes and back. The encoders append to
 * one vector through a WireWriter; the decoders pull the same fields in the same order through a
 * WireReader, whose reads check the bytes left and report failure by their return value. Encode
 * and Decode each switch on the frame kind, so a kind's field list must change in both together.
 * Input is accepted only when its fields all read well and no byte is left over.
 */
#include "platform/net/wire.h"

#include <algorithm>
#include <cstring>

namespace platform::net {
namespace {

class WireWriter {
 public:
  // Holds a reference, so the vector must outlive the writer, and bytes the owner appends directly
  // fall in line with the writer's own.
  explicit WireWriter(std::vector<uint8_t>& out) : out_(out) {}
  void U8(uint8_t v) { out_.push_back(v); }
  void U16(uint16_t v) {
    // Low byte first: 0x1234 goes out as 34 12. U32 keeps the same order by sending its low half
    // first.
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
  }
  void Name(const std::string& name) {
    // A name stops at its first NUL and at kMaxName characters.
    size_t n = std::min(name.size(), kMaxName);
    const size_t nul = name.find('\0');
    if (nul != std::string::npos && nul < n) n = nul;
    // The cut to kMaxName is what lets the length fit in one byte. No terminator is sent: "ab"
    // goes out as 2, 'a', 'b'.
    U8(static_cast<uint8_t>(n));
    out_.insert(out_.end(), name.begin(), name.begin() + static_cast<std::ptrdiff_t>(n));
  }

 private:
  std::vector<uint8_t>& out_;
};

class WireReader {
 public:
  WireReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool U8(uint8_t& v) {
    // pos_ never passes size_, so this subtraction cannot wrap, while a test of pos_ + n against
    // size_ could overflow for a large n.
    if (size_ - pos_ < 1) return false;
    v = data_[pos_++];
    return true;
  }
  bool U16(uint16_t& v) {
    if (size_ - pos_ < 2) return false;
    v = static_cast<uint16_t>(data_[pos_] | data_[pos_ + 1] << 8);
    pos_ += 2;
    return true;
  }
  bool U32(uint32_t& v) {
    if (size_ - pos_ < 4) return false;
    v = static_cast<uint32_t>(data_[pos_]) | static_cast<uint32_t>(data_[pos_ + 1]) << 8 |
        static_cast<uint32_t>(data_[pos_ + 2]) << 16 | static_cast<uint32_t>(data_[pos_ + 3]) << 24;
    pos_ += 4;
    return true;
  }
  bool Name(std::string& name) {
    uint8_t n = 0;
    // A length over kMaxName fails the read; it is not cut as in the writer. U8 has already moved
    // pos_, so the last test counts only the bytes after the length.
    if (!U8(n) || n > kMaxName || size_ - pos_ < n) return false;
    const char* text = reinterpret_cast<const char*>(data_ + pos_);
    // The NUL is forced: whatever follows one inside the name is not part of it.
    name.assign(text, strnlen(text, n));
    // Skips the full sent length, not the shortened string, or the next field would start inside
    // this one: length 5 with "ab", NUL, "cd" gives "ab" and moves on five bytes.
    pos_ += n;
    return true;
  }
  // The length is checked before the copy, so a length larger than the input allocates nothing.
  bool Bytes(size_t n, std::vector<uint8_t>& out) {
    if (size_ - pos_ < n) return false;
    out.assign(data_ + pos_, data_ + pos_ + n);
    pos_ += n;
    return true;
  }
  bool AtEnd() const { return pos_ == size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

constexpr uint8_t kQueryMagic[4] = {'Z', 'V', 'E', 'Q'};
constexpr uint8_t kAnswerMagic[4] = {'Z', 'V', 'E', 'A'};

// Consumes nine bytes when all matches: four of tag, four of application id, one of version. The
// tag's last letter keeps a query from passing as an answer.
bool Magic(WireReader& in, const uint8_t (&magic)[4]) {
  for (uint8_t m : magic) {
    uint8_t v = 0;
    if (!in.U8(v) || v != m) return false;
  }
  uint32_t app = 0;
  uint8_t version = 0;
  return in.U32(app) && app == kApplicationId && in.U8(version) && version == kProtocolVersion;
}

void PutMagic(WireWriter& out, const uint8_t (&magic)[4]) {
  for (uint8_t m : magic) out.U8(m);
  out.U32(kApplicationId);
  out.U8(kProtocolVersion);
}

}  // namespace

std::vector<uint8_t> Encode(const Frame& frame) {
  std::vector<uint8_t> bytes;
  // Tested before the kind byte is written, so a refusal is an empty vector and not a partial
  // frame. It applies to every kind, including those that send no payload.
  if (frame.payload.size() > kMaxMessage) return bytes;
  WireWriter out(bytes);
  out.U8(static_cast<uint8_t>(frame.kind));
  switch (frame.kind) {
    case FrameKind::kWelcome:
      out.Name(frame.name);
      break;
    case FrameKind::kCreateRequest:
      out.U32(frame.b);
      out.Name(frame.name);
      break;
    case FrameKind::kCreateRefused:
      out.U32(frame.b);
      break;
    case FrameKind::kPlayerAdded:
      out.U32(frame.a);
      out.U32(frame.b);
      out.U8(frame.flags);
      out.Name(frame.name);
      break;
    case FrameKind::kPlayerRemoved:
    case FrameKind::kDestroyRequest:
      out.U32(frame.a);
      break;
    case FrameKind::kGroupAdd:
    case FrameKind::kGroupRemove:
    case FrameKind::kGroupAddRequest:
    case FrameKind::kGroupRemoveRequest:
      out.U32(frame.a);
      out.U32(frame.b);
      break;
    case FrameKind::kData:
      out.U32(frame.a);
      out.U32(frame.b);
      out.U8(frame.flags);
      out.U32(static_cast<uint32_t>(frame.payload.size()));
      // Appended straight to the vector the writer refers to, so it lands right behind the length
      // just written.
      bytes.insert(bytes.end(), frame.payload.begin(), frame.payload.end());
      break;
  }
  return bytes;
}

bool Decode(const uint8_t* data, size_t size, Frame& out) {
  if (data == nullptr) return false;
  WireReader in(data, size);
  uint8_t kind = 0;
  // The kinds run from 1 to kFrameKindLast without a gap, so a value that passes is a real
  // enumerator and the cast below is sound. A new kind has to raise kFrameKindLast or it is
  // dropped here.
  if (!in.U8(kind) || kind == 0 || kind > kFrameKindLast) return false;
  // Clears the fields this kind does not carry, so a reused Frame keeps nothing old. From here on
  // a failure leaves out partly filled; use it only after true.
  out = Frame{};
  out.kind = static_cast<FrameKind>(kind);
  bool ok = true;
  switch (out.kind) {
    case FrameKind::kWelcome:
      ok = in.Name(out.name);
      break;
    case FrameKind::kCreateRequest:
      ok = in.U32(out.b) && in.Name(out.name);
      break;
    case FrameKind::kCreateRefused:
      ok = in.U32(out.b) && out.b != 0;
      break;
    case FrameKind::kPlayerAdded:
      // The && chain is the wire order. A zero id stops it early; the token in b may be zero,
      // unlike the player in the group frames.
      ok = in.U32(out.a) && out.a != 0 && in.U32(out.b) && in.U8(out.flags) && in.Name(out.name);
      break;
    case FrameKind::kPlayerRemoved:
    case FrameKind::kDestroyRequest:
      ok = in.U32(out.a) && out.a != 0;
      break;
    case FrameKind::kGroupAdd:
    case FrameKind::kGroupRemove:
    case FrameKind::kGroupAddRequest:
    case FrameKind::kGroupRemoveRequest:
      ok = in.U32(out.a) && out.a != 0 && in.U32(out.b) && out.b != 0;
      break;
    case FrameKind::kData: {
      uint32_t length = 0;
      // The limit is tested before Bytes copies anything. A frame with a 3-byte payload is 1 + 4 +
      // 4 + 1 + 4 + 3 = 17 bytes long.
      ok = in.U32(out.a) && out.a != 0 && in.U32(out.b) && in.U8(out.flags) && in.U32(length) &&
           length <= kMaxMessage && in.Bytes(length, out.payload);
      break;
    }
  }
  // One byte too many fails the frame just as one too few does.
  return ok && in.AtEnd();
}

std::vector<uint8_t> EncodeQuery() {
  std::vector<uint8_t> bytes;
  WireWriter out(bytes);
  PutMagic(out, kQueryMagic);
  return bytes;
}

bool IsQuery(const uint8_t* data, size_t size) {
  if (data == nullptr) return false;
  WireReader in(data, size);
  return Magic(in, kQueryMagic) && in.AtEnd();
}

std::vector<uint8_t> EncodeAnswer(const SessionAnswer& answer) {
  std::vector<uint8_t> bytes;
  WireWriter out(bytes);
  PutMagic(out, kAnswerMagic);
  out.U32(answer.maxPlayers);
  out.U32(answer.currentPlayers);
  out.U16(answer.port);
  out.Name(answer.name);
  return bytes;
}

bool DecodeAnswer(const uint8_t* data, size_t size, SessionAnswer& out) {
  if (data == nullptr) return false;
  WireReader in(data, size);
  // Filled locally, so a failed decode leaves the caller's out untouched, which Decode does not
  // promise.
  SessionAnswer answer;
  if (!Magic(in, kAnswerMagic) || !in.U32(answer.maxPlayers) || !in.U32(answer.currentPlayers) ||
      !in.U16(answer.port) || !in.Name(answer.name) || !in.AtEnd()) {
    return false;
  }
  out = answer;
  return true;
}

}  // namespace platform::net
