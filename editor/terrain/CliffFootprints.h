// Cliff footprints: the entity types built into cliffs (cave entrances,
// catacomb areaways, doors, the start of a creek) carry a small grid of the
// cliff levels that must stand around them and of the cells where they clear
// the cliff piece objects. The grid decides where such a type fits, gives
// the height it stands at, and, once the entity is made, takes the pieces off
// its clearing cells and claims its tiles in the map's footprint grid.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "editor/data/CliffFootprintGrid.h"
#include "platform/win32/Win32Types.h"

class CMap;
struct SEntity;

struct SFootprintCell {
  int cornerType = 0;  // the corner types of the cliff model
  int levelClass = 0;  // levels the type implies: 2, 1 or 0
  bool clearObjects = false;
};

struct SFootprintRotation {
  LONG width = 0;
  LONG height = 0;
  LONG offsetX = 0;  // the grid's cell (0, 0) from the entity's cell
  LONG offsetY = 0;
  LONG refX = 0;  // the cell whose level count the others are measured from
  LONG refY = 0;
  LONG heightX = 0;  // the cell whose base height the entity stands on
  LONG heightY = 0;
  std::vector<SFootprintCell> cells;  // row-major

  const SFootprintCell& Cell(LONG x, LONG y) const { return cells[static_cast<std::size_t>(x + y * width)]; }
};

struct SCliffFootprint {
  std::string name;
  float heightOffset = 0.0f;
  bool inverse = false;
  SFootprintRotation rotations[4];
  // The clearing cells of each rotation, as the map's footprint grid takes
  // them.
  SCliffShapeTable shapes;
};

// The levels a corner type implies.
int FootprintCellClass(int cornerType);
// Rotation 0 turned by r quarter turns: cell (x, y) of a w x h grid goes to
// (y, w - 1 - x), (w - 1 - x, h - 1 - y) or (h - 1 - y, x); the reference
// and height cells turn with it, the offsets are given.
void TurnFootprintRotation(const SFootprintRotation& r0, int r, SFootprintRotation* out);

// The eleven templates, built from the named levels bound now (the heights
// of three of them come from those levels) and attached to their entity
// types by unique id, replacing what was built before.
void BuildFootprints();
void ClearFootprints();
const std::vector<std::unique_ptr<SCliffFootprint>>& Footprints();
const SCliffFootprint* FindFootprint(const std::string& name);
// The footprint and the inverse footprint of an entity type (null: none).
const SCliffFootprint* FootprintOfType(DWORD typeUniqueId, bool inverse);
// Attaches a template to an entity type as its footprint or, for an
// inverse template, its inverse footprint.
void AttachFootprint(DWORD typeUniqueId, const SCliffFootprint* footprint);
// Makes an entity of a footprint type at cell (x, y) and facing: claims its
// tiles in the map's footprint grid, takes the cliff objects off its
// clearing cells (each removal recorded) and makes the entity, neutral, at
// the footprint's height. Null when the type has no footprint that fits
// or the world refuses the entity (nothing stays claimed then).
SEntity* CreateFootprintEntity(CMap* map, LONG x, LONG y, WORD typeIndex, float facing);
// The template a map's footprint grid record names by its shape table.
const SCliffFootprint* FootprintOfShapes(const SCliffShapeTable* shapes);

// Whether the template fits with the entity at cell (x, y) in rotation r;
// never within two cells of the map's edge. With checkOccupancy a clearing
// cell on a tile another footprint claims refuses the fit. The height the
// entity stands at.
bool FootprintFits(CMap* map, LONG x, LONG y, const SCliffFootprint& footprint, int r, float* height,
                   bool checkOccupancy);
// The type's footprint in the facing's quarter, else its inverse footprint.
bool FitFootprint(CMap* map, LONG x, LONG y, DWORD typeUniqueId, float facing, float* height, bool* inverse,
                  bool checkOccupancy);
