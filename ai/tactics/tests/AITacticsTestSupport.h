// What the tests of the fighting tactics share: the army tests' computer
// player in slot 1 against slot 2 on the attack test world, armed soldiers,
// a base list with bases of buildings placed by hand, enemy and allied
// blocks placed by hand, and a tactic's state written and read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "ai/analysis/AIBlockRefresh.h"
#include "ai/analysis/AIMilitaryBlock.h"
#include "ai/army/AIMilitary.h"
#include "ai/army/tests/AIArmyTestSupport.h"
#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/objects/AIThink.h"
#include "gamedata/entities/ConstructionShells.h"
#include "gamedata/entities/EntityType.h"

inline constexpr DWORD kTacticsWeaponId = 9101;

class AITacticsWorld : public AIArmy {
 protected:
  void SetUp() override {
    AIArmy::SetUp();
    game.Arm(TT_SOLDIER, {game.Shell(kTacticsWeaponId, 2.0f)});
    game.Arm(TT_FLYER, {game.Shell(kTacticsWeaponId + 1, 2.0f, 0x3)});
    // Fighters and workers cost 100 of the first resource.
    for (WORD type : {TT_SOLDIER, TT_FLYER, TT_WORKER})
      for (int p = 0; p < kTestPlayerCount; ++p)
        for (SEntityType* t : {GetPlayerEntityType(type, p), &game.w.World().Type(type)})
          if (t != nullptr && t->OnProduceShell == nullptr) {
            t->OnProduceShell = std::make_unique<OnProduceShell>();
            t->OnProduceShell->resources.af[0] = 100.0f;
            m_Costed.push_back(t);
          }
    m_pBases = AINew<CAIP_BaseList>(&Player(), &Player());
    if (Player().m_pBaseList != nullptr) Player().m_pBaseList->Delete();
    Player().m_pBaseList = m_pBases;
    for (WORD type : {TT_BUILDING, TT_TOWER}) m_aTypeFlags.push_back(game.w.World().Type(type).dwFlags);
  }
  void TearDown() override {
    for (CAIThink* tactic : m_Tactics) tactic->Delete();
    m_Tactics.clear();
    int i = 0;
    for (WORD type : {TT_BUILDING, TT_TOWER}) game.w.World().Type(type).dwFlags = m_aTypeFlags[i++];
    for (SEntityType* t : m_Costed) t->OnProduceShell.reset();
    m_Costed.clear();
    AIArmy::TearDown();
  }
  template <typename T, typename... Args>
  T* Tactic(Args&&... args) {
    T* tactic = AINew<T>(&Player(), std::forward<Args>(args)...);
    m_Tactics.push_back(tactic);
    return tactic;
  }
  void ForgetTactic(CAIThink* tactic) { std::erase(m_Tactics, tactic); }
  // A building (no mover element) bound with its elements.
  SAIEntity* Building(WORD type, SHORT x, SHORT y, BYTE owner = kArmySlot) {
    SEntity* entity = game.Place(type, x, y, owner);
    EXPECT_NE(entity, nullptr);
    if (entity == nullptr) return nullptr;
    SAIEntity* record = Player().GetEntityRecord(entity);
    record->Bind(&Player(), entity);
    record->SetUpElements();
    m_Bound.push_back(entity);
    return record;
  }
  MapPos Cell(SHORT x, SHORT y) {
    MapPos pos;
    pos.FromCell(game.w.World().MapEntity()->Id, x, y);
    return pos;
  }
  // A base of the radius at the cell with one building of the player as
  // its member (main building and drop-off as the flags say).
  CAIP_Base* Base(SHORT x, SHORT y, float radius, DWORD typeFlags = 0, SAIEntity** building = nullptr) {
    CAIP_Base* base = m_pBases->CreateBase("Main", Cell(x, y), 0);
    game.w.World().Type(TT_BUILDING).dwFlags |= typeFlags;
    SAIEntity* record = Building(TT_BUILDING, x, y);
    m_pBases->JoinBase(base, record);
    base->m_fRadius = radius;
    if (building != nullptr) *building = record;
    return base;
  }
  // A block of the list with n units of the owner at (x, y) and beside it,
  // its centre and radius placed by hand.
  CAIP_MilitaryEB* Block(CAILinkChain& list, BYTE owner, SHORT x, SHORT y, float radius, int n = 1,
                         WORD type = TT_SOLDIER) {
    CAIP_Military& military = *AIGetMilitary(&Player());
    DWORD& counter = military.m_BlockCounters.adwCount[&list == &military.GetEnemyBlocks() ? kAIEnemyBlockCounter
                                                                                           : kAIAlliedBlockCounter];
    char name[32];
    std::snprintf(name, sizeof name, "%luTh MEB", static_cast<unsigned long>(++counter));
    auto* block = AINew<CAIP_MilitaryEB>(&Player(), &Player(), &list, name, kAIBlockGround | kAIBlockMoving);
    list.AddTail(block->GetListElement());
    for (int i = 0; i < n; ++i) {
      SAIEntity* record = Unit(type, static_cast<SHORT>(x + i), y, owner);
      if (CAIE_Mover* mover = AIMoverOf(record)) block->AddMember(mover);
    }
    block->m_Center.m_Center = CellPos{x, y, 0};
    block->m_Center.m_NearestPos.sp = CellPos{x, y, 0};
    block->m_Center.m_fRadius = radius;
    block->m_Center.m_Timer.m_dwLast = Player().m_dwClock;
    return block;
  }
  CAIP_MilitaryEB* EnemyBlock(SHORT x, SHORT y, int n = 1, WORD type = TT_SOLDIER) {
    return Block(AIGetMilitary(&Player())->GetEnemyBlocks(), kArmyEnemySlot, x, y, 1.0f, n, type);
  }
  CAIP_MilitaryEB* OwnBlock(SHORT x, SHORT y, int n = 1) {
    return Block(AIGetMilitary(&Player())->GetAlliedBlocks(), kArmySlot, x, y, 1.0f, n);
  }
  static void Join(SAIEntity* record, CAIP_Army* army) { AIArmyElementOf(record, true)->JoinArmy(army); }
  static CAIP_Army* ArmyOfUnit(SAIEntity* record) {
    const CAIE_Army* element = AIArmyElementOf(record, false);
    return element != nullptr ? element->GetArmy() : nullptr;
  }
  void Advance(DWORD ms) { Player().m_dwClock += ms; }

  // The tactic's state as the player's save writes it (the handle and the
  // think part first), and a new tactic read from it: the code thrown, 0
  // when read with nothing left over, 1 when bytes are left.
  std::vector<BYTE> SaveState(CAIChainElement& object) {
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
  template <typename T>
  DWORD LoadState(std::vector<BYTE> bytes, T** out) {
    CXxxMemStream stream;
    stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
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
    if (*out != nullptr) m_Tactics.push_back(*out);
    return code;
  }

  CAIP_BaseList* m_pBases = nullptr;
  std::vector<CAIThink*> m_Tactics;
  std::vector<DWORD> m_aTypeFlags;
  std::vector<SEntityType*> m_Costed;
};
