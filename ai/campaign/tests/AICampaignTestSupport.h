// What the campaign army tests share: a computer player of mode 2 on the
// AI test world over a running game server, units of the sample data,
// campaign places and waypoint lists, and saving and loading a tactic as
// the player's save does.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ai/analysis/AIMapPart.h"
#include "ai/analysis/tests/AIPowerUnitSupport.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyElement.h"
#include "ai/army/AIMassCenter.h"
#include "ai/army/AIMilitary.h"
#include "ai/campaign/AICampaignPatrol.h"
#include "ai/campaign/AILocation.h"
#include "ai/entities/AIShelterElement.h"
#include "ai/entities/tests/AIServerWorldTest.h"
#include "gameserver/grid/tests/GridFixture.h"
#include "gameserver/pathfinder/PathCore.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "ai/strategy/AIArmyComposition.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityWorldAccess.h"

inline constexpr DWORD kCampaignTestSwordsman = 12;
inline constexpr DWORD kCampaignTestClock = 30000;

// Bytes by hand in the AI save layout (little-endian words).
class CCampaignBytes {
 public:
  void U8(BYTE v) { m_Bytes.push_back(v); }
  void U32(DWORD v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<BYTE>(v >> (8 * i)));
  }
  void F32(float v) {
    DWORD bits = 0;
    std::memcpy(&bits, &v, 4);
    U32(bits);
  }
  // A map position of no map: the map's id (8 zero bytes), cell x, y and
  // level, two zero bytes and the three floats.
  void Pos(WORD x, WORD y, float fx, float fy) {
    for (int i = 0; i < 8; ++i) U8(0);
    U8(static_cast<BYTE>(x));
    U8(static_cast<BYTE>(x >> 8));
    U8(static_cast<BYTE>(y));
    U8(static_cast<BYTE>(y >> 8));
    for (int i = 0; i < 4; ++i) U8(0);
    F32(fx);
    F32(fy);
    F32(0.0f);
  }
  std::vector<BYTE> m_Bytes;
};

class AICampaignTest : public AIServerWorldTest {
 protected:
  void SetUp() override {
    AIServerWorldTest::SetUp();
    InstallGameMapSide();
    m_pPlayer = &AIGiveTestWorldElement(NewPlayer(kAITestSlot), *m_pWorld, kAIModeSelfDriven);
    m_pPlayer->SetMode(2);
    m_pPlayer->m_dwClock = kCampaignTestClock;
    m_pPlayer->m_bThinking = 1;
    AIEnsureMilitary(m_pPlayer);
  }
  void TearDown() override {
    for (CXxxObjectHandle& handle : m_Objects)
      if (CAIP* object = AIObjectOf(handle)) object->Delete();
    m_Objects.clear();
    if (m_pShelter != nullptr) {
      Player().GetEntityRecord(m_pWorld->MapEntity())->apElements[eAIElementShelter] = nullptr;
      if (CAIP_Map* map = AIGetMapPart(m_pPlayer)) map->RemoveElement(m_pShelter);
      m_pShelter->Delete();
      m_pShelter = nullptr;
    }
    if (m_bMadeCore) {
      delete g_pPathCore;
      g_pPathCore = nullptr;
      m_bMadeCore = false;
    }
    RemoveGameMapSide();
    AIServerWorldTest::TearDown();
  }
  CAIPlayer& Player() { return *m_pPlayer; }
  // The walking distances: the map part with the map level's shelter
  // element, and the path finder's core.
  void GiveWalkingMap() {
    EnsureGridTables();
    if (g_pPathCore == nullptr) {
      g_pPathCore = new CPathCore();
      m_bMadeCore = true;
    }
    CAIP_Map* map = AIEnsureMapPart(m_pPlayer);
    SEntity* mapEntity = m_pWorld->MapEntity();
    SAIEntity* record = Player().GetEntityRecord(mapEntity);
    m_pShelter = static_cast<CAIE_Shelter*>(AICreateShelterElement(Player(), *record, mapEntity));
    record->apElements[eAIElementShelter] = m_pShelter;
    map->AddElement(m_pShelter);
  }
  template <typename T>
  T* Keep(T* object) {
    m_Objects.push_back(object->GetHandle());
    return object;
  }
  MapPos Pos(SHORT x, SHORT y) {
    MapPos pos;
    pos.FromCell(m_pWorld->MapEntity()->Id, x, y);
    pos.FloatFromCell();
    return pos;
  }
  CAILocation Place(SHORT x, SHORT y, float radius) {
    CAILocation location;
    location.SetCentre(Pos(x, y));
    location.SetRadius(radius);
    return location;
  }
  CAITactics_Campaign_ArmyPatrol::CLocation* Waypoint(SHORT x, SHORT y, float wait, BYTE reinforce = 0) {
    return AINew<CAITactics_Campaign_ArmyPatrol::CLocation>(&Player(), Place(x, y, 4.0f), wait, reinforce);
  }
  SAIEntity* Unit(DWORD type, SHORT x, SHORT y, BYTE owner = kAITestSlot) {
    SEntity* entity = m_pWorld->SpawnOf(type, owner, x, y);
    EXPECT_NE(entity, nullptr);
    SAIEntity* record = Player().GetEntityRecord(entity);
    record->Bind(&Player(), entity);
    record->SetUpElements();
    return record;
  }
  // The army's centre set by hand to the cell with the radius (and kept
  // there until the test moves it again).
  void Centre(CAIP_Army* army, SHORT x, SHORT y, float radius = 0.0f) {
    army->m_Center.m_Center = CellPos{x, y, 0};
    army->m_Center.m_fRadius = radius;
    army->m_Center.m_NearestPos = Pos(x, y);
    army->m_Center.m_Timer.m_dwLast = Player().m_dwClock + 100000000;
  }
  void Advance(DWORD ms) { Player().m_dwClock += ms; }

  template <typename T>
  std::vector<BYTE> SaveState(T& object) {
    CXxxDArrayBase array;
    {
      CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
      AISetStreamPlayer(&stream, &Player());
      AIResetCheckWords(stream);
      object.SerializeState(stream);
      AISetStreamPlayer(nullptr, nullptr);
    }
    return std::vector<BYTE>(array.GetItems(), array.GetItems() + array.GetCount());
  }
  // Reads a T; the code thrown, 1 when bytes are left, 0 when it was read.
  template <typename T>
  DWORD LoadState(std::vector<BYTE> bytes, T** out) {
    CXxxMemStream stream;
    stream.Open(CXxxMemStream::kModeRead, static_cast<DWORD>(bytes.size()), bytes.data());
    AISetStreamPlayer(&stream, &Player());
    AIResetCheckWords(stream);
    Player().m_pCurrentArchive = &stream;
    DWORD code = 0;
    *out = nullptr;
    try {
      *out = AINew<T>(&Player(), kAILoad, stream);
      if (stream.GetRemaining() != 0) code = 1;
    } catch (CXxxException& e) {
      code = e.GetCode();
    }
    Player().m_pCurrentArchive = nullptr;
    AISetStreamPlayer(nullptr, nullptr);
    return code;
  }

  CAIPlayer* m_pPlayer = nullptr;
  std::vector<CXxxObjectHandle> m_Objects;
  CAIE_Shelter* m_pShelter = nullptr;
  bool m_bMadeCore = false;
};
