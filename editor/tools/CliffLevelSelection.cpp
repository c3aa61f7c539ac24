#include "editor/tools/CliffLevelSelection.h"

#include <vector>

#include "editor/shell/EditorView.h"
#include "editor/terrain/CliffModel.h"
#include "editor/tools/BrushAreas.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Windows.h"
#include "world/map/Map.h"

namespace {

struct SFillCell {
  std::int32_t x;
  std::int32_t y;
};

// The work list grows by 32 cells at a time.
constexpr std::size_t kFillGrowth = 32;

bool KeyHeld(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// The point inside the view's client area, turned into the cell under it.
bool PickClickedCell(CEditorView* view, POINT* point) {
  if (view == nullptr || view->GetMap() == nullptr || view->GetWindow() == nullptr) return false;
  RECT client{};
  GetClientRect(view->GetWindow(), &client);
  if (point->x < client.left || point->y < client.top || point->x >= client.right || point->y >= client.bottom)
    return false;
  if (!view->PickCell(point)) return false;
  CMap* map = view->GetMap();
  return point->x >= 0 && point->y >= 0 && point->x < map->m_iWidth && point->y < map->m_iHeight;
}

}  // namespace

void FloodFillCliffLevel(const SCliffSquare* squares, LONG width, LONG height, LONG x, LONG y, bool deselect,
                         CCliffLevelHandler& handler, CEditorView* view) {
  if (squares == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0 || x >= width || y >= height) return;
  std::vector<BYTE> visited(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  std::vector<SFillCell> stack;
  stack.reserve(kFillGrowth);
  const SCliffSquare reference = squares[x + y * width];
  auto push = [&](LONG px, LONG py) {
    if (px < 0 || py < 0 || px >= width || py >= height) return;
    if (visited[static_cast<std::size_t>(px + py * width)] != 0) return;
    if (stack.size() == stack.capacity()) stack.reserve(stack.capacity() + kFillGrowth);
    stack.push_back({px, py});
  };
  auto visit = [&](LONG vx, LONG vy) {
    const std::size_t at = static_cast<std::size_t>(vx + vy * width);
    visited[at] = 1;
    if (!squares[at].SameStack(reference)) return;
    handler.Mark(view, vx, vy, deselect);
    push(vx - 1, vy);
    push(vx + 1, vy);
    push(vx, vy - 1);
    push(vx, vy + 1);
  };
  visit(x, y);
  while (!stack.empty()) {
    const SFillCell cell = stack.back();
    stack.pop_back();
    visit(cell.x, cell.y);
  }
}

void SelectCliffLevel(CCliffLevelHandler* handler, CEditorView* view, POINT point) {
  if (handler != nullptr && PickClickedCell(view, &point)) {
    bool clear = true;
    bool deselect = false;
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
  if (!PickClickedCell(view, &point)) return false;
  AppendOverlayQuad(point.x, point.y, kCliffLevelHoverColour);
  SubmitOverlay(view, true);
  return true;
}
