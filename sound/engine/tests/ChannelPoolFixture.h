// What the channel pool's tests share: a pool on the null device with a
// sample store over the counting source, units of a small table of their
// own (alive, seen by the local player or not, speaking), descriptors made
// in code, and instances set up from them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gamedata/sounds/SoundDesc.h"
#include "sound/device/Voice.h"
#include "sound/engine/ChannelPool.h"
#include "sound/engine/SampleStore.h"
#include "sound/engine/SoundHooks.h"
#include "sound/engine/SoundInstance.h"
#include "sound/engine/tests/SoundEngineFixture.h"
#include "world/entities/Entity.h"
#include "world/entities/WorldAccess.h"
#include "world/visual/W3Entity.h"

namespace soundenginetest {

// Units by slot: their record, their visual entity, whether the local
// player sees them, their world.
class CTestUnits final : public se::ISoundEntities {
 public:
  struct SUnit {
    std::unique_ptr<SEntity> entity = std::make_unique<SEntity>();
    std::unique_ptr<CW3Entity> visual = std::make_unique<CW3Entity>();
    bool bAlive = true;
    // Gone from the table (its slot no longer holds it).
    bool bRemoved = false;
    bool bVisible = true;
    SWorld* pWorld = nullptr;
  };

  // A living, visible unit at the world position (x, y, height z).
  EntityId Add(float x, float y, float z = 0.0f, SWorld* world = nullptr) {
    auto unit = std::make_unique<SUnit>();
    const WORD slot = static_cast<WORD>(m_Units.size() + 1);
    unit->entity->Id.kind = 1;
    unit->entity->Id.wId = slot;
    unit->entity->Id.uqId = 500u + slot;
    unit->entity->fpPos = Vec3{x, y, z};
    unit->entity->pVisual = unit->visual.get();
    unit->pWorld = world;
    m_Units.push_back(std::move(unit));
    return m_Units.back()->entity->Id;
  }
  SUnit& Get(const EntityId& id) { return *m_Units[id.wId - 1]; }
  void MoveTo(const EntityId& id, float x, float y) {
    Get(id).entity->fpPos.x = x;
    Get(id).entity->fpPos.y = y;
  }
  LONG Speaking(const EntityId& id) { return Get(id).visual->GetSoundCount(); }

  SEntity* Resolve(const EntityId& id) override {
    if (id.wId == 0 || id.wId > m_Units.size()) return nullptr;
    SUnit& unit = *m_Units[id.wId - 1];
    return unit.bAlive && unit.entity->Id.SameEntity(id) ? unit.entity.get() : nullptr;
  }
  SEntity* GetRecord(const EntityId& id) override {
    if (id.wId == 0 || id.wId > m_Units.size()) return nullptr;
    SUnit& unit = *m_Units[id.wId - 1];
    return !unit.bRemoved && unit.entity->Id.SameEntity(id) ? unit.entity.get() : nullptr;
  }
  SWorld* GetWorld(const EntityId& id) override { return Resolve(id) != nullptr ? Get(id).pWorld : nullptr; }
  bool IsVisibleToLocalPlayer(SEntity* pEntity) override { return m_Units[pEntity->Id.wId - 1]->bVisible; }

 private:
  std::vector<std::unique_ptr<SUnit>> m_Units;
};

// Counts what the portrait panel was asked.
class CTestTalkingHead final : public se::ITalkingHead {
 public:
  void StartTalking(const EntityId& entity, DWORD dwDurationMs) override {
    ++m_nCalls;
    m_LastEntity = entity;
    m_dwLastMs = dwDurationMs;
  }
  int m_nCalls = 0;
  EntityId m_LastEntity;
  DWORD m_dwLastMs = 0;
};

inline bool g_bTestCinematic = false;
inline bool TestCinematic() { return g_bTestCinematic; }

class ChannelPoolTest : public SoundEngineTest {
 protected:
  // Voices of the sets the tests make by default.
  static constexpr int k2D = 2;
  static constexpr int k3D = 3;

  void SetUp() override {
    SoundEngineTest::SetUp();
    m_Source.Add("loop.wav", WaveTone(1000));
    m_Source.Add("shot.wav", WaveTone(200));
    m_Source.Add("fast.wav", WaveTone(1000, 44100));
    ASSERT_EQ(InitDevice(), XXX_OK);
    ASSERT_EQ(m_Store.Init(&m_Device, &m_Source), XXX_OK);
    m_pLoop = m_Store.Load("loop.wav", false, 0);
    m_pShot = m_Store.Load("shot.wav", false, 0);
    ASSERT_NE(m_pLoop, nullptr);
    ASSERT_NE(m_pShot, nullptr);
    se::SetSoundEntities(&m_Units);
    se::SetTalkingHead(&m_Head);
    g_bTestCinematic = false;
    se::SetCinematicModeSource(&TestCinematic);
  }
  void TearDown() override {
    m_Pool.Release();
    m_Store.Release();
    se::SetSoundEntities(nullptr);
    se::SetTalkingHead(nullptr);
    se::SetCinematicModeSource(nullptr);
    SoundEngineTest::TearDown();
  }

  DWORD InitPool(int n2D = k2D, int n3D = k3D) { return m_Pool.Init(&m_Device, n2D, n3D); }

  // A descriptor of the channel type; loops when asked; distances in game
  // data units (scaled by 0.07240773 into sound space).
  SoundDesc* NewDesc(DWORD type, bool loop = false, const char* name = "Sound") {
    m_Descs.push_back(std::make_unique<SoundDesc>());
    SoundDesc* desc = m_Descs.back().get();
    desc->ChannelType = type;
    desc->bLoop = loop;
    desc->pszName = name;
    desc->fMinDistance = 100.0f;
    desc->fMaxDistance = 1000.0f;
    desc->fCutoffDistance = 2000.0f;
    desc->dwFadeOut = 300;
    return desc;
  }

  // An instance of the descriptor: without a source, at a unit, or at a
  // position of sound space.
  se::CSoundInstance* NewInstance(SoundDesc* desc, se::CSample* sample = nullptr) {
    auto* instance = new se::CSoundInstance;
    instance->m_pDesc = desc;
    instance->m_pSample = sample != nullptr ? sample : (desc->bLoop ? m_pLoop : m_pShot);
    instance->Setup(0, 0, 0);
    return instance;
  }
  se::CSoundInstance* AtUnit(SoundDesc* desc, const EntityId& unit, se::CSample* sample = nullptr) {
    auto* instance = new se::CSoundInstance;
    instance->m_pDesc = desc;
    instance->m_pSample = sample != nullptr ? sample : (desc->bLoop ? m_pLoop : m_pShot);
    instance->m_Source.bKind = 0;
    instance->m_Source.Entity = unit;
    instance->m_bHasSource = true;
    instance->Setup(0, 0, 0);
    return instance;
  }
  se::CSoundInstance* AtPosition(SoundDesc* desc, float x, float y, float z) {
    auto* instance = new se::CSoundInstance;
    instance->m_pDesc = desc;
    instance->m_pSample = desc->bLoop ? m_pLoop : m_pShot;
    instance->m_Source.bKind = 1;
    instance->m_Source.fX = x;
    instance->m_Source.fY = y;
    instance->m_Source.fZ = z;
    instance->m_bHasSource = true;
    instance->Setup(0, 0, 0);
    return instance;
  }

  // Starts the instance as the interface does: one that gets no voice and
  // is in no list is destroyed. The clock moves on 40 ms first, past the
  // repeat guard.
  bool Start(se::CSoundInstance* instance, DWORD* pResult = nullptr) {
    g_dwTestTick += 40;
    const DWORD result = m_Pool.StartInstance(instance);
    if (pResult != nullptr) *pResult = result;
    if (XxxFailed(result) && instance->m_ppHead == nullptr) delete instance;
    return XxxSucceeded(result);
  }

  void Advance(DWORD ms) { g_dwTestTick += ms; }
  void Update(const SWorld* filter = nullptr) { m_Pool.Update(filter); }

  // Plays the device's output for ms milliseconds (44,100 Hz).
  void Render(DWORD ms) { XxxDSoundNullRender(m_Device.GetDirectSound(), 44100 * ms / 1000); }

  se::CChannelPool m_Pool;
  se::CSampleStore m_Store;
  se::CSample* m_pLoop = nullptr;
  se::CSample* m_pShot = nullptr;
  CTestUnits m_Units;
  CTestTalkingHead m_Head;
  std::vector<std::unique_ptr<SoundDesc>> m_Descs;
};

}  // namespace soundenginetest
