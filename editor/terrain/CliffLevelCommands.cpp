// The "Levels" group's three level buttons: "Add bottom level" lifts every
// selected cliff area by the selected level without changing its shape,
// "Remove bottom level" lowers it by its bottom level, "Remove top level"
// takes its top step off. Each acts on the masters the cliff selection
// marks and is one whole-map undo step; nothing is recorded when the map
// did not change.
#include <memory>

#include "editor/data/EditorMap.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/terrain/CliffModel.h"
#include "editor/terrain/CliffPlacing.h"
#include "editor/terrain/CliffSelection.h"
#include "editor/terrain/CliffTool.h"
#include "editor/terrain/TileShaping.h"
#include "editor/tools/GeneralSelection.h"
#include "editor/tools/SelectionPaste.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Windows.h"
#include "world/map/Map.h"

namespace {

enum class ELevelCommand { RemoveBottom, RemoveTop, AddBottom };

// The wait cursor while a command runs, the cursor before it afterwards.
class CWaitCursor {
 public:
  CWaitCursor() : previous_(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {}
  ~CWaitCursor() { SetCursor(previous_); }
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;

 private:
  HCURSOR previous_;
};

bool ChangeMaster(SCliffSquare& square, ELevelCommand command, const SLevel* base, bool twice) {
  switch (command) {
    case ELevelCommand::RemoveBottom:
      if (square.levelCount <= 0) return false;
      square.RemoveBottom();
      break;
    case ELevelCommand::RemoveTop:
      if (square.levelCount <= 0) return false;
      square.Pop();
      break;
    case ELevelCommand::AddBottom:
      // A stack without room keeps its levels but is still placed, so that
      // the propagation leaves it as it stands.
      if (square.levelCount <= (twice ? kCliffStackMax - 2 : kCliffStackMax - 1)) {
        square.InsertBottom(base);
        if (twice) square.InsertBottom(base);
      }
      break;
  }
  square.flags |= kCliffSquarePlaced;
  return true;
}

bool RunLevelCommand(CEditorView* view, ELevelCommand command, const SLevel* base, bool twice, const char* name) {
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  SCliffSquare* squares = MapCliffSquares(map);
  const BYTE* selection = CliffSelectionBytes(map);
  if (squares == nullptr || selection == nullptr || !HasCliffSelection(map)) return false;
  CWaitCursor wait;
  CSelectionPasteTool& recorder = SelectionPasteTool();
  recorder.BeginMapSnapshot(view);
  // The marks of the tiles with levels (water given without a level stays:
  // the snapshot does not hold it).
  ClearTileMarks(map, ETileMarkScope::TilesWithLevels);
  const LONG w = map->m_iWidth, h = map->m_iHeight;
  for (LONG i = 0; i < w * h; ++i) squares[i].flags &= kCliffSquareAltLook;
  for (LONG y = 1; y < h - 1; y += 2)
    for (LONG x = 1; x < w - 1; x += 2) {
      if (selection[x + y * w] == 0) continue;
      if (ChangeMaster(squares[x + y * w], command, base, twice)) CopyMasterToSiblings(map, x, y);
    }
  PropagateLevels(map);
  VerifyAndRebuildAll(map, 0, 0);
  return recorder.FinishMapSnapshot(view, name, false);
}

}  // namespace

bool CCliffTool::RemoveBottomLevel(CEditorView* view) {
  return RunLevelCommand(view, ELevelCommand::RemoveBottom, nullptr, false, kRemoveBottomLevelName);
}

bool CCliffTool::RemoveTopLevel(CEditorView* view) {
  return RunLevelCommand(view, ELevelCommand::RemoveTop, nullptr, false, kRemoveTopLevelName);
}

bool CCliffTool::AddBottomLevel(CEditorView* view) {
  if (selectedLevel <= 0) return false;
  bool twice = false;
  const SLevel* base = BaseLevelOf(SelectedLevel(), &twice);
  if (base == nullptr) return false;
  return RunLevelCommand(view, ELevelCommand::AddBottom, base, twice, kAddBottomLevelName);
}
