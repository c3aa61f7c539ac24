// Small services beside the path searches: the base of the parameter
// records that computer players hand to searches, a walk over the entities
// that a wave meets, and the single step from one cell towards another.
#pragma once

#include <vector>

#include "core/objects/VirtualStruct.h"
#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CPlasmaPos;
struct SQueryMarkBuffer;

class CPFParam : public _VirtualStruct {
 public:
  explicit CPFParam(DWORD value = 0) : m_dwValue(value) {}
  XXX_DECLARE_VIRTUAL_STRUCT(CPFParam, "CPFParam")
  const char* GetClassName() const override { return "CPFParam"; }

  DWORD m_dwValue;
};

// Hands out the entities standing on the cells of a wave, each once per walk,
// nearest band first (within a band the last one met first).
class CEntityAreaWalk {
 public:
  static constexpr int kCapacity = 256;

  CEntityAreaWalk() = default;
  CEntityAreaWalk(const CEntityAreaWalk&) = delete;
  CEntityAreaWalk& operator=(const CEntityAreaWalk&) = delete;
  ~CEntityAreaWalk() { Release(); }

  void Start(SEntity* entity, const MapPos& position, float radius, BYTE movementClass, BYTE policy);
  // The next entity, or null at the end (the wave and buffer are given back).
  SEntity* Next();
  void Release();
  // Lists the entity unless this walk has handed it out or listed it.
  static void Collector(void* walk, SEntity* entity);

  LONG m_iCount = 0;
  SEntity* m_apEntities[kCapacity] = {};
  CPlasmaPos* m_pQuery = nullptr;
  SQueryMarkBuffer* m_pMarks = nullptr;
};

// One step along x or y from one cell towards another: along x when the
// distance in y is smaller, otherwise along y.
CellPos CellStep(const CellPos& from, const CellPos& to);
