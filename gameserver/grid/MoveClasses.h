// The movement classes (the kinds of footprint that move over a map grid)
// and the world-grid tables made at game-server start: the direction table,
// the edge bit of each direction and the word and bit tables of bit arrays.
#pragma once

#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

struct SMapGridCell;
struct SEntity;

inline constexpr int kMoveClassCount = 6;
inline constexpr int kTerrainClassCount = 5;
// The terrain class closed to every movement class (also the outside of the
// playable area).
inline constexpr BYTE kTerrainClosed = 2;
// Flag bit 31 of a grid cell: blocked by a structure or next to an obstacle.
inline constexpr DWORD kCellBlocked = 0x80000000u;

struct SMoveClass {
  char szName[32];
  float afLeadFactors[2];      // 1.0 in every defined class
  float* pCodeFactors;         // five costs per terrain class, owned; 0 closes it
  BYTE ucLayer;                // grid layer: 0 ground, 1 air
  BYTE ucShape;                // footprint shape number
  BYTE ucMaxSlope;             // the highest level the class may stand on
  BYTE ucClassBit;             // bit in a cell's class-blocked bits
  LONG iLayerA;                // clearance (block) layer, -1 none
  LONG iLayerB;                // sector layer, -1 none
  LONG iLayerC;                // counter index of footprintBlocked, -1 none
};

struct SMoveClassTable {
  LONG iCount = 0;
  SMoveClass* pClasses = nullptr;
};
extern SMoveClassTable g_MoveClasses;

void InitMoveClasses();
void ReleaseMoveClasses();
// The class record, or null for a number outside the table.
const SMoveClass* GetMoveClass(int index);
// The movement class an entity's type walks with; 0 for no entity or type.
BYTE EntityMoveClass(const SEntity* e);
// The cell passes the class: its level is at most the class's maximum and its
// terrain class is open to the class. No cell (a place off the grid) or no
// class passes nothing.
bool CellPassesClass(const SMapGridCell* cell, const SMoveClass* moveClass);
// The cell counts as blocked for the class in the clearance counts (level at
// or above the maximum, or terrain closed to the class).
bool CellTerrainBlocksClass(BYTE terrainClass, BYTE level, const SMoveClass* moveClass);

// Directions (0, 1), (1, 0), (0, -1), (-1, 0).
inline constexpr int kGridDirectionCount = 4;
extern CellPos* g_GridDirections;
extern LONG g_GridDirectionCount;
// Edge-mask bit of each direction: bit 0 y - 1, bit 1 x - 1, bit 2 y + 1,
// bit 3 x + 1.
inline constexpr BYTE g_EdgeBitOfDirection[kGridDirectionCount] = {2, 3, 0, 1};
// i / 32 and i mod 32 for i below 65,536.
extern WORD* g_BitWordOf;
extern WORD* g_BitIndexOf;

// Start-up at game-server start: the arctangent table, the word and bit
// tables, the directions and the grid shapes; the release frees them again.
void InitWorldGrid();
void ReleaseWorldGrid();
