// What the rule tests need of the world beyond the attribute tests' world:
// a world grid behind the range queries and distances, and an entity access
// that gives every entity one world, so that the queries have one to walk.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "core/containers/XxxDArrayBase.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "gameserver/rules/CaptureTheFlag.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityQuery.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/entities/WorldAccess.h"
#include "world/shapes/GridShape.h"
#include "world/tests/BucketEntityGrid.h"
#include "world/tests/TestWorld.h"

// The world grid the rule's queries read: every live entity in the bucket
// of its position (two world units a side), its placement the single cell
// at its map position. Refreshed before the rule looks.
class CRulesTestGrid : public CBucketEntityGrid {
 public:
  CRulesTestGrid() : CBucketEntityGrid(128) {}

  void Refresh() {
    Clear();
    SEntitySlotIterator walk(nullptr);
    while (SEntity* e = walk.Next()) {
      if (!e->Id.IsLive() || e->wTypeIndex < TT_WORKER) continue;
      Put(e);
    }
  }

  bool HasMoveData(const SEntity* entity) override { return entity->apData[ED_MOVE] != nullptr; }
  Vec3 GetOriginPoint(const SEntity* entity) override { return entity->fpPos; }
  bool GetOnWorldPlacement(const SEntity* entity, MapPos* pos, CGridShape** shape) override {
    *pos = entity->mpPos;
    *shape = FindGridShape(0);
    return *shape != nullptr;
  }
};

// The entity access of the game with one world for every entity, so that
// range queries have a world to walk.
class CRulesTestWorldAccess : public CEntityWorldAccess {
 public:
  CRulesTestWorldAccess() : m_pKept(GetWorldAccess()) {
    SetMapSide(GetEntityWorldAccess().GetMapSide());
    SetWorldAccess(this);
  }
  ~CRulesTestWorldAccess() override { SetWorldAccess(m_pKept); }
  CRulesTestWorldAccess(const CRulesTestWorldAccess&) = delete;
  CRulesTestWorldAccess& operator=(const CRulesTestWorldAccess&) = delete;
  SWorld* GetWorld(const SEntity*) override { return &m_World; }

 private:
  IWorldAccess* m_pKept;
  SWorld m_World{};
};


// A rule record's saved bytes.
template <typename T>
std::vector<BYTE> RulesTestSave(T& record) {
  CXxxDArrayBase array;
  {
    CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
    record.Serialize(stream);
  }
  return std::vector<BYTE>(array.items, array.items + array.count);
}

// Reads the bytes; answers the exception's code, 0 when all were taken, 1
// when bytes were left.
template <typename T>
DWORD RulesTestLoad(T& record, std::vector<BYTE> bytes) {
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data());
  try {
    record.Serialize(stream);
  } catch (CXxxException& e) {
    return e.GetCode();
  }
  return stream.GetRemaining() == 0 ? 0 : 1;
}

// The capture-the-flag settings of the tests: the test world's tree as the
// flag, its tower as the pole, the gold mine and the flyer as the carrier's
// and the host's triggers (they need item records).
inline SCTFStartParams RulesTestCTFParams() {
  SCTFStartParams params;
  params.iCaptureScore = 1;
  params.iRecaptureScore = 2;
  params.iHomeRunScore = 5;
  params.iWinScore = 20;
  params.iPrepareTime = 10;
  params.iGameTime = 100;
  params.iMaxIdleDrop = 3;
  params.dwFlagTouchRadius = 3;
  params.dwFlagTypeId = TestTypeUniqueId(TT_TREE);
  params.dwPoleTypeId = TestTypeUniqueId(TT_TOWER);
  params.dwCarrierTriggerTypeId = TestTypeUniqueId(TT_GOLDMINE);
  params.dwHostTriggerTypeId = TestTypeUniqueId(TT_FLYER);
  return params;
}
