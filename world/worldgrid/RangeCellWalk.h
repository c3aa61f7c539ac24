#pragma once

// A plain walk over the entity chains of the cells an area query of a
// range visits around a world cell (the default shape's range cells,
// clipped to the world), without the query's marks or book-keeping. The
// placement tests ask it first: at nearly every site nothing there
// matters, and the query is opened only when something might.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "world/shapes/GridShape.h"
#include "world/shapes/RangeVector.h"
#include "world/worldgrid/WorldGrid.h"

enum class ERangeCellWalk { kNone, kFound, kNoShapes };

// kFound at the first entity pred takes (pred(SEntity*) -> bool),
// kNone when none does, kNoShapes when the shape tables are not set up
// (the caller's own query decides then).
template <typename F>
ERangeCellWalk WalkRangeCellChains(CWorldAttribute& world, LONG cx, LONG cy, LONG range, F&& pred) {
  const CGridShape* shape = FindGridShape(0);
  const RangeVector* rv = shape != nullptr ? shape->pRangeVector : nullptr;
  if (rv == nullptr || rv->pRangeCells == nullptr || range < 0) return ERangeCellWalk::kNoShapes;
  const int slot = std::min(static_cast<int>(range), static_cast<int>(rv->iRange));
  const LONG count = rv->aiCount[slot];
  const LONG width = world.GetWidth();
  const LONG height = world.GetHeight();
  const RangeCell* cell = rv->pRangeCells;
  // When the square of the vector's reach lies inside the world, no cell
  // needs its own bounds.
  const LONG reach = rv->aiExtent[slot];
  if (cx - reach >= 0 && cy - reach >= 0 && cx + reach < width && cy + reach < height) {
    SCellChain* const centre = &world.Chain(cx, cy);
    for (LONG i = 0; i < count; ++i, ++cell) {
      const SCellChain& chain = centre[static_cast<std::ptrdiff_t>(cell->dy) * width + cell->dx];
      for (const SCellNode* node = chain.pHead; node != nullptr; node = node->pNext)
        if (node->pEntity != nullptr && pred(node->pEntity)) return ERangeCellWalk::kFound;
    }
    return ERangeCellWalk::kNone;
  }
  for (LONG i = 0; i < count; ++i, ++cell) {
    const LONG x = cx + cell->dx;
    const LONG y = cy + cell->dy;
    if (x < 0 || y < 0 || x >= width || y >= height) continue;
    for (const SCellNode* node = world.Chain(x, y).pHead; node != nullptr; node = node->pNext)
      if (node->pEntity != nullptr && pred(node->pEntity)) return ERangeCellWalk::kFound;
  }
  return ERangeCellWalk::kNone;
}

// The cells of a world whose chains hold an entity that a fixed test
// takes, for a run of walks over a world whose chains and entities do not
// change meanwhile (the site tests of one building search). A row's 64
// cells are worked out together the first time a walk reaches them; Walk
// then walks the chains of the marked cells alone and answers what
// WalkRangeCellChains answers for the same pred, provided pred takes no
// entity the test refuses.
class CRangeCellMarks {
 public:
  using MarkTest = bool (*)(const SEntity* entity, const void* context);

  // Forgets every mark: the walks that follow work them out for this
  // world and test (context: the test's, kept as given).
  void Reset(CWorldAttribute* world, MarkTest test, const void* context) {
    m_pWorld = world;
    m_pfnTest = test;
    m_pContext = context;
    m_lWidth = world != nullptr ? world->GetWidth() : 0;
    m_lHeight = world != nullptr ? world->GetHeight() : 0;
    m_lWords = (m_lWidth + 63) / 64;
    m_Bits.assign(static_cast<std::size_t>(m_lWords * m_lHeight), 0);
    m_Ready.assign(static_cast<std::size_t>(m_lWords * m_lHeight), 0);
    m_BandBits.assign(static_cast<std::size_t>(m_lWords * ((m_lHeight + 7) / 8)), 0);
    m_BandReady.assign(static_cast<std::size_t>(m_lWords * ((m_lHeight + 7) / 8)), 0);
  }
  CWorldAttribute* GetWorld() const { return m_pWorld; }
  // The context the test is called with from now on (its answers the
  // same as with the earlier one).
  void SetContext(const void* context) { m_pContext = context; }

  template <typename F>
  ERangeCellWalk Walk(LONG cx, LONG cy, LONG range, F&& pred) {
    const CGridShape* shape = FindGridShape(0);
    const RangeVector* rv = shape != nullptr ? shape->pRangeVector : nullptr;
    if (rv == nullptr || rv->pRangeCells == nullptr || range < 0) return ERangeCellWalk::kNoShapes;
    if (m_pWorld == nullptr) return ERangeCellWalk::kNone;
    const int slot = std::min(static_cast<int>(range), static_cast<int>(rv->iRange));
    const SSlotSpans& cells = SpansOf(rv, slot);
    const std::vector<SRowSpan>& spans = cells.Spans;
    // Nothing marked in the square around all the spans: nothing found.
    if (!spans.empty() && !AnyInSquare(cx + cells.lowX, cy + cells.lowY, cx + cells.highX, cy + cells.highY))
      return ERangeCellWalk::kNone;
    for (const SRowSpan& span : spans) {
      const LONG y = cy + span.dy;
      if (y < 0 || y >= m_lHeight) continue;
      const LONG x0 = std::max<LONG>(cx + span.dx0, 0);
      const LONG x1 = std::min<LONG>(cx + span.dx1, m_lWidth - 1);
      for (LONG w = x0 >> 6; x0 <= x1 && w <= (x1 >> 6); ++w) {
        // The span's part of this word.
        const LONG lo = std::max<LONG>(x0 - w * 64, 0);
        const LONG hi = std::min<LONG>(x1 - w * 64, 63);
        std::uint64_t bits = Word(y, w, lo, hi);
        bits &= (~std::uint64_t{0} << lo) & (~std::uint64_t{0} >> (63 - hi));
        while (bits != 0) {
          const LONG x = w * 64 + __builtin_ctzll(bits);
          bits &= bits - 1;
          for (const SCellNode* node = m_pWorld->Chain(x, y).pHead; node != nullptr; node = node->pNext)
            if (node->pEntity != nullptr && pred(node->pEntity)) return ERangeCellWalk::kFound;
        }
      }
    }
    return ERangeCellWalk::kNone;
  }

 private:
  // The cells dx0..dx1 (bounds included) of row dy of a range's cells.
  struct SRowSpan {
    LONG dy;
    LONG dx0;
    LONG dx1;
  };

  // A range's cells as row spans: each row's cells side by side, cut into
  // as many spans as the row has gaps.
  struct SSlotSpans {
    bool bMade = false;
    std::vector<SRowSpan> Spans;
    // The square around the spans.
    LONG lowX = 0, lowY = 0, highX = -1, highY = -1;
  };

  const SSlotSpans& SpansOf(const RangeVector* rv, int slot) {
    if (m_pSpansOf != rv) {
      m_pSpansOf = rv;
      m_Spans.clear();
    }
    if (m_Spans.size() <= static_cast<std::size_t>(slot)) m_Spans.resize(static_cast<std::size_t>(slot) + 1);
    SSlotSpans& kept = m_Spans[static_cast<std::size_t>(slot)];
    if (kept.bMade) return kept;
    kept.bMade = true;
    // Rows and columns of a range cell lie in -128..127.
    std::vector<std::uint64_t> rows(256 * 4, 0);
    const LONG count = rv->aiCount[slot];
    LONG lowY = 127, highY = -128, lowX = 127, highX = -128;
    for (LONG i = 0; i < count; ++i) {
      const RangeCell& cell = rv->pRangeCells[i];
      const std::size_t at = static_cast<std::size_t>(cell.dy + 128) * 4 + static_cast<std::size_t>(cell.dx + 128) / 64;
      rows[at] |= std::uint64_t{1} << ((cell.dx + 128) % 64);
      lowY = std::min<LONG>(lowY, cell.dy);
      highY = std::max<LONG>(highY, cell.dy);
      lowX = std::min<LONG>(lowX, cell.dx);
      highX = std::max<LONG>(highX, cell.dx);
    }
    for (LONG dy = lowY; dy <= highY; ++dy) {
      const std::uint64_t* row = &rows[static_cast<std::size_t>(dy + 128) * 4];
      bool open = false;
      LONG start = 0;
      for (LONG dx = lowX; dx <= highX + 1; ++dx) {
        const bool in = dx <= highX && ((row[(dx + 128) / 64] >> ((dx + 128) % 64)) & 1) != 0;
        if (in && !open) {
          open = true;
          start = dx;
        }
        if (!in && open) {
          kept.Spans.push_back({dy, start, dx - 1});
          open = false;
        }
      }
    }
    if (count > 0) {
      kept.lowX = lowX;
      kept.lowY = lowY;
      kept.highX = highX;
      kept.highY = highY;
    }
    return kept;
  }

  // Whether a cell of the square (bounds included, clipped to the world)
  // is marked, by the bands of 8 rows.
  bool AnyInSquare(LONG x0, LONG y0, LONG x1, LONG y1) {
    x0 = std::max<LONG>(x0, 0);
    y0 = std::max<LONG>(y0, 0);
    x1 = std::min<LONG>(x1, m_lWidth - 1);
    y1 = std::min<LONG>(y1, m_lHeight - 1);
    if (x0 > x1 || y0 > y1) return false;
    for (LONG band = y0 >> 3; band <= (y1 >> 3); ++band)
      for (LONG w = x0 >> 6; w <= (x1 >> 6); ++w) {
        const LONG lo = std::max<LONG>(x0 - w * 64, 0);
        const LONG hi = std::min<LONG>(x1 - w * 64, 63);
        if ((Band(band, w) & (~std::uint64_t{0} << lo) & (~std::uint64_t{0} >> (63 - hi))) != 0) return true;
      }
    return false;
  }

  // The marks of word w of the band's rows together.
  std::uint64_t Band(LONG band, LONG w) {
    const std::size_t at = static_cast<std::size_t>(band * m_lWords + w);
    if (m_BandReady[at] != 0) return m_BandBits[at];
    m_BandReady[at] = 1;
    std::uint64_t bits = 0;
    const LONG end = std::min<LONG>(band * 8 + 8, m_lHeight);
    for (LONG y = band * 8; y < end; ++y) bits |= Word(y, w, 0, 63);
    m_BandBits[at] = bits;
    return bits;
  }

  std::uint64_t Word(LONG y, LONG w, LONG, LONG) {
    const std::size_t at = static_cast<std::size_t>(y * m_lWords + w);
    if (m_Ready[at] != 0) return m_Bits[at];
    m_Ready[at] = 1;
    std::uint64_t bits = 0;
    const LONG end = std::min<LONG>(w * 64 + 64, m_lWidth);
    for (LONG x = w * 64; x < end; ++x)
      for (const SCellNode* node = m_pWorld->Chain(x, y).pHead; node != nullptr; node = node->pNext)
        if (node->pEntity != nullptr && m_pfnTest(node->pEntity, m_pContext)) {
          bits |= std::uint64_t{1} << (x - w * 64);
          break;
        }
    m_Bits[at] = bits;
    return bits;
  }

  CWorldAttribute* m_pWorld = nullptr;
  MarkTest m_pfnTest = nullptr;
  const void* m_pContext = nullptr;
  LONG m_lWidth = 0;
  LONG m_lHeight = 0;
  LONG m_lWords = 0;
  std::vector<std::uint64_t> m_Bits;
  std::vector<std::uint8_t> m_Ready;
  std::vector<std::uint64_t> m_BandBits;
  std::vector<std::uint8_t> m_BandReady;
  const RangeVector* m_pSpansOf = nullptr;
  std::vector<SSlotSpans> m_Spans;
};
