// The pool of vertex-buffer ranges: first-fit static blocks, shared dynamic
// rings, their lock flags and their lifetimes, read from the recording
// backend's call log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/device/W3BufferPool.h"
#include "engine/device/W3DebugFont.h"
#include "engine/device/tests/W3DeviceFixture.h"

namespace {

constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;
constexpr DWORD kDynamic = D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY;

// The device's own users (the text drawer) hold ranges of the device's
// pool; most tests use a pool of their own on the same device.
class W3BufferPoolTest : public W3DeviceFixture {
 protected:
  static CW3VertexRange* Static(CW3BufferPool& pool, UINT size) {
    CW3VertexRange* range = nullptr;
    EXPECT_EQ(pool.Allocate(size, D3DUSAGE_WRITEONLY, D3DFVF_XYZ, D3DPOOL_MANAGED, 20, &range), XXX_OK);
    return range;
  }
  CW3VertexRange* Dynamic(UINT size, UINT stride = 32) {
    CW3VertexRange* range = nullptr;
    EXPECT_EQ(m_pDevice->AllocVertexRange(size, kDynamic, kFvf, D3DPOOL_DEFAULT, stride, &range), XXX_OK);
    return range;
  }
  static int BlockCount(CW3BufferPool* pool) {
    int count = 0;
    for (CW3BufferPoolBlock* b = pool->GetFirstBlock(); b != nullptr; b = b->GetNext()) ++count;
    return count;
  }
  // (offset, size, flags) of every vertex-buffer lock since the log was
  // cleared.
  static std::vector<std::vector<DWORD>> Locks() {
    std::vector<std::vector<DWORD>> locks;
    for (const SXxxD3DCall& call : XxxD3DNullCallsOf("IDirect3DVertexBuffer9::Lock")) {
      locks.push_back({call.args[1], call.args[2], call.args[3]});
    }
    return locks;
  }
};

TEST_F(W3BufferPoolTest, StaticRangesShareOneBlockThatGoesWithTheLastRange) {
  OpenAndCreate();
  CW3BufferPool pool(m_pDevice);
  XxxD3DNullClearCalls();
  CW3VertexRange* a = Static(pool, 100);
  CW3VertexRange* b = Static(pool, 200);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_THAT(CallTexts("IDirect3DDevice9::CreateVertexBuffer"),
              ::testing::ElementsAre("IDirect3DDevice9::CreateVertexBuffer(1048576, 8, 2, 1) -> 0x00000000"));
  EXPECT_EQ(a->GetBlock(), b->GetBlock());
  EXPECT_EQ(a->GetOffset(), 0u);
  EXPECT_EQ(b->GetOffset(), 100u);
  EXPECT_EQ(b->FirstVertex(), 5u);

  // The pool's reference is the only other one: after the last range goes,
  // ours is the last.
  IDirect3DVertexBuffer9* buffer = a->GetBuffer()->GetBuffer();
  buffer->AddRef();
  a->Free();
  EXPECT_EQ(BlockCount(&pool), 1);
  b->Free();
  EXPECT_EQ(pool.GetFirstBlock(), nullptr);
  EXPECT_EQ(buffer->Release(), 0u);
}

TEST_F(W3BufferPoolTest, StaticFirstFitTakesOnlyGapsLargerThanTheRequest) {
  OpenAndCreate();
  CW3BufferPool pool(m_pDevice);
  CW3VertexRange* low = Static(pool, 100);
  CW3VertexRange* hole = Static(pool, 50);
  CW3VertexRange* high = Static(pool, 100);
  hole->Free();  // ranges at 0-100 and 150-250
  CW3VertexRange* fifty = Static(pool, 50);
  EXPECT_EQ(fifty->GetOffset(), 250u);
  CW3VertexRange* forty = Static(pool, 40);
  EXPECT_EQ(forty->GetOffset(), 100u);
  // Offset order is kept.
  std::vector<UINT> offsets;
  for (CW3VertexRange* r = low->GetBlock()->GetFirstRange(); r != nullptr; r = r->GetNext()) {
    offsets.push_back(r->GetOffset());
  }
  EXPECT_THAT(offsets, ::testing::ElementsAre(0u, 100u, 150u, 250u));

  // The space after the last range is taken when it is exactly the request.
  // The gap left at 140-150 is exactly 10 bytes: a 10-byte request needs a
  // new block, which goes in front.
  CW3VertexRange* rest = Static(pool, 0x100000 - 300);
  EXPECT_EQ(rest->GetOffset(), 300u);
  EXPECT_EQ(rest->GetBlock(), low->GetBlock());
  CW3VertexRange* next = Static(pool, 10);
  EXPECT_NE(next->GetBlock(), low->GetBlock());
  EXPECT_EQ(pool.GetFirstBlock(), next->GetBlock());
  EXPECT_EQ(next->GetOffset(), 0u);
  for (CW3VertexRange* r : {low, high, fifty, forty, rest, next}) r->Free();
  EXPECT_EQ(pool.GetFirstBlock(), nullptr);
}

TEST_F(W3BufferPoolTest, DynamicUsersOfOneFormatShareOneRing) {
  // The text drawer took its range when the device was made.
  OpenAndCreate();
  EXPECT_THAT(CallTexts("IDirect3DDevice9::CreateVertexBuffer"),
              ::testing::ElementsAre("IDirect3DDevice9::CreateVertexBuffer(196608, 520, 452, 0) -> 0x00000000"));
  XxxD3DNullClearCalls();
  CW3VertexRange* text = m_pDevice->GetTextRenderer()->GetRange();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetSize(), 196608u);
  CW3VertexRange* quads = Dynamic(256 * 192);
  EXPECT_TRUE(XxxD3DNullCallsOf("IDirect3DDevice9::CreateVertexBuffer").empty());
  EXPECT_EQ(text->GetBuffer(), quads->GetBuffer());
  EXPECT_EQ(text->GetOffset(), 0u);
  EXPECT_EQ(quads->GetOffset(), 0u);
  EXPECT_EQ(quads->FirstVertex(), 0u);
  EXPECT_EQ(quads->GetBlock()->GetFirstRange(), quads);  // newest first
  // Another stride does not share it.
  CW3VertexRange* other = nullptr;
  ASSERT_EQ(m_pDevice->AllocVertexRange(64, kDynamic, kFvf, D3DPOOL_DEFAULT, 28, &other), XXX_OK);
  EXPECT_NE(other->GetBuffer(), text->GetBuffer());

  // One ring: a lock through either range advances the same cursor.
  XxxD3DNullClearCalls();
  void* data = nullptr;
  UINT offset = 0, granted = 0;
  ASSERT_EQ(text->Lock(0, 1000, &data, &offset, false, &granted), XXX_OK);
  ASSERT_EQ(text->Unlock(), XXX_OK);
  ASSERT_EQ(quads->Lock(0, 192, &data, &offset, false, &granted), XXX_OK);
  ASSERT_EQ(quads->Unlock(), XXX_OK);
  EXPECT_EQ(offset, 1000u);
  EXPECT_THAT(Locks(), ::testing::ElementsAre(std::vector<DWORD>{0, 1000, D3DLOCK_DISCARD},
                                              std::vector<DWORD>{1000, 192, D3DLOCK_NOOVERWRITE}));
  quads->Free();
  other->Free();
}

TEST_F(W3BufferPoolTest, DynamicLockChoosesItsFlagsAndCutsAtTheEnd) {
  OpenAndCreate();
  CW3VertexRange* ring = Dynamic(4000, 16);
  CW3PooledVertexBuffer* buffer = ring->GetBuffer();
  void* data = nullptr;
  UINT offset = 0, granted = 0;
  const auto lock = [&](UINT size, bool force) {
    EXPECT_EQ(ring->Lock(0, size, &data, &offset, force, &granted), XXX_OK);
    EXPECT_EQ(ring->Unlock(), XXX_OK);
  };
  struct SStep {
    UINT size;
    bool force;
    UINT offset, granted, flags;
  } steps[] = {
      {3700, false, 0, 3700, D3DLOCK_DISCARD},       // a new buffer discards first
      {1000, false, 3700, 300, D3DLOCK_NOOVERWRITE},  // 300 before the end: cut
      {100, false, 0, 100, D3DLOCK_DISCARD},          // the cut asked for a discard
      {100, true, 100, 100, D3DLOCK_NOOVERWRITE},     // fits: forcing changes nothing
      {3900, true, 0, 3900, D3DLOCK_DISCARD},         // does not fit: forced discard
      {100, false, 3900, 100, D3DLOCK_NOOVERWRITE},   // exactly to the end
      {10, false, 0, 10, D3DLOCK_DISCARD},            // the cursor stands at the end
      {0, false, 10, 3990, D3DLOCK_NOOVERWRITE},      // 0: the whole range, cut
  };
  XxxD3DNullClearCalls();
  std::vector<std::vector<DWORD>> expected;
  for (const SStep& step : steps) {
    SCOPED_TRACE(step.size);
    lock(step.size, step.force);
    EXPECT_EQ(offset, step.offset);
    EXPECT_EQ(granted, step.granted);
    expected.push_back({step.offset, step.granted, step.flags});
  }
  EXPECT_EQ(Locks(), expected);

  // A new frame asks every dynamic ring to discard; the first lock of the
  // frame starts again at 0 even when it would have fitted.
  lock(100, false);  // pending discard from the cut above
  lock(100, false);
  EXPECT_EQ(buffer->GetCursor(), 200u);
  ASSERT_EQ(m_pDevice->BeginFrame(0, nullptr, nullptr), XXX_OK);
  EXPECT_TRUE(buffer->IsDiscardRequested());
  XxxD3DNullClearCalls();
  lock(100, false);
  EXPECT_THAT(Locks(), ::testing::ElementsAre(std::vector<DWORD>{0, 100, D3DLOCK_DISCARD}));
  ASSERT_EQ(m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr), XXX_OK);
  ring->Free();
}

TEST_F(W3BufferPoolTest, FailuresLeaveNoRangeAndNoBlock) {
  OpenAndCreate();
  CW3VertexRange* range = reinterpret_cast<CW3VertexRange*>(1);
  XxxD3DNullFailCall("IDirect3DDevice9::CreateVertexBuffer", 1, D3DERR_OUTOFVIDEOMEMORY);
  CW3BufferPool* pool = m_pDevice->GetBufferPool();
  CW3BufferPoolBlock* before = pool->GetFirstBlock();
  EXPECT_EQ(m_pDevice->AllocVertexRange(100, D3DUSAGE_WRITEONLY, D3DFVF_XYZ, D3DPOOL_DEFAULT, 12, &range),
            W3_E_D3DCALL);
  EXPECT_EQ(range, nullptr);
  EXPECT_EQ(pool->GetFirstBlock(), before);
  EXPECT_EQ(before->GetNext(), nullptr);

  // A failed lock does not move the ring.
  CW3VertexRange* ring = Dynamic(1000, 16);
  void* data = nullptr;
  UINT offset = 0, granted = 0;
  ASSERT_EQ(ring->Lock(0, 100, &data, &offset, false, &granted), XXX_OK);
  ASSERT_EQ(ring->Unlock(), XXX_OK);
  XxxD3DNullFailCall("IDirect3DVertexBuffer9::Lock", 1, D3DERR_INVALIDCALL);
  EXPECT_EQ(ring->Lock(0, 100, &data, &offset, false, &granted), W3_E_D3DCALL);
  EXPECT_EQ(ring->GetBuffer()->GetCursor(), 100u);
  ring->Free();
}

}  // namespace
