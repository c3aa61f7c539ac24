// The strip layers' dynamic vertex buffer on the recording backend: its
// range of the ring, the lock flags the ring chooses, draws, and the
// release and restore around a device reset.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/device/W3BufferPool.h"
#include "engine/device/tests/W3DeviceFixture.h"
#include "particles/layers/LayerVertexBuffer.h"

namespace {

// The stride has to match kFvf: 12 bytes of position, 4 of diffuse colour and 8 for one pair of
// texture coordinates make 24. With the capacity of 100 vertices the tests pass to Init, the
// buffer is 2400 bytes.
constexpr UINT kStride = 24;
constexpr DWORD kFvf = 0x142;

class LayerVertexBufferTest : public W3DeviceFixture {
 protected:
  // (offset, size, flags) of every vertex-buffer lock since the log was
  // cleared.
  static std::vector<std::vector<DWORD>> Locks() {
    std::vector<std::vector<DWORD>> locks;
    for (const SXxxD3DCall& call : XxxD3DNullCallsOf("IDirect3DVertexBuffer9::Lock")) {
      locks.push_back({call.args[1], call.args[2], call.args[3]});
    }
    return locks;
  }
  static std::vector<SXxxD3DDraw> Draws() { return XxxD3DNullDraws(); }
  // A scene with the layers' vertex format, as a strip layer draws in.
  void BeginDrawing() {
    // A failed fatal assertion returns from this helper only, so the calling test is marked failed
    // but runs on.
    ASSERT_EQ(m_pDevice->GetD3DDevice()->BeginScene(), D3D_OK);
    m_pDevice->SetFvfNoShader(kFvf);
  }
};

TEST_F(LayerVertexBufferTest, InitMakesADynamicRangeOfTheCapacity) {
  OpenAndCreate();
  // Drops the calls logged while the device was set up, because the exact match below allows a
  // single vertex-buffer creation.
  XxxD3DNullClearCalls();
  // Keeps the address past the buffer's lifetime for comparison only; it is never dereferenced.
  const void* listed = nullptr;
  {
    CLayerVertexBuffer buffer;
    ASSERT_EQ(buffer.Init(m_pDevice, kStride, 100, kFvf), XXX_OK);
    // The arguments are 100 x 24 = 2400 bytes, usage 520 (dynamic 512 plus write-only 8), format
    // 322 (kFvf in decimal) and pool 0, the default pool.
    EXPECT_THAT(CallTexts("IDirect3DDevice9::CreateVertexBuffer"),
                ::testing::ElementsAre("IDirect3DDevice9::CreateVertexBuffer(2400, 520, 322, 0) -> 0x00000000"));
    ASSERT_NE(buffer.GetRange(), nullptr);
    EXPECT_EQ(m_pDevice->GetFirstResource(), &buffer);
    listed = &buffer;
  }
  // Gone from the list, with its range.
  for (CW3DeviceResource* r = m_pDevice->GetFirstResource(); r != nullptr; r = r->GetNextResource()) {
    EXPECT_NE(static_cast<const void*>(r), listed);
  }
}

// Covers both ways to draw nothing: with no lock held the call succeeds without touching the
// device, and with a lock but no primitives it still has to unlock.
TEST_F(LayerVertexBufferTest, UnlockAndDrawWithoutALockOrPrimitivesDrawsNothing) {
  OpenAndCreate();
  CLayerVertexBuffer buffer;
  ASSERT_EQ(buffer.Init(m_pDevice, kStride, 100, kFvf), XXX_OK);
  BeginDrawing();
  XxxD3DNullClearCalls();
  EXPECT_EQ(buffer.UnlockAndDraw(D3DPT_LINESTRIP, 0, 5), XXX_OK);
  EXPECT_EQ(buffer.UnlockAndDrawIndexed(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), XXX_OK);
  EXPECT_TRUE(XxxD3DNullCallsOf("IDirect3DVertexBuffer9::Unlock").empty());
  EXPECT_TRUE(Draws().empty());

  void* vertices = nullptr;
  UINT granted = 0;
  ASSERT_EQ(buffer.Lock(10, &vertices, &granted, FALSE), XXX_OK);
  EXPECT_NE(vertices, nullptr);
  EXPECT_EQ(granted, 10u);
  EXPECT_EQ(buffer.GetLockCount(), 1);
  // A caller that locked and then found nothing to draw ends the lock this way; skipping the
  // unlock along with the draw would leave the count at 1.
  EXPECT_EQ(buffer.UnlockAndDraw(D3DPT_LINESTRIP, 0, 0), XXX_OK);
  EXPECT_EQ(XxxD3DNullCallsOf("IDirect3DVertexBuffer9::Unlock").size(), 1u);
  EXPECT_TRUE(Draws().empty());
  EXPECT_EQ(buffer.GetLockCount(), 0);
}

// Each case starts where the one before left the ring, so their order matters. In vertices of 100:
// 0 to 60, on to 90, then 30 more would reach 120 and restart at 0; from 30, 80 would reach 110,
// so 70 are granted.
TEST_F(LayerVertexBufferTest, LocksFollowTheRingAndDrawFromTheLockedRange) {
  OpenAndCreate();
  CLayerVertexBuffer buffer;
  ASSERT_EQ(buffer.Init(m_pDevice, kStride, 100, kFvf), XXX_OK);
  BeginDrawing();
  XxxD3DNullClearCalls();
  struct SCase {
    UINT count;
    BOOL discard;
    UINT granted;
    UINT first;
  };
  const SCase cases[] = {
      {60, FALSE, 60, 0},    // a new ring starts with a discard
      {30, FALSE, 30, 60},   // then follows the last range
      {30, TRUE, 30, 0},     // does not fit: discard and start again
      {80, FALSE, 70, 30},   // does not fit, no discard: what is left
      {500, TRUE, 100, 0},   // more than the capacity: the capacity
  };
  for (const SCase& c : cases) {
    void* vertices = nullptr;
    UINT granted = 0;
    ASSERT_EQ(buffer.Lock(c.count, &vertices, &granted, c.discard), XXX_OK);
    // The grant can be smaller than the request, so a caller may write only this many vertices.
    EXPECT_EQ(granted, c.granted) << c.count;
    EXPECT_EQ(buffer.GetFirstVertex(), c.first) << c.count;
    // The start vertex counts from the locked range, not from the buffer. Two line-strip
    // primitives read three vertices, which fit in each range granted here.
    ASSERT_EQ(buffer.UnlockAndDraw(D3DPT_LINESTRIP, 1, 2), XXX_OK);
  }
  const DWORD discard = D3DLOCK_DISCARD;
  const DWORD follow = D3DLOCK_NOOVERWRITE;
  // Offsets and sizes are the table's vertices times 24, such as 60 x 24 = 1440 and 70 x 24 =
  // 1680. The first lock discards although its caller passed FALSE.
  EXPECT_THAT(Locks(), ::testing::ElementsAre(std::vector<DWORD>{0, 1440, discard},
                                              std::vector<DWORD>{1440, 720, follow},
                                              std::vector<DWORD>{0, 720, discard},
                                              std::vector<DWORD>{720, 1680, follow},
                                              std::vector<DWORD>{0, 2400, discard}));
  const std::vector<SXxxD3DDraw> draws = Draws();
  ASSERT_EQ(draws.size(), 5u);
  // Each is the range's first vertex plus the 1 passed to the draw, so the second range, at 60,
  // draws from 61.
  const UINT starts[] = {1, 61, 1, 31, 1};
  for (std::size_t i = 0; i < draws.size(); ++i) {
    EXPECT_EQ(draws[i].method, "DrawPrimitive");
    EXPECT_EQ(draws[i].type, D3DPT_LINESTRIP);
    EXPECT_EQ(draws[i].startVertex, starts[i]);
    EXPECT_EQ(draws[i].primitiveCount, 2u);
    EXPECT_EQ(draws[i].stride, kStride);
  }
}

TEST_F(LayerVertexBufferTest, IndexedDrawCommitsAndDraws) {
  OpenAndCreate();
  CLayerVertexBuffer buffer;
  ASSERT_EQ(buffer.Init(m_pDevice, kStride, 100, kFvf), XXX_OK);
  void* vertices = nullptr;
  UINT granted = 0;
  ASSERT_EQ(buffer.Lock(4, &vertices, &granted, TRUE), XXX_OK);
  XxxD3DNullClearCalls();
  // The last argument is the primitive count. At zero the indexed path gives the lock back without
  // issuing a draw, as the plain one does.
  EXPECT_EQ(buffer.UnlockAndDrawIndexed(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 0), XXX_OK);
  EXPECT_TRUE(XxxD3DNullCallsOf("IDirect3DDevice9::DrawIndexedPrimitive").empty());
  EXPECT_EQ(buffer.GetLockCount(), 0);
}

TEST_F(LayerVertexBufferTest, ResetDropsAndMakesTheRangeAgain) {
  OpenAndCreate();
  CLayerVertexBuffer buffer;
  ASSERT_EQ(buffer.Init(m_pDevice, kStride, 100, kFvf), XXX_OK);
  void* vertices = nullptr;
  UINT granted = 0;
  ASSERT_EQ(buffer.Lock(10, &vertices, &granted, FALSE), XXX_OK);
  XxxD3DNullClearCalls();
  // Direct3D 9 refuses to reset while default-pool buffers exist, so the range must be released
  // first and created again afterwards. The lock taken above is still held at this point.
  ASSERT_EQ(m_pDevice->ResetDevice(nullptr), XXX_OK);
  // The held lock was given back before the buffer went.
  EXPECT_EQ(XxxD3DNullCallsOf("IDirect3DVertexBuffer9::Unlock").size(), 1u);
  // Looks for one matching call among possibly several, since other vertex buffers may be created
  // in the same reset.
  EXPECT_THAT(CallTexts("IDirect3DDevice9::CreateVertexBuffer"),
              ::testing::Contains("IDirect3DDevice9::CreateVertexBuffer(2400, 520, 322, 0) -> 0x00000000"));
  ASSERT_NE(buffer.GetRange(), nullptr);
  EXPECT_EQ(buffer.GetLockCount(), 0);
  // The lock from before the reset no longer counts, so even a call with one primitive draws
  // nothing until the buffer is locked again.
  EXPECT_EQ(buffer.UnlockAndDraw(D3DPT_LINESTRIP, 0, 1), XXX_OK);
  EXPECT_TRUE(Draws().empty());
  ASSERT_EQ(buffer.Lock(10, &vertices, &granted, FALSE), XXX_OK);
  // The new range starts a new ring. Without the reset, these 10 vertices would have followed the
  // earlier 10 with a no-overwrite lock.
  EXPECT_EQ(Locks().back()[2], static_cast<DWORD>(D3DLOCK_DISCARD));
  BeginDrawing();
  EXPECT_EQ(buffer.UnlockAndDraw(D3DPT_LINESTRIP, 0, 1), XXX_OK);
  EXPECT_EQ(Draws().size(), 1u);
}

TEST_F(LayerVertexBufferTest, LockWithoutARangeFailsAndHandsBackNothing) {
  OpenAndCreate();
  CLayerVertexBuffer buffer;
  ASSERT_EQ(buffer.Init(m_pDevice, kStride, 100, kFvf), XXX_OK);
  buffer.Release();
  // Both outputs start with junk values to show that a failing Lock overwrites them with null and
  // 0 instead of leaving them as they were.
  void* vertices = reinterpret_cast<void*>(0x1);
  UINT granted = 7;
  EXPECT_EQ(buffer.Lock(10, &vertices, &granted, FALSE), W3_E_NODEVICEOBJECT);
  EXPECT_EQ(vertices, nullptr);
  EXPECT_EQ(granted, 0u);
  EXPECT_EQ(buffer.GetLockCount(), 0);
  CLayerVertexBuffer none;
  EXPECT_EQ(none.Init(nullptr, kStride, 100, kFvf), W3_E_INVALIDARG);
  // A stride of zero is refused like a null device, here on a buffer that has already been
  // released.
  EXPECT_EQ(buffer.Init(m_pDevice, 0, 100, kFvf), W3_E_INVALIDARG);
}

}  // namespace
