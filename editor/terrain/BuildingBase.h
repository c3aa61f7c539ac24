// The building base tool (command 1316): the base mask of a building type
// drawn on a small map. The tool opens the entity tree dialog; choosing a
// building type there places one building of the type in the middle of the
// map and loads the type's base record into the terrain selection, which
// the height page's brush then paints (255 marks a base vertex). Each
// finished stroke is one undo step and is stored back into the type's
// record.
//
// Undo block: the whole mask before the stroke, (W + 1) x (H + 1) bytes.
#pragma once

#include <cstdint>
#include <memory>

#include "editor/tools/EditAction.h"
#include "platform/win32/Win32Types.h"

class BrushWeightMap;
struct SEntity;

inline constexpr int kBuildingBaseToolButton = 1316;
inline constexpr std::uint32_t kBuildingBaseToolFlags = 0x151011;
inline constexpr char kBuildingBaseStrokeName[] = "Building base editing";
inline constexpr char kBuildingBaseCaption[] = "Building base";
inline constexpr char kBuildingBaseSizeMessage[] = "You should use a map with 16x16 size.";
// The map size the tool is made for; other sizes are warned about.
inline constexpr LONG kBuildingBaseMapSize = 16;
// A mark of this value is a base vertex.
inline constexpr BYTE kBuildingBaseMark = 255;
// The type id that places no building.
inline constexpr std::int32_t kBuildingBaseNoType = -1;
// Placement flag bits: half a cell more in x, in y.
inline constexpr std::uint32_t kBuildingBaseHalfX = 0x1;
inline constexpr std::uint32_t kBuildingBaseHalfY = 0x2;
// The base terrain types the dialog offers (index 0, 1 or 2).
inline constexpr int kBuildingBaseTerrainCount = 3;

// The dialog (375) that lists the building types and keeps their base
// records. The tool makes it through the factory when it is activated and
// destroys it when it is deactivated.
class CEntityTreeDialog {
 public:
  virtual ~CEntityTreeDialog() = default;
  // Creates the modeless dialog without a parent; false when it could not.
  virtual bool Create() = 0;
  virtual void Destroy() = 0;
  virtual HWND Window() const = 0;
  // The mask (width x height vertex marks) copied into the selected type's
  // base record (1 where the mark is 255, else 0); the selection is then
  // applied again.
  virtual void StoreBase(const BYTE* mask, LONG width, LONG height) = 0;
  // The base terrain chosen by the dialog's three buttons (0, 1 or 2).
  virtual int BaseTerrainIndex() const = 0;
};
// Makes the dialog for a mask of width x height vertices and the
// document's terrain set; null when there is none to make.
using PFN_MakeEntityTreeDialog = std::unique_ptr<CEntityTreeDialog> (*)(LONG width, LONG height, int terrainSet);
void SetEntityTreeDialogFactory(PFN_MakeEntityTreeDialog make);
// The panel's top-left corner (x, y) moved so that a panel of width x
// height lies wholly inside the screen of screenWidth x screenHeight; a
// panel larger than the screen keeps its top-left edge on the screen.
void ClampPanelToScreen(LONG* x, LONG* y, LONG width, LONG height, LONG screenWidth, LONG screenHeight);

// Where the tool puts and finds its building. The default places through
// the current editor world on the first map's grid; tests replace it.
class IBuildingBaseWorld {
 public:
  virtual ~IBuildingBaseWorld() = default;
  // The marked building, or null.
  virtual SEntity* FindMarked() = 0;
  virtual void Delete(SEntity* entity) = 0;
  // The cell the type's building stands on when its position is (x, y):
  // the type's footprint origin taken off.
  virtual void SubtractFootprintOrigin(std::int32_t type, LONG* x, LONG* y) = 0;
  // A building of the type at the cell, marked as the tool's; null when it
  // could not be made.
  virtual SEntity* Create(std::int32_t type, LONG x, LONG y) = 0;
};
IBuildingBaseWorld& DefaultBuildingBaseWorld();
// Null: the default.
void SetBuildingBaseWorld(IBuildingBaseWorld* world);

// The cell of a position: each coordinate rounded down unless it lies
// within 1/2046 below the next whole number.
LONG CellFloor(float value);

// The marks of the mask set from a base record (255 where the byte is not
// 0), or all cleared without one; the record into a mask's marks back (1
// where the mark is 255).
void LoadBaseMask(BrushWeightMap& mask, const BYTE* record);
void StoreBaseRecord(const BrushWeightMap& mask, BYTE* record);

class CBuildingBaseTool final : public CEditTool {
 public:
  CBuildingBaseTool() {
    commandId = kBuildingBaseToolButton;
    flags = kBuildingBaseToolFlags;
  }
  void Shutdown() override;
  bool IsAvailable(CEditorView* /*view*/) override { return false; }
  // Asks before the undo list is cleared; No keeps the current tool.
  bool CanSelect(CEditorView* view) override;
  void InitPalette() override;
  bool ApplyUndoData(CEditorView* view, void* data, std::int32_t value, int mode) override;
  void Activate(CEditorView* view, bool active) override;
  bool OnMouseMove(CEditorView* view, int x, int y, int dx, int dy, std::uint32_t keyFlags, bool inside) override;
  bool OnMouseLeave(CEditorView* view) override;
  bool OnLButtonDownEx(CEditorView* view, const POINT* point, int x, int y, std::uint32_t keyFlags,
                       bool doubleClick) override;
  void OnLButtonUp(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  std::int32_t OnRButtonDown(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  void OnCaptureChanged(CEditorView* view) override;
  void GetStatusTextEx(CEditorView* view, const POINT* cursor, int x, int y) override;

  // The dialog chose a type (kBuildingBaseNoType: none): the previous
  // building goes, the new one stands in the middle of the map and the
  // mask takes the record (null: an empty mask).
  void PlaceBuilding(std::int32_t type, std::uint32_t placement, const BYTE* record, bool clearUndo);
  // One brush stamp into the mask at vertex (x, y).
  void PaintBase(CEditorView* view, LONG x, LONG y, bool clearFirst, bool erase);
  // The base terrain on the vertices marked 255, the others cleared.
  void DrawBase(CEditorView* view);

  CEntityTreeDialog* Dialog() const { return dialog_.get(); }

 private:
  void StoreIntoDialog(CEditorView* view);
  void CloseDialog();

  std::unique_ptr<CEntityTreeDialog> dialog_;
};
CBuildingBaseTool& BuildingBaseTool();
