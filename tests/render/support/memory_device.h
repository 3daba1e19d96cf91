#pragma once
// A recording device whose vertex and index buffers keep their bytes in memory and whose draws
// are recorded with what they drew: for each draw, the vertices it reads in the order the
// primitives take them (through the indices for indexed draws). The render lists' tests read
// which primitives were drawn, in which order and in which batches.

#include <cstring>
#include <vector>

#include "render/support/recording_device.h"

namespace testsupport {

template <typename Interface>
class MemoryBuffer : public Counted<Interface> {
 public:
  explicit MemoryBuffer(gfx::UINT length) : bytes(length) {}
  gfx::HRESULT Lock(gfx::UINT offset, gfx::UINT, void** data, gfx::DWORD) override {
    if (locked) return gfx::D3DERR_INVALIDCALL;
    locked = true;
    *data = bytes.data() + offset;
    return gfx::D3D_OK;
  }
  gfx::HRESULT Unlock() override {
    if (!locked) return gfx::D3DERR_INVALIDCALL;
    locked = false;
    return gfx::D3D_OK;
  }
  gfx::UINT Size() override { return static_cast<gfx::UINT>(bytes.size()); }

  std::vector<uint8_t> bytes;
  bool locked = false;
};

class MemoryIndexBuffer : public MemoryBuffer<gfx::IndexBuffer> {
 public:
  using MemoryBuffer::MemoryBuffer;
  gfx::D3DFORMAT Format() override { return gfx::D3DFMT_INDEX16; }
};

// One draw: its primitive type, and the vertex numbers it drew, in order.
struct RecordedDraw {
  gfx::D3DPRIMITIVETYPE type;
  bool indexed;
  gfx::UINT start;  // first vertex or first index
  gfx::UINT primitiveCount;
  std::vector<uint32_t> vertices;    // buffer positions read
  std::vector<uint8_t> vertexBytes;  // the buffer as it was at the draw
};

class MemoryDevice : public RecordingDevice {
 public:
  std::vector<RecordedDraw> draws;

  gfx::HRESULT CreateVertexBuffer(gfx::UINT length, gfx::DWORD, gfx::DWORD, gfx::D3DPOOL,
                                  gfx::VertexBuffer** b) override {
    *b = new MemoryBuffer<gfx::VertexBuffer>(length);
    return gfx::D3D_OK;
  }
  gfx::HRESULT CreateIndexBuffer(gfx::UINT length, gfx::DWORD, gfx::D3DFORMAT, gfx::D3DPOOL,
                                 gfx::IndexBuffer** b) override {
    *b = new MemoryIndexBuffer(length);
    return gfx::D3D_OK;
  }
  gfx::HRESULT SetStreamSource(gfx::UINT stream, gfx::VertexBuffer* buffer, gfx::UINT offset,
                               gfx::UINT stride) override {
    stream_ = static_cast<MemoryBuffer<gfx::VertexBuffer>*>(buffer);
    return RecordingDevice::SetStreamSource(stream, buffer, offset, stride);
  }
  gfx::HRESULT SetIndices(gfx::IndexBuffer* buffer) override {
    indices_ = static_cast<MemoryIndexBuffer*>(buffer);
    return gfx::D3D_OK;
  }
  gfx::HRESULT DrawPrimitive(gfx::D3DPRIMITIVETYPE type, gfx::UINT start,
                             gfx::UINT count) override {
    RecordedDraw draw{type, false, start, count, {}, {}};
    const gfx::UINT per = type == gfx::D3DPT_POINTLIST ? 1 : type == gfx::D3DPT_LINELIST ? 2 : 3;
    for (gfx::UINT i = 0; i < count * per; ++i) draw.vertices.push_back(start + i);
    Keep(draw);
    Record("DrawPrimitive");
    return gfx::D3D_OK;
  }
  gfx::HRESULT DrawIndexedPrimitive(gfx::D3DPRIMITIVETYPE type, int32_t, gfx::UINT, gfx::UINT,
                                    gfx::UINT start, gfx::UINT count) override {
    RecordedDraw draw{type, true, start, count, {}, {}};
    if (indices_ != nullptr) {
      for (gfx::UINT i = 0; i < count * 3; ++i) {
        uint16_t index = 0;
        std::memcpy(&index, indices_->bytes.data() + (start + i) * 2, 2);
        draw.vertices.push_back(index);
      }
    }
    Keep(draw);
    Record("DrawIndexedPrimitive");
    return gfx::D3D_OK;
  }

 private:
  void Keep(RecordedDraw& draw) {
    if (stream_ != nullptr) draw.vertexBytes = stream_->bytes;
    draws.push_back(std::move(draw));
  }

  MemoryBuffer<gfx::VertexBuffer>* stream_ = nullptr;
  MemoryIndexBuffer* indices_ = nullptr;
};

}  // namespace testsupport
