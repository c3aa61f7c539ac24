// What the game sound tests share: the interface's test set-up (null
// device, the tests' clock, descriptors made in the test, units of their
// own) with g_SoundEventHandler playing through it, entity types made in
// the test, and counts of the instances of a descriptor.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/ConstructionShells.h"
#include "gamedata/entities/EconomyShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "gamedata/entities/WeaponShell.h"
#include "gameserver/players/PlayerRecords.h"
#include "sound/events/SoundEventHandler.h"
#include "sound/tests/SoundInterfaceFixture.h"
#include "world/entities/Entity.h"

namespace soundenginetest {

class SoundEventsTest : public SoundInterfaceTest {
 protected:
  void SetUp() override {
    SoundInterfaceTest::SetUp();
    m_Source.Add("long.wav", WaveTone(1800));
    ASSERT_EQ(Start(), XXX_OK);
    ResetPlayerRecords();
    g_ucLocalPlayerSlot = 0;
    se::SetTalkingHead(&m_Head);
    Handler().SetInterface(m_pSound.get());
    Fresh();
    ASSERT_EQ(Handler().StartGame(), kSoundEventsOk);
  }
  void TearDown() override {
    Handler().EndGame();
    Fresh();
    Handler().SetInterface(nullptr);
    Handler().SetGameFlagsSource(nullptr);
    se::SetTalkingHead(nullptr);
    g_ucLocalPlayerSlot = kNoPlayerSlot;
    ResetPlayerRecords();
    SoundInterfaceTest::TearDown();
  }

  static SoundEventHandler& Handler() { return g_SoundEventHandler; }

  // The handler's state as at the program's start.
  static void Fresh() {
    SoundEventHandler& h = Handler();
    for (DWORD* id : {&h.m_dwMusic, &h.m_dwAnnouncement, &h.m_dwGemLow, &h.m_dwGoldLow, &h.m_dwWoodLow,
                      &h.m_dwNoFood, &h.m_dwNoGem, &h.m_dwNoGold, &h.m_dwNoWood, &h.m_dwUpgradeDone,
                      &h.m_dwResearchDone, &h.m_dwCompleted, &h.m_dwUnderAttack, &h.m_dwCannotBuild}) {
      *id = 0;
    }
    h.m_LastClicked = EntityId();
    h.m_ResponseEntity = EntityId();
    h.m_nClicks = 0;
    h.m_iAnnoyedVariant = -1;
    h.m_bCinematic = false;
    h.m_bDucking = false;
    for (CSoundEventTimer* timer :
         {&h.m_ClickWindow, &h.m_AnnoyedTimer, &h.m_AnnounceTimer, &h.m_ResponseTimer, &h.m_TriggerSoundTimer}) {
      timer->Reset();
    }
    h.m_dwTriggerSound = 0;
  }

  static void Advance(DWORD ms) { g_dwTestTick += ms; }

  // A descriptor with its variants loaded; its 1-based index.
  SoundDesc* Loaded(DWORD type, std::initializer_list<const char*> files, bool loop = false) {
    SoundDesc* desc = NewDesc(type, files, loop);
    LoadVariants(desc);
    return desc;
  }
  WORD Index(const SoundDesc* desc) { return static_cast<WORD>(IndexOf(desc)); }

  SEntityType& NewType() {
    m_Types.push_back(std::make_unique<SEntityType>());
    return *m_Types.back();
  }
  // A living unit of the type and owner.
  SEntity* Unit(const SEntityType* type, BYTE owner = 0) {
    const EntityId id = m_Units.Add(10.0f, 10.0f);
    SEntity* entity = m_Units.Resolve(id);
    entity->pType = type;
    entity->Owner = owner;
    return entity;
  }

  // Instances of the descriptor waiting, playing or parked; of one source
  // entity only when given.
  int Instances(const SoundDesc* desc, const SEntity* source = nullptr) {
    int n = 0;
    auto count = [&](const se::CSoundInstance* head) {
      for (; head != nullptr; head = head->m_pNext) {
        if (head->m_pDesc != desc) continue;
        if (source != nullptr && !head->m_Source.Entity.SameEntity(source->Id)) continue;
        ++n;
      }
    };
    count(Sound().GetPending());
    if (se::CChannelPool* pool = Sound().GetChannelPool()) {
      count(pool->GetPlaying());
      count(pool->GetParked());
    }
    return n;
  }
  // The newest waiting instance of the descriptor (null when none).
  se::CSoundInstance* Waiting(const SoundDesc* desc) {
    for (se::CSoundInstance* i = Sound().GetPending(); i != nullptr; i = i->m_pNext) {
      if (i->m_pDesc == desc) return i;
    }
    return nullptr;
  }
  se::CSoundInstance* PlayingOf(const SoundDesc* desc) {
    for (se::CSoundInstance* i = Sound().GetChannelPool()->GetPlaying(); i != nullptr; i = i->m_pNext) {
      if (i->m_pDesc == desc) return i;
    }
    return nullptr;
  }

  CTestTalkingHead m_Head;
  std::vector<std::unique_ptr<SEntityType>> m_Types;
};

}  // namespace soundenginetest
