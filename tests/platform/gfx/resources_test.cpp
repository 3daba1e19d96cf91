// The device's resources: buffers and the draws that read them (bounds included), vertex
// declarations, texture formats and levels, render-target textures, and reference counts.

#include <gtest/gtest.h>

#include "gfx_fixture.h"

namespace gfxtest {
namespace {

using ResourcesTest = DeviceTest;

// Builds a managed buffer of four vertices in strip order, preceded by the given number of filler
// vertices. The caller owns the returned reference.
VertexBuffer* MakeQuadBuffer(Device* device, float x1, float y1, float x2, float y2,
                             D3DCOLOR colour, UINT leading = 0) {
  VertexBuffer* vb = nullptr;
  const UINT count = leading + 4;
  EXPECT_EQ(device->CreateVertexBuffer(count * sizeof(TVertex), D3DUSAGE_WRITEONLY, kTVertexFvf,
                                       D3DPOOL_MANAGED, &vb),
            D3D_OK);
  void* data = nullptr;
  // Offset 0 with size 0 locks the whole buffer.
  EXPECT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
  auto* v = static_cast<TVertex*>(data);
  // The fillers sit at the origin with colour 0, so a draw that starts too early gets a wrong
  // shape or colour.
  for (UINT i = 0; i < leading; ++i) v[i] = {0, 0, 0, 1, 0};
  v[leading + 0] = {x1, y1, 0.5f, 1, colour};
  v[leading + 1] = {x2, y1, 0.5f, 1, colour};
  v[leading + 2] = {x1, y2, 0.5f, 1, colour};
  v[leading + 3] = {x2, y2, 0.5f, 1, colour};
  EXPECT_EQ(vb->Unlock(), D3D_OK);
  return vb;
}

// Reaches the same four vertices behind two fillers in two ways: through the base vertex and start
// index of an indexed draw, then through a stream offset plus a start vertex.
TEST_F(ResourcesTest, DrawsFromVertexAndIndexBuffers) {
  VertexBuffer* vb = MakeQuadBuffer(device_, 0, 0, 4, 4, D3DCOLOR_XRGB(0, 255, 0), 2);
  IndexBuffer* ib = nullptr;
  ASSERT_EQ(device_->CreateIndexBuffer(8 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
  void* data = nullptr;
  ASSERT_EQ(ib->Lock(0, 0, &data, 0), D3D_OK);
  // 99 is far beyond the six vertices, so a draw that ignored the start index could not produce
  // the expected quad.
  const uint16_t indices[8] = {99, 99, 0, 1, 2, 1, 3, 2};  // two leading unused indices
  std::memcpy(data, indices, sizeof(indices));
  ib->Unlock();
  device_->SetFVF(kTVertexFvf);
  device_->SetStreamSource(0, vb, 0, sizeof(TVertex));
  device_->SetIndices(ib);
  // Base vertex 2 skips the two leading vertices; start index 2 the two leading indices.
  ASSERT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 2, 0, 4, 2, 2), D3D_OK);
  // The strip form of the same vertices, from vertex 2.
  auto pixels = ReadBack();
  // Pixel (3, 3) belongs to the second triangle, and (4, 4) lies on the excluded right and bottom
  // edges.
  EXPECT_EQ(Rgb(pixels, 3, 3), 0x00FF00u);
  EXPECT_EQ(Rgb(pixels, 4, 4), 0u);
  // The strip form of the same vertices, from vertex 2, moved by the stream offset.
  device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  // The offset of one vertex and the start vertex 1 add up to vertex 2, the first corner of the
  // quad.
  device_->SetStreamSource(0, vb, sizeof(TVertex), sizeof(TVertex));
  ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 1, 2), D3D_OK);
  pixels = ReadBack();
  EXPECT_EQ(Rgb(pixels, 3, 3), 0x00FF00u);
  EXPECT_EQ(Rgb(pixels, 4, 4), 0u);
  device_->SetStreamSource(0, nullptr, 0, 0);
  device_->SetIndices(nullptr);
  EXPECT_EQ(ib->Release(), 0u);
  EXPECT_EQ(vb->Release(), 0u);
}

// The vertex buffer holds 4 vertices of 20 bytes and the index buffer 6 indices. Each refused draw
// goes past one of these limits or has no vertex buffer at all.
TEST_F(ResourcesTest, DrawsReadingPastTheirBuffersAreRefused) {
  VertexBuffer* vb = MakeQuadBuffer(device_, 0, 0, 4, 4, D3DCOLOR_XRGB(255, 0, 0));
  IndexBuffer* ib = nullptr;
  ASSERT_EQ(device_->CreateIndexBuffer(6 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
  device_->SetFVF(kTVertexFvf);
  device_->SetStreamSource(0, vb, 0, sizeof(TVertex));
  device_->SetIndices(ib);
  // A strip of two triangles needs 4 vertices, so starting at 1 asks for vertex 4, one past the
  // end. The list on the next line needs 6.
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 1, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3DERR_INVALIDCALL);
  // Start index 1 plus the 6 indices of two triangles makes 7, one more than there are.
  EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 1, 2), D3DERR_INVALIDCALL)
      << "indices past the index buffer";
  // The declared range of 4 vertices, moved by base vertex 1, ends at 5. A base of -1 moves its
  // start before the buffer instead.
  EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 0, 4, 0, 2), D3DERR_INVALIDCALL)
      << "vertices past the vertex buffer";
  EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, -1, 0, 4, 0, 2), D3DERR_INVALIDCALL);
  // 8 + 4 * 20 = 88 bytes, while the buffer has 80.
  device_->SetStreamSource(0, vb, 8, sizeof(TVertex));
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL)
      << "the stream offset moves the last vertex out";
  device_->SetStreamSource(0, nullptr, 0, 0);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL);
  void* data = nullptr;
  // 60 + 40 = 100 bytes is past the end. The next call has size 0, but its offset of 100 is
  // already outside.
  EXPECT_EQ(vb->Lock(sizeof(TVertex) * 3, sizeof(TVertex) * 2, &data, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(vb->Lock(sizeof(TVertex) * 5, 0, &data, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(Rgb(ReadBack(), 1, 1), 0u) << "nothing was drawn";
  device_->SetIndices(nullptr);
  ib->Release();
  vb->Release();
}

// Follows the number of live GL objects to see when the buffer is really destroyed: not at the
// caller's last Release, but when the draw from user memory drops the stream 0 binding.
TEST_F(ResourcesTest, UserPointerDrawLeavesNoStreamZero) {
  // Doing this draw first keeps the later identical one from creating a program, which would hide
  // the drop of one in the count.
  DrawTQuad(8, 8, 10, 10, D3DCOLOR_XRGB(0, 0, 255));  // makes the program it needs
  VertexBuffer* vb = MakeQuadBuffer(device_, 0, 0, 4, 4, D3DCOLOR_XRGB(255, 0, 0));
  device_->SetStreamSource(0, vb, 0, sizeof(TVertex));
  const auto before = LiveGlObjectCount();
  EXPECT_EQ(vb->Release(), 0u);
  EXPECT_EQ(LiveGlObjectCount(), before) << "stream 0 still holds it";
  DrawTQuad(8, 8, 10, 10, D3DCOLOR_XRGB(0, 0, 255));
  EXPECT_EQ(LiveGlObjectCount(), before - 1) << "the draw from memory unbound stream 0";
  // With stream 0 empty there is nothing to read, so the draw is refused rather than reusing the
  // old buffer.
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL);
}

// The elements spell out the layout of TVertex: four floats at offset 0 and a colour at 16, which
// makes 20 bytes.
TEST_F(ResourcesTest, DeclarationsDescribeTheVertexLikeTheirFvf) {
  const D3DVERTEXELEMENT9 elements[] = {
      {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITIONT, 0},
      {0, 16, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
      D3DDECL_END};
  VertexDeclaration* declaration = nullptr;
  ASSERT_EQ(device_->CreateVertexDeclaration(elements, &declaration), D3D_OK);
  UINT count = 0;
  // A null array asks for the number of elements alone. The 3 includes the end marker, whose
  // stream number is 0xFF.
  ASSERT_EQ(declaration->GetDeclaration(nullptr, &count), D3D_OK);
  EXPECT_EQ(count, 3u);
  D3DVERTEXELEMENT9 copy[3] = {};
  declaration->GetDeclaration(copy, &count);
  EXPECT_EQ(copy[1].Offset, 16);
  EXPECT_EQ(copy[2].Stream, 0xFF);
  ASSERT_EQ(device_->SetVertexDeclaration(declaration), D3D_OK);
  auto quad = Quad(0, 0, 4, 4, D3DCOLOR_XRGB(0, 0, 255));
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof(TVertex)), D3D_OK);
  EXPECT_EQ(Rgb(ReadBack(), 2, 2), 0x0000FFu);
  // The device's binding is no reference of the caller's, but keeps the declaration alive.
  EXPECT_EQ(declaration->Release(), 0u);
  // Without this clear the blue of the first draw would still be there and the second check would
  // prove nothing.
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof(TVertex)), D3D_OK);
  EXPECT_EQ(Rgb(ReadBack(), 2, 2), 0x0000FFu);
  device_->SetFVF(kTVertexFvf);

  const D3DVERTEXELEMENT9 noPosition[] = {
      {0, 0, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0}, D3DDECL_END};
  // Starts as a non-null value so that the null check shows that the failed call wrote to the
  // output.
  VertexDeclaration* refused = reinterpret_cast<VertexDeclaration*>(1);
  EXPECT_EQ(device_->CreateVertexDeclaration(noPosition, &refused), D3DERR_INVALIDCALL);
  EXPECT_EQ(refused, nullptr);
}

// The field bytes is the size of one texel. It serves both as the expected pitch of the 1x1
// texture and as the number of bytes copied from the low end of texel.
struct FormatCase {
  const char* name;
  D3DFORMAT format;
  UINT bytes;
  uint32_t texel;     // as locked memory holds it (little-endian word)
  uint32_t expected;  // the pixel drawn with it (RGB)
};

class FormatCases : public DeviceTest, public ::testing::WithParamInterface<FormatCase> {};

// Writes one raw texel, draws it over a 4x4 square and compares the colour, then locks again to
// check that the stored bytes are unchanged.
TEST_P(FormatCases, LockedTexelsDrawAsTheirFormatSays) {
  const FormatCase& c = GetParam();
  Texture* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(1, 1, 1, 0, c.format, D3DPOOL_MANAGED, &texture), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
  EXPECT_EQ(locked.Pitch, static_cast<int32_t>(c.bytes));
  std::memcpy(locked.pBits, &c.texel, c.bytes);
  ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
  // The background is dark blue rather than black, so that the black expected of A8 cannot be
  // mistaken for a quad that was not drawn.
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 0x7F), 1.0f, 0);
  device_->SetTexture(0, texture);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  const TTexVertex quad[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                              {4, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                              {0, 4, 0.5f, 1, 0xFFFFFFFF, 0, 1},
                              {4, 4, 0.5f, 1, 0xFFFFFFFF, 1, 1}};
  device_->SetFVF(kTTexVertexFvf);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TTexVertex)), D3D_OK);
  EXPECT_EQ(Rgb(ReadBack(), 1, 1), c.expected);
  // A second lock reads back what the first wrote.
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(std::memcmp(locked.pBits, &c.texel, c.bytes), 0);
  texture->UnlockRect(0);
  device_->SetTexture(0, nullptr);
  texture->Release();
}

// The 16-bit texels set one colour field to its maximum, which must widen to 0xFF: the top five
// bits of 0xF800 are red, and 0x83E0 is the alpha bit plus five green bits. L8 repeats its value
// in all three channels, while A8 has no colour and gives black.
INSTANTIATE_TEST_SUITE_P(
    Formats, FormatCases,
    ::testing::Values(FormatCase{"A8R8G8B8", D3DFMT_A8R8G8B8, 4, 0x80112233, 0x112233},
                      FormatCase{"X8R8G8B8", D3DFMT_X8R8G8B8, 4, 0x00445566, 0x445566},
                      FormatCase{"R5G6B5", D3DFMT_R5G6B5, 2, 0xF800, 0xFF0000},
                      FormatCase{"A1R5G5B5", D3DFMT_A1R5G5B5, 2, 0x83E0, 0x00FF00},
                      FormatCase{"A4R4G4B4", D3DFMT_A4R4G4B4, 2, 0xF00F, 0x0000FF},
                      FormatCase{"L8", D3DFMT_L8, 1, 0x80, 0x808080},
                      FormatCase{"A8", D3DFMT_A8, 1, 0xFF, 0x000000}),
    [](const auto& info) { return std::string(info.param.name); });

// The chain is 16x4, 8x2, 4x1, 2x1, 1x1. Height stops at 1 while width goes on halving, which
// makes five levels, numbered 0 to 4.
TEST_F(ResourcesTest, TextureLevelsHalveDownToOnePixel) {
  Texture* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(16, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
            D3D_OK);
  EXPECT_EQ(texture->GetLevelCount(), 5u);
  D3DSURFACE_DESC desc{};
  ASSERT_EQ(texture->GetLevelDesc(3, &desc), D3D_OK);
  EXPECT_EQ(desc.Width, 2u);
  EXPECT_EQ(desc.Height, 1u);
  EXPECT_EQ(texture->GetLevelDesc(5, &desc), D3DERR_INVALIDCALL);
  D3DLOCKED_RECT locked{};
  // Level 3 is 2 pixels wide, so a right edge of 3 is outside. The next rectangle, from 1 to 2,
  // ends exactly on the edge and is accepted.
  const RECT outside{0, 0, 3, 1};
  EXPECT_EQ(texture->LockRect(3, &locked, &outside, 0), D3DERR_INVALIDCALL);
  const RECT inside{1, 0, 2, 1};
  ASSERT_EQ(texture->LockRect(3, &locked, &inside, 0), D3D_OK);
  EXPECT_EQ(texture->LockRect(3, &locked, nullptr, 0), D3DERR_INVALIDCALL) << "already locked";
  EXPECT_EQ(texture->UnlockRect(3), D3D_OK);
  EXPECT_EQ(texture->UnlockRect(3), D3DERR_INVALIDCALL);
  Texture* refused = reinterpret_cast<Texture*>(1);
  EXPECT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_P8, D3DPOOL_MANAGED, &refused),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(refused, nullptr);
  texture->Release();
}

// Fills an 8x8 texture as the render target, checks it through a lock, then samples it in a draw
// to the back buffer.
TEST_F(ResourcesTest, RenderTargetTextureIsDrawnIntoAndSampled) {
  Texture* target = nullptr;
  ASSERT_EQ(device_->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                   &target),
            D3D_OK);
  Surface* level = nullptr;
  ASSERT_EQ(target->GetSurfaceLevel(0, &level), D3D_OK);
  Surface* backBuffer = nullptr;
  // Keeps a reference to the back buffer so that it can be made the target again before
  // ReadBack(), which reads whatever target is current.
  ASSERT_EQ(device_->GetRenderTarget(0, &backBuffer), D3D_OK);
  ASSERT_EQ(device_->SetRenderTarget(0, level), D3D_OK);
  D3DVIEWPORT9 viewport{};
  device_->GetViewport(&viewport);
  EXPECT_EQ(viewport.Width, 8u) << "a new target brings its own viewport";
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER,
                           D3DCOLOR_ARGB(255, 255, 0, 0), 1.0f, 0),
            D3D_OK);
  DrawTQuad(0, 0, 4, 8, D3DCOLOR_ARGB(255, 0, 255, 0));
  // Read the target through its texture: left half green, right half red, top row first.
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(target->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  const auto* row = static_cast<const uint32_t*>(locked.pBits);
  // The texture has an alpha channel, so the whole word is compared, alpha 0xFF included. Column 1
  // is in the green half and column 6 in the red.
  EXPECT_EQ(row[1], 0xFF00FF00u);
  EXPECT_EQ(row[6], 0xFFFF0000u);
  target->UnlockRect(0);

  // Back to the back buffer, and draw the target as a texture.
  ASSERT_EQ(device_->SetRenderTarget(0, backBuffer), D3D_OK);
  device_->SetTexture(0, target);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  const TTexVertex quad[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                              {8, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                              {0, 8, 0.5f, 1, 0xFFFFFFFF, 0, 1},
                              {8, 8, 0.5f, 1, 0xFFFFFFFF, 1, 1}};
  device_->SetFVF(kTTexVertexFvf);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TTexVertex)), D3D_OK);
  const auto pixels = ReadBack();
  EXPECT_EQ(Rgb(pixels, 1, 1), 0x00FF00u);
  EXPECT_EQ(Rgb(pixels, 6, 6), 0xFF0000u);
  device_->SetTexture(0, nullptr);
  // The level surface's references are the texture's.
  EXPECT_EQ(level->Release(), 1u);
  EXPECT_EQ(target->Release(), 0u);
  backBuffer->Release();
}

// The counts returned are those of the caller's references; the device's binding to a stage keeps
// the texture alive without adding to them.
TEST_F(ResourcesTest, ReferenceCountsCountTheCallersReferences) {
  Texture* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  EXPECT_EQ(texture->AddRef(), 2u);
  device_->SetTexture(1, texture);
  BaseTexture* got = nullptr;
  device_->GetTexture(1, &got);
  // AddRef made 2 and GetTexture 3, so this release returns 2. If the stage's hold were counted,
  // it would return 3.
  EXPECT_EQ(got->Release(), 2u);
  EXPECT_EQ(texture->Release(), 1u);
  EXPECT_EQ(texture->Release(), 0u);
  // The device keeps the bound texture until the stage lets it go.
  got = nullptr;
  device_->GetTexture(1, &got);
  EXPECT_EQ(got, static_cast<BaseTexture*>(texture));
  // The caller had no references left, so GetTexture raised the count from 0 to 1 and this takes
  // it back to 0. The object lives on until the stage is cleared below.
  EXPECT_EQ(got->Release(), 0u);
  device_->SetTexture(1, nullptr);
}

// Creates a second device on the same window with the present flags cleared, and expects its back
// buffer to refuse even a read-only lock.
TEST_F(ResourcesTest, BackBufferNeedsTheLockableFlag) {
  D3DPRESENT_PARAMETERS p = Params(8, 8);
  p.Flags = 0;
  Device* other = nullptr;
  ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_.get(), 0, &p, &other), D3D_OK);
  Surface* surface = nullptr;
  ASSERT_EQ(other->GetRenderTarget(0, &surface), D3D_OK);
  D3DLOCKED_RECT locked{};
  EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3DERR_INVALIDCALL);
  surface->Release();
  EXPECT_EQ(other->Release(), 0u);
}

}  // namespace
}  // namespace gfxtest
