/*
 * Copies part of a map onto its symmetric counterpart. ShowMirrorSheet stores the confirmed word
 * in the global of its page and runs the matching command. The three commands mark their source
 * cells in an SMask and give MirrorFrame a callback that turns the copy and picks the anchor.
 * MirrorFrame does the copying, pasting, recording and redrawing they share.
 */
#include "editor/tools/Mirroring.h"

#include <memory>
#include <vector>

#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/tools/MirrorSheet.h"
#include "editor/tools/SelectionCopy.h"
#include "editor/tools/SelectionPaste.h"
#include "world/map/Map.h"

std::uint32_t g_NormalMirrorOptions = kNormalMirrorDefault;
std::uint32_t g_TriangleMirrorOptions = kTriangleMirrorDefault;
std::uint32_t g_RectangleMirrorOptions = kRectangleMirrorDefault;

namespace {

IMirrorSheet* g_pMirrorSheet = nullptr;

// One byte per cell, row by row, 255 for marked. Cell drops coordinates outside the map, so shapes
// may run over the edge.
struct SMask {
  LONG w = 0, h = 0;
  std::vector<BYTE> cells;
  SMask(LONG width, LONG height)
      : w(width), h(height), cells(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0) {}
  void Cell(LONG x, LONG y) {
    if (x >= 0 && y >= 0 && x < w && y < h) cells[static_cast<std::size_t>(x + y * w)] = 255;
  }
  void Cells(LONG x0, LONG x1, LONG y0, LONG y1) {
    for (LONG y = y0; y <= y1; ++y)
      for (LONG x = x0; x <= x1; ++x) Cell(x, y);
  }
  // The 2 x 2 square whose top-left cell is (x, y).
  void Square(LONG x, LONG y) { Cells(x, x + 1, y, y + 1); }
};

// The common frame: the copy of the marked cells turned by the command,
// pasted at its anchor inside one snapshot.
template <typename TurnAndAnchor>
bool MirrorFrame(CEditorView* view, const SMask& mask, const char* name, TurnAndAnchor&& turn) {
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  if (map == nullptr) return false;
  std::unique_ptr<CSelectionBuffer> copy = MakeSelectionCopy(view, mask.cells.data());
  // Leaves before the snapshot begins, so an empty copy records nothing.
  if (copy == nullptr || copy->Empty()) return false;
  LONG x = 0, y = 0;
  // The turn comes before AlignAnchor, which thus works on the finished shape and may shift the
  // anchor.
  turn(*copy, &x, &y);
  copy->map = map;
  copy->footprint = nullptr;
  copy->AlignAnchor(&x, &y);
  CSelectionPasteTool& recorder = SelectionPasteTool();
  recorder.BeginMapSnapshot(view);
  copy->Paste(x, y);
  const bool recorded = recorder.FinishMapSnapshot(view, name, false);
  if (view->GetDocument() != nullptr) view->GetDocument()->RedrawViews(true);
  return recorded;
}

bool Has(std::uint32_t bits, std::uint32_t all) { return (bits & all) == all; }

}  // namespace

void ResetMirrorOptions() {
  g_NormalMirrorOptions = kNormalMirrorDefault;
  g_TriangleMirrorOptions = kTriangleMirrorDefault;
  g_RectangleMirrorOptions = kRectangleMirrorDefault;
}

// The pointer is kept but not owned, so the sheet must outlive its use here; null brings back the
// built-in one.
void SetMirrorSheet(IMirrorSheet* sheet) { g_pMirrorSheet = sheet; }

void ShowMirrorSheet(CEditorView* view) {
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  if (map == nullptr) return;
  IMirrorSheet& sheet = g_pMirrorSheet != nullptr ? *g_pMirrorSheet : EditorMirrorSheet();
  const bool square = map->m_iWidth == map->m_iHeight;
  EMirrorPage page = EMirrorPage::Normal;
  std::uint32_t word = 0;
  if (!sheet.Run(square, g_NormalMirrorOptions, g_TriangleMirrorOptions, g_RectangleMirrorOptions, &page,
                           &word))
    return;
  switch (page) {
    case EMirrorPage::Normal:
      // Kept before the command runs, so the sheet reopens with this word even if the mirroring
      // fails.
      g_NormalMirrorOptions = word;
      NormalMirroring(view, word);
      break;
    case EMirrorPage::Triangle:
      // The page is not offered on a map that is not square.
      if (!square) return;
      g_TriangleMirrorOptions = word;
      TriangleMirroring(view, word);
      break;
    case EMirrorPage::Rectangle:
      g_RectangleMirrorOptions = word;
      RectangleMirroring(view, word);
      break;
  }
}

bool NormalMirroring(CEditorView* view, std::uint32_t options) {
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  if (map == nullptr) return false;
  const LONG w = map->m_iWidth, h = map->m_iHeight;
  const LONG hw = w / 2, hh = h / 2;
  SMask mask(w, h);
  // On a map 96 wide hw is 48: the left range is 1 to 48, the right 47 to 94. They share the two
  // middle columns, and columns 0 and 95 stay unmarked.
  if ((options & kMirrorUpperLeft) != 0) mask.Cells(1, hw, 1, hh);
  if ((options & kMirrorUpperRight) != 0) mask.Cells(hw - 1, 2 * hw - 2, 1, hh);
  if ((options & kMirrorLowerLeft) != 0) mask.Cells(1, hw, hh - 1, 2 * hh - 2);
  if ((options & kMirrorLowerRight) != 0) mask.Cells(hw - 1, 2 * hw - 2, hh - 1, 2 * hh - 2);
  return MirrorFrame(view, mask, kNormalMirroringName, [&](CSelectionBuffer& copy, LONG* x, LONG* y) {
    // Columns q, u, b and rows r, m, c lie near one quarter, the middle and three quarters of the
    // map; 96 cells give 24, 48 and 71.
    LONG q = w / 4, u = 2 * w / 4, b = 3 * w / 4 - 1, r = h / 4, m = 2 * h / 4, c = 3 * h / 4 - 1;
    const std::uint32_t s = options & 0xF;
    auto anchor = [&](LONG ax, LONG ay) {
      *x = ax;
      *y = ay;
    };
    // Halves are tested before single quarters, because a half also sets the bits those tests look
    // for. Upper left goes to (b, c), the opposite corner, and the two flips together make a half
    // turn.
    if ((options & kMirrorCentral) != 0) {
      if (Has(s, 0x3)) anchor(u, c);
      else if (Has(s, 0xC)) anchor(u, r);
      else if (Has(s, 0x5)) anchor(b, m);
      else if (Has(s, 0xA)) anchor(q, m);
      else if ((s & 0x1) != 0) anchor(b, c);
      else if ((s & 0x2) != 0) anchor(q, c);
      else if ((s & 0x4) != 0) anchor(b, r);
      else if ((s & 0x8) != 0) anchor(q, r);
      copy.Transform(kCopyFlipHorizontal);
      copy.Transform(kCopyFlipVertical);
    } else if ((options & (kMirrorHorizontal | kMirrorVertical)) != 0) {
      // Swaps the near and far values so that one anchor table serves both types. With 96 cells q
      // becomes 71 and c becomes 25, so upper left goes to the upper right instead of the lower
      // left.
      if ((options & kMirrorVertical) != 0) {
        q = w - q - 1;
        u = w - u;
        b = w - b;
        r = h - r - 1;
        m = h - m;
        c = h - c;
      }
      if (Has(s, 0x3)) anchor(u, c);
      else if (Has(s, 0xC)) anchor(u, r);
      else if (Has(s, 0x5)) anchor(q, m);
      else if (Has(s, 0xA)) anchor(b, m);
      else if (Has(s, 0x9) || Has(s, 0x6)) anchor(u, m);
      else if ((s & 0x1) != 0) anchor(q, c);
      else if ((s & 0x2) != 0) anchor(b, c);
      else if ((s & 0x4) != 0) anchor(q, r);
      else if ((s & 0x8) != 0) anchor(b, r);
      copy.Transform((options & kMirrorVertical) != 0 ? kCopyFlipVertical : kCopyFlipHorizontal);
    }
    // The order matters: a quarter turn followed by a flip gives a different picture than the flip
    // followed by the turn.
    if ((options & kMirrorTurn90) != 0) {
      copy.Transform(kCopyRotateRight);
    } else if ((options & kMirrorTurn180) != 0) {
      copy.Transform(kCopyRotateRight);
      copy.Transform(kCopyRotateRight);
    } else if ((options & kMirrorTurn270) != 0) {
      copy.Transform(kCopyRotateLeft);
    }
    if ((options & kMirrorFlipHorizontal) != 0) copy.Transform(kCopyFlipHorizontal);
    if ((options & kMirrorFlipVertical) != 0) copy.Transform(kCopyFlipVertical);
    if (s == 0) anchor(0, 0);
  });
}

bool TriangleMirroring(CEditorView* view, std::uint32_t options) {
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  if (map == nullptr || map->m_iWidth != map->m_iHeight) return false;
  const LONG w = map->m_iWidth;
  const LONG n = w / 4;
  const std::uint32_t s = options & 0xF;
  SMask mask(w, w);
  if (w > 3)
    for (LONG e = 0; e < n; ++e)
      for (LONG k = 0; k <= e; ++k) {
        const LONG near = 1 + 2 * k, far = w - 3 - 2 * k;
        for (LONG line : {1 + 2 * e, w - 3 - 2 * e}) {
          if ((s & kTriangleUpper) != 0) mask.Square(line, near);
          if ((s & kTriangleLower) != 0) mask.Square(line, far);
          if ((s & kTriangleRight) != 0) mask.Square(far, line);
          if ((s & kTriangleLeft) != 0) mask.Square(near, line);
        }
      }
  const bool mirror = (options & kTriangleMirror) != 0;
  const bool right = (options & kTriangleRotateRight) != 0;
  return MirrorFrame(view, mask, kTriangleMirroringName, [&](CSelectionBuffer& copy, LONG* x, LONG* y) {
    int count = 0, index = 0;
    for (int i = 0; i < 4; ++i)
      if ((s & (1u << i)) != 0) {
        ++count;
        index = i;
      }
    if (count == 1) {
      copy.Transform(right ? kCopyRotateRight : kCopyRotateLeft);
      // Triangles are numbered clockwise from the upper one. Adding 3 is a step back that stays
      // non-negative: left (3) turned left gives 6 % 4 = 2, the lower one.
      const int target = (index + (right ? 1 : 3)) % 4;
      // The flip is the one that maps the target triangle onto itself, so the picture is mirrored
      // but still fits.
      if (mirror) copy.Transform(target == 0 || target == 2 ? kCopyFlipVertical : kCopyFlipHorizontal);
      // The bounds are read after the turns, so the copy's outer row or column lands on 1 or w -
      // 2, where the mask's squares begin and end.
      switch (target) {
        case 0: *x = w / 2; *y = 1 - copy.MinCellY(); break;
        case 1: *x = w - copy.MaxCellX() - 2; *y = w / 2; break;
        case 2: *x = w / 2; *y = w - copy.MaxCellY() - 2; break;
        default: *x = 1 - copy.MinCellX(); *y = w / 2; break;
      }
    } else if (s == (kTriangleUpper | kTriangleLower) || s == (kTriangleRight | kTriangleLeft)) {
      // This flip swaps the two opposite triangles before the turn moves them onto the other pair.
      if (mirror) copy.Transform(s == (kTriangleUpper | kTriangleLower) ? kCopyFlipHorizontal : kCopyFlipVertical);
      copy.Transform(right ? kCopyRotateRight : kCopyRotateLeft);
      *x = w / 2;
      *y = w / 2;
    } else if (count == 2) {
      // Two neighbours form a diagonal half, and both branches bring it to the opposite half: by a
      // half turn, or with mirror by a reflection across the diagonal. The rotation bits are not
      // consulted.
      if (mirror) {
        copy.Transform(kCopyRotateLeft);
        copy.Transform(s == (kTriangleUpper | kTriangleRight) || s == (kTriangleLower | kTriangleLeft)
                           ? kCopyFlipHorizontal
                           : kCopyFlipVertical);
      } else {
        copy.Transform(kCopyRotateLeft);
        copy.Transform(kCopyRotateLeft);
      }
      if (s == (kTriangleUpper | kTriangleRight)) {
        *x = w - copy.MaxCellX() - 2;
        *y = w - copy.MaxCellY() - 2;
      } else if (s == (kTriangleLower | kTriangleLeft)) {
        *x = 1 - copy.MinCellX();
        *y = 1 - copy.MinCellY();
      } else if (s == (kTriangleUpper | kTriangleLeft)) {
        *x = 1 - copy.MinCellX();
        *y = w - copy.MaxCellY() - 2;
      } else {
        *x = w - copy.MaxCellX() - 2;
        *y = 1 - copy.MinCellY();
      }
    }
  });
}

bool RectangleMirroring(CEditorView* view, std::uint32_t value) {
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  if (map == nullptr || value > 3) return false;
  const LONG w = map->m_iWidth, h = map->m_iHeight;
  const LONG w2 = (w - 2) / 2, h2 = (h - 2) / 2;
  SMask mask(w, h);
  for (LONG i = 0; i < h2; ++i) {
    // Values 0 and 1 start with one square at the bottom and widen upward, 2 and 3 the reverse;
    // odd values keep to the right side. So 0 marks the upper left half.
    const LONG row = value <= 1 ? h - 3 - 2 * i : 1 + 2 * i;
    // With w2 = 64 and h2 = 32 the rows hold 1, 3, 5 and so on up to 63 squares. If h2 is 0 the
    // loop does not run, so nothing is divided by it.
    const LONG squares = i * w2 / h2 + 1;
    for (LONG k = 0; k < squares; ++k) mask.Square(value % 2 == 0 ? 1 + 2 * k : w - 3 - 2 * k, row);
  }
  return MirrorFrame(view, mask, kRectangleMirroringName, [&](CSelectionBuffer& copy, LONG* x, LONG* y) {
    copy.Transform(kCopyRotateLeft);
    copy.Transform(kCopyRotateLeft);
    *x = value % 2 == 0 ? 1 - copy.MinCellX() : w - copy.MaxCellX() - 2;
    *y = value <= 1 ? h - copy.MaxCellY() - 2 : 1 - copy.MinCellY();
  });
}
