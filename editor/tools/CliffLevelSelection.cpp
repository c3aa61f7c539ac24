/*
 * Turns a click in the view into a cliff-level selection. The client point becomes a map cell, the
 * modifier keys become a clear and a deselect flag, and the fill walks outward from that cell,
 * reporting matching cells to the handler. The handler owns the selection itself; nothing is
 * stored here between calls. Begin must run before the fill, because its clear flag concerns the
 * selection that the marks then change.
 */
#include "editor/tools/CliffLevelSelection.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "editor/shell/EditorView.h"
#include "editor/terrain/CliffModel.h"
#include "editor/tools/BrushAreas.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Windows.h"
#include "world/map/Map.h"

namespace {

struct SFillCell {
  std::int32_t x;
  std::int32_t y;
};

bool KeyHeld(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// The point inside the view's client area, turned into the cell under it.
bool PickClickedCell(CEditorView* view, POINT* point) {
  if (view == nullptr || view->GetMap() == nullptr || view->GetWindow() == nullptr) return false;
  RECT client{};
  GetClientRect(view->GetWindow(), &client);
  // Right and bottom are exclusive: in a client area 800 wide, x may be 0 to 799.
  if (point->x < client.left || point->y < client.top || point->x >= client.right || point->y >= client.bottom)
    return false;
  // PickCell overwrites the point, so from here on it holds cell coordinates and is checked
  // against the map instead of the window.
  if (!view->PickCell(point)) return false;
  CMap* map = view->GetMap();
  return point->x >= 0 && point->y >= 0 && point->x < map->m_iWidth && point->y < map->m_iHeight;
}

}  // namespace

void FloodFillCliffLevel(const SCliffSquare* squares, LONG width, LONG height, LONG x, LONG y, bool deselect,
                         CCliffLevelHandler& handler, CEditorView* view) {
  if (squares == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0 || x >= width || y >= height) return;
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // A cell is taken once: it is flagged when it goes onto the stack, so
  // that no cell waits there twice (the region and its marks are the same).
  std::vector<BYTE> seen(count, 0);
  // Each cell goes onto the stack at most once: room for all of them.
  std::unique_ptr<SFillCell[]> stack(new SFillCell[count]);
  std::size_t top = 0;
  const SCliffSquare& start = squares[static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * static_cast<std::size_t>(width)];
  const int levels = start.levelCount;
  LevelHandle reference[kCliffStackMax] = {};
  if (levels > 0) std::memcpy(reference, start.levels, sizeof(LevelHandle) * static_cast<std::size_t>(std::min(levels, kCliffStackMax)));
  // The clamp bounds the handle comparison to the array size, while same() still requires the full
  // level counts to be equal.
  const int compared = std::clamp(levels, 0, kCliffStackMax);
  auto same = [&](const SCliffSquare& square) {
    if (square.levelCount != levels) return false;
    for (int i = 0; i < compared; ++i)
      if (square.levels[i] != reference[i]) return false;
    return true;
  };
  const std::size_t stride = static_cast<std::size_t>(width);
  auto push = [&](LONG px, LONG py, std::size_t at) {
    if (seen[at] != 0) return;
    seen[at] = 1;
    stack[top++] = {px, py};
  };
  push(x, y, static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * stride);
  while (top != 0) {
    const SFillCell cell = stack[--top];
    const std::size_t at = static_cast<std::size_t>(cell.x) + static_cast<std::size_t>(cell.y) * stride;
    // Neighbours are pushed untested and judged here. In a row of stacks A A B started at the
    // first cell, B is pushed, differs, and is dropped without being marked or spreading further.
    if (!same(squares[at])) continue;
    handler.Mark(view, cell.x, cell.y, deselect);
    // The edge tests keep the index from wrapping into another row: at width 4, cell (0, 1) has
    // index 4, and index 3 would be cell (3, 0).
    if (cell.x > 0) push(cell.x - 1, cell.y, at - 1);
    if (cell.x + 1 < width) push(cell.x + 1, cell.y, at + 1);
    if (cell.y > 0) push(cell.x, cell.y - 1, at - stride);
    if (cell.y + 1 < height) push(cell.x, cell.y + 1, at + stride);
  }
}

void SelectCliffLevel(CCliffLevelHandler* handler, CEditorView* view, POINT point) {
  if (handler != nullptr && PickClickedCell(view, &point)) {
    bool clear = true;
    bool deselect = false;
    // Ctrl is tested first, so with Ctrl and Alt both held the region is added.
    if (KeyHeld(VK_CONTROL)) {
      clear = false;
    } else if (KeyHeld(VK_MENU)) {
      clear = false;
      deselect = true;
    }
    handler->Begin(view, clear);
    CMap* map = view->GetMap();
    FloodFillCliffLevel(MapCliffSquares(map), map->m_iWidth, map->m_iHeight, point.x, point.y, deselect, *handler,
                        view);
  }
  if (view != nullptr) view->Render(true);
}

bool DrawCliffLevelHover(CEditorView* view, POINT point) {
  // The pick comes first because it also rejects a null view, which IsEditable is then called on.
  if (!PickClickedCell(view, &point) || !view->IsEditable()) return false;
  AppendOverlayQuad(point.x, point.y, kCliffLevelHoverColour);
  SubmitOverlay(view, true);
  return true;
}

void ReadCliffLevelModeBox(LPARAM box, HWND group, int id, bool* option) {
  if (option == nullptr) return;
  if (HWND control = reinterpret_cast<HWND>(box); control != nullptr) {
    *option = SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
    return;
  }
  // IsDlgButtonChecked returns 0 for a missing control, the same as unchecked, so the box's
  // existence is tested first to keep the option from being cleared.
  if (group != nullptr && GetDlgItem(group, id) != nullptr) *option = IsDlgButtonChecked(group, id) == BST_CHECKED;
}
