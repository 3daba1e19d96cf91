/*
 * Turns the logged device calls into single text lines and keeps the last matrix and texture
 * beside them. Lines mention objects by short names rather than addresses, so expected text stays
 * the same from run to run.
 */
#include "render/support/recording_device.h"

#include <algorithm>
#include <cstring>

namespace testsupport {

gfx::HRESULT RecordedBlock::Apply() {
  // The block holds the device by reference, so the device must outlive it.
  device_.Record("Apply " + std::to_string(id_));
  return gfx::D3D_OK;
}

// Names go by first sight: the first pointer asked for is "t0", the next new one "t1", and asking
// again gives the same name. Null takes no number.
std::string RecordingDevice::Name(const void* object) {
  if (object == nullptr) return "null";
  auto found = std::find(names_.begin(), names_.end(), object);
  if (found == names_.end()) {
    names_.push_back(object);
    // push_back may move the storage, so the iterator is taken afresh.
    found = names_.end() - 1;
  }
  std::string name = "t";
  name += std::to_string(found - names_.begin());
  return name;
}

size_t RecordingDevice::Count(const std::string& prefix) const {
  return static_cast<size_t>(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) {
    // A bare prefix match: "SetTexture 1" also counts a "SetTexture 10" line.
    return c.compare(0, prefix.size(), prefix) == 0;
  }));
}

gfx::HRESULT RecordingDevice::SetTransform(gfx::D3DTRANSFORMSTATETYPE state,
                                           const gfx::D3DMATRIX* m) {
  // The line holds just the state number; the values are copied here, so m must not be null.
  std::memcpy(&lastMatrix, m, sizeof lastMatrix);
  Record("SetTransform " + std::to_string(state));
  return gfx::D3D_OK;
}

gfx::HRESULT RecordingDevice::SetRenderState(gfx::D3DRENDERSTATETYPE state, gfx::DWORD value) {
  Record("SetRenderState " + std::to_string(state) + " " + std::to_string(value));
  return gfx::D3D_OK;
}

gfx::HRESULT RecordingDevice::SetTexture(gfx::DWORD stage, gfx::BaseTexture* texture) {
  lastTexture = texture;
  Record("SetTexture " + std::to_string(stage) + " " + Name(texture));
  return gfx::D3D_OK;
}

gfx::HRESULT RecordingDevice::SetStreamSource(gfx::UINT stream, gfx::VertexBuffer* buffer,
                                              gfx::UINT offset, gfx::UINT stride) {
  Record("SetStreamSource " + std::to_string(stream) + " " + Name(buffer) + " " +
         std::to_string(offset) + " " + std::to_string(stride));
  return gfx::D3D_OK;
}

}  // namespace testsupport
