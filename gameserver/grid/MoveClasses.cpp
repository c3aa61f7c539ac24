/*
 * Builds the global table of movement classes from a constant list and tests cells against a class
 * by terrain and level. It also makes the direction table and the bit-array lookup tables.
 * InitMoveClasses has to run before GetMoveClass finds a record; after the release every lookup
 * gives null again.
 */
#include "gameserver/grid/MoveClasses.h"

#include <cstring>

#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/MapGrid.h"
#include "world/entities/Entity.h"
#include "world/math/FastMath.h"
#include "world/shapes/GridShape.h"

SMoveClassTable g_MoveClasses;
CellPos* g_GridDirections = nullptr;
LONG g_GridDirectionCount = 0;
WORD* g_BitWordOf = nullptr;
WORD* g_BitIndexOf = nullptr;

namespace {

struct SMoveClassDef {
  const char* name;
  float costs[kTerrainClassCount];
  BYTE layer;
  BYTE shape;
  BYTE maxSlope;
  BYTE classBit;
  LONG layerA;
  LONG layerB;
  LONG layerC;
};

// The five costs are indexed by terrain class. Index 2 is 0 in each row, which is what makes
// kTerrainClosed closed to them all.
constexpr SMoveClassDef kDefinedClasses[] = {
    {"1x1 Ground", {1, 0, 0, 1, 1}, 0, 0, 35, 0, 0, 0, 0},
    {"2x2 Ground", {1, 0, 0, 1, 1}, 0, 1, 35, 1, 1, 1, 1},
    {"2x2 Air", {1, 1, 0, 1, 0}, 1, 1, 35, 2, 2, 2, 0},
    {"Invalid (structures)", {1, 0, 0, 0, 1}, 0, 0, 15, 3, -1, -1, -1},
};

}  // namespace

void InitMoveClasses() {
  ReleaseMoveClasses();
  // The records start zeroed. Four of the six are filled below; the last two keep a null cost
  // pointer, which both cell tests treat as closed.
  SMoveClass* classes = new SMoveClass[kMoveClassCount]();
  for (int i = 0; i < kMoveClassCount; ++i) {
    SMoveClass& c = classes[i];
    // 0 is a real layer number, so "none" has to be set explicitly.
    c.iLayerA = c.iLayerB = c.iLayerC = -1;
  }
  int i = 0;
  for (const SMoveClassDef& def : kDefinedClasses) {
    SMoveClass& c = classes[i++];
    // Copies at most 31 characters; the zeroed last byte ends the name.
    std::strncpy(c.szName, def.name, sizeof c.szName - 1);
    c.afLeadFactors[0] = c.afLeadFactors[1] = 1.0f;
    c.pCodeFactors = new float[kTerrainClassCount];
    std::memcpy(c.pCodeFactors, def.costs, sizeof def.costs);
    c.ucLayer = def.layer;
    c.ucShape = def.shape;
    c.ucMaxSlope = def.maxSlope;
    c.ucClassBit = def.classBit;
    c.iLayerA = def.layerA;
    c.iLayerB = def.layerB;
    c.iLayerC = def.layerC;
  }
  g_MoveClasses.pClasses = classes;
  g_MoveClasses.iCount = kMoveClassCount;
}

void ReleaseMoveClasses() {
  if (g_MoveClasses.pClasses != nullptr) {
    for (int i = 0; i < g_MoveClasses.iCount; ++i) delete[] g_MoveClasses.pClasses[i].pCodeFactors;
    delete[] g_MoveClasses.pClasses;
  }
  // The empty table makes a second release harmless and lets InitMoveClasses call this first.
  g_MoveClasses = SMoveClassTable();
}

const SMoveClass* GetMoveClass(int index) {
  if (index < 0 || index >= g_MoveClasses.iCount || g_MoveClasses.pClasses == nullptr) return nullptr;
  return &g_MoveClasses.pClasses[index];
}

bool CellTerrainBlocksClass(BYTE terrainClass, BYTE level, const SMoveClass* moveClass) {
  // With a maximum of 35, level 35 blocks here but still passes CellPassesClass. The class must
  // not be null.
  if (level >= moveClass->ucMaxSlope) return true;
  if (moveClass->pCodeFactors == nullptr || terrainClass >= kTerrainClassCount) return true;
  return moveClass->pCodeFactors[terrainClass] == 0.0f;
}

bool CellPassesClass(const SMapGridCell* cell, const SMoveClass* moveClass) {
  if (cell == nullptr || moveClass == nullptr) return false;
  if (moveClass->ucMaxSlope < cell->ucLevel) return false;
  if (moveClass->pCodeFactors == nullptr || cell->ucTerrainClass >= kTerrainClassCount) return false;
  return moveClass->pCodeFactors[cell->ucTerrainClass] != 0.0f;
}

void InitWorldGrid() {
  InitFastMathTables();
  // Made once: ReleaseWorldGrid keeps both tables, so a later start reuses them. For example, 70
  // gives word 2, bit 6.
  if (g_BitWordOf == nullptr) {
    g_BitWordOf = new WORD[65536];
    g_BitIndexOf = new WORD[65536];
    for (DWORD i = 0; i < 65536; ++i) {
      g_BitWordOf[i] = static_cast<WORD>(i / 32);
      g_BitIndexOf[i] = static_cast<WORD>(i % 32);
    }
  }
  delete[] g_GridDirections;
  g_GridDirections = new CellPos[kGridDirectionCount];
  // The order must match g_EdgeBitOfDirection: entry 0 is y + 1, whose edge bit is 2.
  g_GridDirections[0] = {0, 1, 0};
  g_GridDirections[1] = {1, 0, 0};
  g_GridDirections[2] = {0, -1, 0};
  g_GridDirections[3] = {-1, 0, 0};
  g_GridDirectionCount = kGridDirectionCount;
  InitGridShapes();
}

void ReleaseWorldGrid() {
  delete[] g_GridDirections;
  g_GridDirections = nullptr;
  g_GridDirectionCount = 0;
  FreeGridShapes();
}

BYTE EntityMoveClass(const SEntity* e) {
  return e != nullptr && e->pType != nullptr ? static_cast<BYTE>(e->pType->cTerrainIndex) : 0;
}
