// What the army tests share: bytes by hand in the AI's save layout, and a
// computer player with units of the attack test world that join armies.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "ai/AIOrder.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyElement.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/combat/tests/AttackTestSupport.h"
#include "world/entities/Entity.h"
#include "world/math/FastMath.h"


inline constexpr BYTE kArmySlot = 1;
inline constexpr BYTE kArmyEnemySlot = 2;
inline constexpr DWORD kArmyClock = 10000;

// Bytes by hand: little-endian words, the check words counted from the
// start of the stream.
class CArmyBytes {
 public:
  void U8(BYTE v) { m_Bytes.push_back(v); }
  void U16(WORD v) {
    U8(static_cast<BYTE>(v));
    U8(static_cast<BYTE>(v >> 8));
  }
  void U32(DWORD v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<BYTE>(v >> (8 * i)));
  }
  void F32(float v) {
    DWORD bits = 0;
    std::memcpy(&bits, &v, 4);
    U32(bits);
  }
  void Check() { F32(kAICheckWordBase + static_cast<float>(m_nChecks++)); }
  void Zeros(std::size_t n) { m_Bytes.insert(m_Bytes.end(), n, 0); }
  // An entity id: kind, a zero byte, slot, unique number.
  void Id(const EntityId& id) {
    U8(static_cast<BYTE>(id.kind));
    U8(0);
    U16(id.wId);
    U32(id.uqId);
  }
  // A map position: the map's id, cell x, y and level, two zero bytes and
  // the three floats.
  void Pos(SHORT x, SHORT y, float fx, float fy) {
    Zeros(8);
    U16(static_cast<WORD>(x));
    U16(static_cast<WORD>(y));
    U16(0);
    U16(0);
    F32(fx);
    F32(fy);
    F32(0.0f);
  }
  void Timer(DWORD interval, DWORD last) {
    U32(interval);
    U32(last);
    U32(0);
  }
  std::size_t Size() const { return m_Bytes.size(); }
  std::vector<BYTE> m_Bytes;

 private:
  int m_nChecks = 0;
};

class AIArmy : public ::testing::Test {
 protected:
  void SetUp() override {
    InitFastMathTables();
    InitDistanceTable();
    for (int p = 0; p < kTestPlayerCount; ++p)
      if (SEntityType* type = GetPlayerEntityType(TT_FLYER, p)) type->cTerrainIndex = 1;
    game.w.World().Type(TT_FLYER).cTerrainIndex = 1;
    m_pPlayer = std::make_unique<CAIPlayer>(kArmySlot, nullptr, nullptr);
    m_pPlayer->m_dwClock = kArmyClock;
    m_pPlayer->m_bThinking = 1;
  }
  void TearDown() override {
    for (CAIP_Army* army : m_Armies) army->Delete();
    m_Armies.clear();
    for (SEntity* entity : m_Bound) m_pPlayer->GetEntityRecord(entity)->Unbind();
    m_pPlayer.reset();
  }
  CAIPlayer& Player() { return *m_pPlayer; }
  // The unit attacks the foe of its own accord (it is engaged), and stops.
  static void Engage(SAIEntity* unit, SAIEntity* foe) {
    CAAttack::GetAttackPart(unit->pEntity)->m_pTarget->SetTargetEntity(foe->pEntity, kAttackAutomatic, 0);
  }
  static void Disengage(SAIEntity* unit) { CAAttack::GetAttackPart(unit->pEntity)->m_pTarget->Clear(); }
  // The player of another slot (before any army or unit is made).
  void UsePlayer(BYTE slot) {
    m_pPlayer = std::make_unique<CAIPlayer>(slot, nullptr, nullptr);
    m_pPlayer->m_dwClock = kArmyClock;
    m_pPlayer->m_bThinking = 1;
  }
  SAIEntity* Unit(WORD type, SHORT x, SHORT y, BYTE owner = kArmySlot) {
    SEntity* entity = game.Place(type, x, y, owner);
    EXPECT_NE(entity, nullptr);
    if (entity == nullptr) return nullptr;
    SAIEntity* record = Player().GetEntityRecord(entity);
    record->Bind(&Player(), entity);
    record->SetUpElements();
    m_Bound.push_back(entity);
    EXPECT_NE(AIMoverOf(record), nullptr);
    return record;
  }
  CAIP_Army* Army(const char* name) {
    CAIP_Army* army = AINew<CAIP_Army>(&Player(), &Player(), name);
    m_Armies.push_back(army);
    return army;
  }
  void Forget(CAIP_Army* army) { std::erase(m_Armies, army); }
  // Empty formations made or dropped until the army has n.
  static void SetFormationCount(CAIP_Army* army, DWORD n) {
    while (army->GetFormationCount() < n) army->NewFormation();
    while (army->GetFormationCount() > n) army->RemoveFormation(army->m_Formations.back());
  }
  // The aggression orders raised so far for the record, in order.
  std::vector<BYTE> AggressionOrders(const SAIEntity* record) const {
    std::vector<BYTE> values;
    const CAIOrderPool& events = m_pPlayer->GetEvents();
    for (size_t i = 0; i < events.GetCount(); ++i)
      if (events.GetAt(i)->ucKind == kAIArmyAggressionEvent && events.GetAt(i)->Receiver.pRecord == record)
        values.push_back(events.GetAt(i)->ucAggression);
    return values;
  }
  static BYTE FireSetting(const SAIEntity* record) { return CAAttack::GetFireSetting(record->pEntity); }
  // A centre set by hand that stays until its timer is due again.
  void PlaceCentre(CAIP_Army* army, SHORT x, SHORT y, float radius) {
    army->m_Center.m_Center = CellPos{x, y, 0};
    army->m_Center.m_fRadius = radius;
    army->m_Center.m_NearestPos.sp = CellPos{x, y, 0};
    army->m_Center.m_Timer.m_dwLast = Player().m_dwClock;
  }

  // The army's record as the player's save writes it: the handle between
  // two check words, then the fields.
  std::vector<BYTE> Save(CAIP_Army& army) {
    CXxxDArrayBase array;
    {
      CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
      AISetStreamPlayer(&stream, &Player());
      AIResetCheckWords(stream);
      army.SerializeState(stream);
      AISetStreamPlayer(nullptr, nullptr);
    }
    return std::vector<BYTE>(array.GetItems(), array.GetItems() + array.GetCount());
  }
  // Reads an army; the code thrown, 0 when it was read.
  DWORD Load(std::vector<BYTE> bytes, CAIP_Army** out) {
    CXxxMemStream stream;
    stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
    AISetStreamPlayer(&stream, &Player());
    Player().m_pCurrentArchive = &stream;
    DWORD code = 0;
    try {
      *out = AINew<CAIP_Army>(&Player(), kAILoad, stream);
      m_Armies.push_back(*out);
      if (stream.GetRemaining() != 0) code = 1;
    } catch (CXxxException& e) {
      code = e.GetCode();
    }
    Player().m_pCurrentArchive = nullptr;
    AISetStreamPlayer(nullptr, nullptr);
    return code;
  }

  CAttackTestGame game;
  std::unique_ptr<CAIPlayer> m_pPlayer;
  std::vector<CAIP_Army*> m_Armies;
  std::vector<SEntity*> m_Bound;
};
