// A sound instance's set-up from its descriptor, its source's place and
// world, and which instances play in 3-D or park.
#include <gtest/gtest.h>

#include "sound/engine/tests/ChannelPoolFixture.h"

namespace {

using soundenginetest::g_dwTestTick;

// Checks what an instance takes from its descriptor in Setup, how type, source and loop flag
// decide on 3-D play and parking, where it finds its position and world, and what its destructor
// does to the descriptor's count and to the list it is linked in. No test here starts an instance
// on a channel. Instances made by the fixture's helpers belong to the test, which deletes them
// itself.
class SoundInstanceTest : public soundenginetest::ChannelPoolTest {};

TEST_F(SoundInstanceTest, SetupCopiesTheDescriptor) {
  SoundDesc* desc = NewDesc(se::eCT_Combat, true);
  desc->fVolume = 0.7f;
  desc->bLoopDependOnTime = true;
  desc->bMuteAtMaxDistance = true;
  desc->dwFadeIn = 150;
  desc->dwFadeOut = 250;
  se::CSoundInstance instance;
  instance.m_pDesc = desc;
  // The arguments are the start time within the sound, the fade-in and the delay before the start.
  // A fade-in of 0 means that none is given, not that the sound starts without one.
  instance.Setup(1200, 0, 0);
  EXPECT_EQ(instance.m_Play.fVolume, 0.7f);
  EXPECT_EQ(instance.m_Play.bLoop, 1);
  EXPECT_EQ(instance.m_Play.bLoopDependOnTime, 1);
  EXPECT_EQ(instance.m_Play.bMuteAtMaxDistance, 1);
  // The descriptor's distances of 100, 1000 and 2000 are scaled on the way into the instance, to
  // about 7.24, 72.4 and 144.8.
  EXPECT_EQ(instance.m_Play.fMinDistance, 100.0f * 0.07240773f);
  EXPECT_EQ(instance.m_Play.fMaxDistance, 1000.0f * 0.07240773f);
  EXPECT_EQ(instance.fCutoffDistance, 2000.0f * 0.07240773f);
  EXPECT_EQ(instance.m_Play.dwStartTime, 1200u);
  EXPECT_EQ(instance.eChannelType, static_cast<DWORD>(se::eCT_Combat));
  EXPECT_EQ(instance.dwFadeIn, 150u);  // the descriptor's when none is given
  EXPECT_EQ(instance.dwFadeOut, 250u);
  EXPECT_EQ(instance.dwStartTick, 0u);  // at once
  // A second Setup replaces the first one's values: the given 40 wins over the descriptor's 150,
  // and the delay becomes an absolute tick. With the clock at 100,000 that is 102,700.
  instance.Setup(0, 40, 2700);
  EXPECT_EQ(instance.dwFadeIn, 40u);
  EXPECT_EQ(instance.dwStartTick, g_dwTestTick + 2700);
}

TEST_F(SoundInstanceTest, ChannelTypeOfADescriptor) {
  // Types 0 to 7 are channel types and pass through unchanged. 8 is the first value beyond them
  // and, like 0xFFFFFFFF, falls back to General.
  struct Case {
    DWORD descType;
    DWORD type;
  } cases[] = {{0, 0}, {1, 1}, {6, 6}, {7, 7}, {8, se::eCT_General}, {0xFFFFFFFFu, se::eCT_General}};
  for (const Case& c : cases) {
    se::CSoundInstance instance;
    instance.m_pDesc = NewDesc(c.descType);
    instance.Setup(0, 0, 0);
    EXPECT_EQ(instance.eChannelType, c.type) << c.descType;
  }
}

TEST_F(SoundInstanceTest, ThreeDAndParkable) {
  // 3-D play needs a source and a type other than music, UI or dialogue. Parking needs a source
  // and a loop, whatever the type: the music loop is parkable though it plays in 2-D, while the
  // general loop without a source is neither.
  struct Case {
    DWORD type;
    bool source;
    bool loop;
    bool is3D;
    bool parkable;
  } cases[] = {
      {se::eCT_Music, true, true, false, true},      {se::eCT_UI, true, false, false, false},
      {se::eCT_Selection, true, false, true, false}, {se::eCT_Movement, true, true, true, true},
      {se::eCT_Combat, true, false, true, false},    {se::eCT_General, false, true, false, false},
      {se::eCT_Ambient, true, true, true, true},     {se::eCT_Dialogue, true, false, false, false},
  };
  for (const Case& c : cases) {
    SoundDesc* desc = NewDesc(c.type, c.loop);
    se::CSoundInstance* instance = c.source ? AtPosition(desc, 0.0f, 0.0f, 0.0f) : NewInstance(desc);
    EXPECT_EQ(instance->Is3D(), c.is3D) << c.type;
    EXPECT_EQ(instance->IsParkableLoop(), c.parkable) << c.type;
    delete instance;
  }
}

TEST_F(SoundInstanceTest, SourcesPlaceAndWorld) {
  SWorld world;
  world.eidBaseMap.wId = 3;
  world.eidBaseMap.uqId = 33;
  SWorld elsewhere;
  // The two worlds share the uqId 33 and differ in wId alone, so a comparison that looked only at
  // uqId would take them for the same.
  elsewhere.eidBaseMap.wId = 4;
  elsewhere.eidBaseMap.uqId = 33;
  SoundDesc* desc = NewDesc(se::eCT_General);

  // A position keeps its place and the world it was given.
  se::CSoundInstance* atPlace = AtPosition(desc, 1.0f, 2.0f, -3.0f);
  atPlace->m_Source.pWorld = &world;
  EXPECT_EQ(atPlace->GetCurrentPosition().x, 1.0f);
  EXPECT_EQ(atPlace->GetCurrentPosition().z, -3.0f);
  EXPECT_EQ(atPlace->GetWorld(), &world);
  delete atPlace;

  // A unit: (0.5 x, height, -0.5 y) of its world position, following it;
  // its world while it lives, its last place after.
  const EntityId unit = m_Units.Add(10.0f, 20.0f, 5.0f, &world);
  se::CSoundInstance* atUnit = AtUnit(desc, unit);
  EXPECT_EQ(atUnit->m_Source.pWorld, &world);
  D3DVECTOR p = atUnit->GetCurrentPosition();
  EXPECT_EQ(p.x, 5.0f);
  EXPECT_EQ(p.y, 5.0f);
  EXPECT_EQ(p.z, -10.0f);
  m_Units.MoveTo(unit, 30.0f, 40.0f);
  // The peek computes 0.5 * 30 = 15 from the unit's new place, while m_vPos keeps the 5 that the
  // last GetCurrentPosition stored.
  EXPECT_EQ(atUnit->PeekCurrentPosition().x, 15.0f);
  EXPECT_EQ(atUnit->m_vPos.x, 5.0f);  // a peek keeps nothing
  // This call also stores the new place. Once the unit is dead the instance answers from that
  // store, which is why (15, -20) comes back below and not the first place (5, -10).
  EXPECT_EQ(atUnit->GetCurrentPosition().z, -20.0f);
  EXPECT_EQ(atUnit->GetWorld(), &world);
  m_Units.Get(unit).bAlive = false;
  EXPECT_EQ(atUnit->GetWorld(), nullptr);
  EXPECT_EQ(atUnit->GetSourceEntity(), nullptr);
  p = atUnit->GetCurrentPosition();
  EXPECT_EQ(p.x, 15.0f);
  EXPECT_EQ(p.z, -20.0f);
  delete atUnit;

  EXPECT_TRUE(se::IsSameSoundWorld(&world, &world));
  EXPECT_FALSE(se::IsSameSoundWorld(&world, &elsewhere));
  EXPECT_FALSE(se::IsSameSoundWorld(&world, nullptr));
  SWorld copy = world;
  // A copy at another address still counts as the same world, so the comparison goes by the ids
  // and not by the pointer.
  EXPECT_TRUE(se::IsSameSoundWorld(&world, &copy));
}

TEST_F(SoundInstanceTest, ACountedInstanceCountsDownWhenDestroyed) {
  SoundDesc* desc = NewDesc(se::eCT_General);
  // Two are counted at the start, and only an instance with m_bCounted set takes one off: deleting
  // the counted one leaves 1, and deleting the other changes nothing.
  desc->nPlaying = 2;
  auto* counted = NewInstance(desc);
  counted->m_bCounted = true;
  auto* uncounted = NewInstance(desc);
  // The instances unlink themselves through this pointer when they are destroyed, so it has to
  // outlive them both.
  se::CSoundInstance* head = nullptr;
  counted->LinkAtHead(&head);
  uncounted->LinkAtHead(&head);
  EXPECT_EQ(head, uncounted);
  delete counted;  // leaves the list too
  EXPECT_EQ(desc->nPlaying, 1u);
  EXPECT_EQ(head, uncounted);
  // The counted instance was linked first and so stood behind this one; with it gone, the
  // remaining instance must not point at freed memory.
  EXPECT_EQ(uncounted->m_pNext, nullptr);
  delete uncounted;
  EXPECT_EQ(desc->nPlaying, 1u);
  EXPECT_EQ(head, nullptr);
}

}  // namespace
