// The placement site finder: where the building being placed may stand.
// Find snaps a site to the nearest cell around it where the whole footprint
// may be built (answering from a short cache while the mouse rests); Fit,
// used while a wall is laid out, moves a site into the first cell that fits
// and pulls it flush against the blocked cells beside it.
//
// Map positions keep their floats in map cells (one cell is one unit of
// MapPos::fp, half a world unit), so a footprint origin is the float
// position minus the type's placement offset.
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CGridShape;
struct SEntityType;

// What the finder asks of the map. The game's answers come from the map
// grid and the shape iterator; tests install small hand-made grids.
class IPlacementCells {
 public:
  virtual ~IPlacementCells() = default;
  // The single-cell build test: may the type be built at the position's
  // cell for the owner, honouring the fog when asked.
  virtual bool CanBuildAt(const MapPos& pos, const SEntityType* type, BYTE owner, bool fog) = 0;
  // The type's footprint (its grid shape reference); null: none.
  virtual const CGridShape* GetFootprint(const SEntityType* type) = 0;
  // The cells of grid shape 0 placed at the position with the size
  // argument, in the shape iterator's order.
  virtual void GetSearchCells(const MapPos& pos, int argument, std::vector<CellPos>* out) = 0;
};

// The game's answers (the grid's build test 3 on the single cell, the
// type's grid shape, the shape iterator over the position's grid).
IPlacementCells& GamePlacementCells();

// The type's placement offset in cells (x, y); zero without one.
void PlacementOffset(const SEntityType* type, float* x, float* y);

class CPlacementSite {
 public:
  static constexpr DWORD kCacheTime = 150;
  static constexpr int kFindArgument = 4;
  static constexpr int kFitArgument = 2;
  static constexpr float kStartDistance = 99999.0f;

  // The cells the finder asks (null: the game's).
  void SetCells(IPlacementCells* cells) { m_pCells = cells; }
  IPlacementCells& Cells() { return m_pCells != nullptr ? *m_pCells : GamePlacementCells(); }

  // Snaps the position to the nearest site where the footprint fits; the
  // position is left as it is when it fits already or no search cell does.
  void Find(MapPos* pos, const SEntityType* type, BYTE owner, bool fog);
  // With allCells every used cell of the type's footprint placed at the
  // position's cell must pass the build test; without, the cell itself.
  bool Check(const MapPos& pos, const SEntityType* type, bool allCells);
  bool Check(const MapPos& pos, bool allCells) { return Check(pos, m_pType, allCells); }
  // The wall layout's search: see the source.
  void Fit(MapPos* pos, const SEntityType* type, BYTE owner, bool fog);

  // The fitting's rounding: a value within 1/2046 of a whole number counts
  // as that number.
  static LONG RoundDown(float v);
  static LONG RoundUp(float v);

  // Forgets the last search (the next Find searches again).
  void Reset();

  const MapPos& GetLastResult() const { return m_LastResult; }
  const SEntityType* GetType() const { return m_pType; }
  BYTE GetOwner() const { return m_ucOwner; }
  bool GetFog() const { return m_bFog; }

 private:
  bool CellBlocked(const MapPos& pos, LONG x, LONG y);
  bool ColumnBlocked(const MapPos& pos, LONG column, LONG height);
  bool RowBlocked(const MapPos& pos, LONG row, LONG width);

  IPlacementCells* m_pCells = nullptr;
  MapPos m_LastInput;
  const SEntityType* m_pType = nullptr;
  BYTE m_ucOwner = 0;
  bool m_bFog = false;
  bool m_bSearched = false;
  DWORD m_dwLastSearch = 0;
  MapPos m_LastResult;
};

extern CPlacementSite g_PlacementSite;

// Installs the finder's Fit as the wall layout's site fitting (the world's
// wall placement calls it for each piece it places); false removes it.
void InstallWallSiteFit(bool on);
