// The unit tool on the real view and document of a new 64 by 64 scenario:
// a few entities of the sample data's plain types, the client pixel over a
// square, and the tool's page settings and hooks put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "editor/data/EditorEntityTypes.h"
#include "editor/shell/DimensionGrid.h"
#include "editor/shell/EditorClipboard.h"
#include "editor/shell/EditorWorld.h"
#include "editor/tools/EntityChange.h"
#include "editor/tools/ScreenSelection.h"
#include "editor/tools/UnitTool.h"
#include "editor/tools/tests/ToolSession.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/map/Map.h"

class UnitToolSessionTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    if (HasFatalFailure()) return;
    UnitToolOptions() = SUnitToolOptions();
    EditorClipboardClear();
    grid = EditorMapGrid(view->GetMap(), true);
    ASSERT_NE(grid, nullptr);
    building = FindType(2, 0);
    unit = FindType(1, 0);
    object = FindType(3, 0);
    ASSERT_TRUE(building != 0 && unit != 0 && object != 0);
    tool.Activate(view, true);
  }
  void TearDown() override {
    tool.ResetModes(view);
    for (TypeFlags& kept : flags_) kept.type->dwFlags = kept.flags;
    flags_.clear();
    UnitToolOptions() = SUnitToolOptions();
    SetEntityPropertiesDialog(nullptr);
    SetUnitToolClock(nullptr);
    EditorClipboardClear();
    ToolSessionTest::TearDown();
  }
  // A plain type of the sample data of the kind and layer.
  static WORD FindType(BYTE kind, BYTE layer) {
    for (WORD i = 3; i <= g_wEntityTypeCount; ++i) {
      const SEntityType* type = GetEditorPlayerEntityType(1, i);
      if (type != nullptr && type->cType == kind && type->cTerrainIndex == layer &&
          (type->dwFlags & (kTypeFlagNotEdited | kTypeFlagCliffPiece | kTypeFlagMarker)) == 0 &&
          (type->dwFlags2 & kTypeFlag2AmbientSound) == 0 && GetEditorPlayerEntityType(2, i) != nullptr)
        return i;
    }
    return 0;
  }
  // The type's flag word changed for the test (put back in the tear-down).
  void SetTypeFlags(WORD index, DWORD set) {
    for (int owner : {1, 2}) {
      SEntityType* type = GetEditorPlayerEntityType(owner, index);
      flags_.push_back({type, type->dwFlags});
      type->dwFlags |= set;
    }
  }
  SEntity* Place(WORD type, float x, float y, BYTE owner = 1, float facing = 0.0f) {
    return EditorCreateEntity(grid, type, x, y, 0.0f, true, facing, owner, 0, 0, nullptr);
  }
  // A client pixel over the square (the centre's projection, or a pixel
  // near it that picks the square).
  POINT Pixel(LONG column, LONG row) {
    ScreenSelectionTest test;
    RECT client{};
    GetClientRect(window, &client);
    const RECT viewport = view->Viewport();
    test.Setup(client.right, client.bottom, view->Camera().GetViewMatrix(),
               view->Camera().GetProjectionMatrix(&viewport), RECT{0, 0, 1, 1});
    float sx = 0.0f, sy = 0.0f;
    test.Project(static_cast<float>(column) + 0.5f, static_cast<float>(row) + 0.5f, 0.0f, &sx, &sy);
    const int cx = static_cast<int>(sx), cy = static_cast<int>(sy);
    for (int r = 0; r < 8; ++r)
      for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
          LONG c = -1, w = -1;
          if (view->PickSquare(cx + dx, cy + dy, &c, &w) && c == column && w == row) return {cx + dx, cy + dy};
        }
    ADD_FAILURE() << "no pixel over square " << column << ", " << row;
    return {cx, cy};
  }
  int EntityCount() const {
    int count = 0;
    for (DWORD slot = kEditorFirstSlot; slot <= g_pEditorWorld->GetHighestSlot(); ++slot) {
      SEntity* entity = g_pEditorWorld->GetAt(slot);
      if (entity != nullptr && g_pEditorWorld->IsInUse(entity) && entity->Id.kind >= 1 && entity->Id.kind <= 4)
        ++count;
    }
    return count;
  }
  void Select(std::initializer_list<SEntity*> entities) {
    tool.ClearSelection(view);
    for (SEntity* entity : entities) SetEditorEntitySelected(entity, true);
  }
  // A press, a move past the drag distance and the release, at pixels.
  void Drag(POINT from, POINT to, std::uint32_t keys = 0) {
    ASSERT_TRUE(tool.OnLButtonDownEx(view, &from, from.x, from.y, keys, false));
    tool.OnMouseMove(view, from.x + 4, from.y, 4, 0, keys | kEditKeyLeftButton, true);
    tool.OnMouseMove(view, to.x, to.y, to.x - from.x - 4, to.y - from.y, keys | kEditKeyLeftButton, true);
    tool.OnLButtonUp(view, to.x, to.y, keys, true);
  }
  static std::string StatusMessage() { return EditorStatusBar().m_strMessage; }

  struct TypeFlags {
    SEntityType* type;
    DWORD flags;
  };
  std::vector<TypeFlags> flags_;
  CUnitTool tool;
  DimensionGrid* grid = nullptr;
  WORD building = 0, unit = 0, object = 0;
};
