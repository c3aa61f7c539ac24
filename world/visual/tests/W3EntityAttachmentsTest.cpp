/*
 * Checks how visual attachments fade, play, expire, keep a state for each view, and are created,
 * handed over or dropped by their entity. The clock of CW3TestGame drives the timing, so SetTime
 * has to come before the call that reads it. Some tests build a CW3EntityDummy directly and step
 * it with UpdateState, while others go through a spawned CW3Entity and its attachment list. Flags
 * on the attachment describe its mode, and flags in States describe how far one view has come.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/FootprintShells.h"
#include "gamedata/tables/SlotObjectListTable.h"
#include "engine/device/W3LineStrip.h"
#include "gamedata/entities/MovementShells.h"
#include "world/attributes/tracks/TrackController.h"
#include "world/visual/tests/W3TestGame.h"

namespace {

// A 30-frame animation: (29 + 1) x 33.333 ms = 1,000 ms.
constexpr LONG kW3atFrames = 29;

}  // namespace

// A stop records the moment and a fade, and a later UpdateState compares them with the clock. The
// limit itself still counts as running: stopped at 1000 with a fade of 700, the attachment lives
// at 1700 and is finished at 1701. A stored fade of 0 needs no time to pass and finishes at 1000.
TEST(W3Attachment, StopFadesAndEnds) {
  CW3TestGame game;
  SW3TestObject fx(kW3atFrames);
  struct Case {
    DWORD fade;
    DWORD stored;
    DWORD at;
    bool finished;
  };
  // Fade 1 ends at the next update, 0 lasts 5,000 ms, others their own.
  const Case cases[] = {{1, 0, 1000, true},      {0, 5000, 6000, false}, {0, 5000, 6001, true},
                        {700, 700, 1700, false}, {700, 700, 1701, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    // The previous case left the clock at its own end time, so it is put back before the stop;
    // otherwise StopTime would not be 1000.
    game.SetTime(1000);
    CW3EntityDummy d(1, &fx.instance, 1000, nullptr, 0);
    // The mask bit follows the player and not the view index: view 0 for player 2 gives 1 << 2,
    // which is cleared when the state finishes.
    d.SelectView(0, 2);
    d.Stop(c.fade);
    EXPECT_EQ(d.Fade, c.stored);
    EXPECT_EQ(d.StopTime, 1000u);
    // A second stop changes nothing.
    game.SetTime(1200);
    // If this stop were taken, the stored fade would become 0. If it moved StopTime to 1200, the
    // 700 ms case would still run at 1701, because 1200 + 700 = 1900.
    d.Stop(1);
    EXPECT_EQ(d.Fade, c.stored);
    game.SetTime(c.at);
    d.UpdateState();
    EXPECT_EQ((d.States[0].Flags & kW3AttFinished) != 0, c.finished);
    EXPECT_EQ(d.IsFinished(), c.finished);
    EXPECT_EQ(d.ViewMask, c.finished ? 0 : 1 << 2);
  }
}

// The position is the elapsed time divided by the animation length of 1,000 ms. At 2500 a looping
// attachment wraps to 0.5 and a single run holds at 1.0; at exactly 1000 they give 0.0 and 1.0.
// Elapsed itself is neither wrapped nor held.
TEST(W3Attachment, PositionWrapsOrHoldsAtTheEnd) {
  CW3TestGame game;
  SW3TestObject fx(kW3atFrames);
  struct Case {
    CW3ObjectInstance* object;
    DWORD flags;
    float speed;
    DWORD g;
    float pos;
    DWORD elapsed;
  };
  // Without an object there is no length to divide by, so 100 ms give 100 x 0.03 = 3.0, beyond the
  // usual 0 to 1. The bound case scales the time first: 250 ms at speed 2 count as 500 elapsed,
  // hence 0.5.
  const Case cases[] = {
      {&fx.instance, kW3AttLoop, 1.0f, 2500, 0.5f, 2500},
      {&fx.instance, 0, 1.0f, 2500, 1.0f, 2500},
      {&fx.instance, 0, 1.0f, 250, 0.25f, 250},
      {&fx.instance, kW3AttLoop, 1.0f, 1000, 0.0f, 1000},
      {&fx.instance, 0, 1.0f, 1000, 1.0f, 1000},
      // No frames: 0.03 a ms.
      {nullptr, 0, 1.0f, 100, 3.0f, 100},
      // Bound to an animation played twice as fast.
      {&fx.instance, kW3AttAnimBound, 2.0f, 250, 0.5f, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.g);
    CW3EntityDummy d(1, c.object, 4000, nullptr, c.flags);
    d.fSpeed = c.speed;
    game.SetTime(4000 + c.g);
    d.UpdateState();
    EXPECT_FLOAT_EQ(d.States[0].fPos, c.pos);
    EXPECT_EQ(d.States[0].Elapsed, c.elapsed);
    // The state takes over the attachment's flags and adds the started bit.
    EXPECT_EQ(d.States[0].Flags, c.flags | kW3AttStarted);
  }
  EXPECT_EQ(W3AnimLengthMs(&fx.instance), 1000);
  EXPECT_EQ(W3AnimLengthMs(nullptr), 0);
}

// While the timed flag is set, Fade holds the lifetime; once stopping, it holds the fade.
// SetTimed(0) takes the animation length, so an attachment started at 1000 runs out at 2000, where
// the update replaces the timed flag with the stopping one and Fade becomes the default 5,000 ms.
TEST(W3Attachment, TimedAttachmentStopsAfterItsLifetime) {
  CW3TestGame game;
  SW3TestObject fx(kW3atFrames);
  SW3TestObject broken(-5);
  game.SetTime(1000);
  CW3EntityDummy d(1, &fx.instance, 1000, nullptr, 0);
  d.SetTimed(0);
  EXPECT_EQ(d.Fade, 1000u);
  EXPECT_EQ(d.Flags, kW3AttTimed);
  // One millisecond before the end nothing changes. Unlike the end of a fade, the lifetime ends on
  // the limit itself, 1000 + 1000 = 2000.
  game.SetTime(1999);
  d.UpdateState();
  EXPECT_EQ(d.Flags, kW3AttTimed);
  game.SetTime(2000);
  d.UpdateState();
  EXPECT_EQ(d.Flags, kW3AttStopping);
  EXPECT_EQ(d.StopTime, 2000u);
  EXPECT_EQ(d.Fade, 5000u);
  // Running out of lifetime only begins the fade, so the attachment is not yet finished.
  EXPECT_FALSE(d.IsFinished());
  // A frame count that is not valid gives 5,000 ms.
  CW3EntityDummy e(1, &broken.instance, 1000, nullptr, 0);
  e.SetTimed(0);
  EXPECT_EQ(e.Fade, 5000u);
  // A lifetime given by the caller is taken as it is, even though the object's own length cannot
  // be used.
  e.SetTimed(250);
  EXPECT_EQ(e.Fade, 250u);
}

// With three states, 0 and 1 belong to players and 2 is the shared view. Every view learns of the
// end in its own UpdateState, so the attachment has to outlive the first player's update until the
// second player's view has also ended.
TEST(W3Attachment, ThreeViewsEndWhenBothPlayerViewsHaveEnded) {
  CW3TestGame game;
  SW3TestObject fx(kW3atFrames);
  game.SetTime(500);
  CW3EntityDummy d(3, &fx.instance, 500, nullptr, 0);
  const auto update = [&d](int view, BYTE player) {
    d.SelectView(view, player);
    d.UpdateState();
  };
  update(0, 0);
  update(1, 1);
  update(2, 0);
  // Players 0 and 1 set bits 0 and 1. The shared view was selected with player 0, whose bit was
  // already there.
  EXPECT_EQ(d.ViewMask, 3);
  d.Stop(kW3FadeAtOnce);
  update(0, 0);
  EXPECT_FALSE(d.IsFinished());
  update(1, 1);
  // The shared view's state has not ended and does not count.
  EXPECT_EQ(d.States[2].Flags & kW3AttFinished, 0u);
  EXPECT_TRUE(d.IsFinished());
  // Without a stop: finished states alone also end it.
  CW3EntityDummy f(3, &fx.instance, 500, nullptr, 0);
  // The mask is left non-zero by hand, so the result can come only from the two player states.
  f.ViewMask = 1;
  f.States[0].Flags = kW3AttFinished;
  EXPECT_FALSE(f.IsFinished());
  f.States[1].Flags = kW3AttFinished;
  EXPECT_TRUE(f.IsFinished());
}

// Growing from one state to four copies state 0 into the player views 1 and 2 and leaves the
// shared view at the end fresh. pState has to be aimed at the new vector's last element, as
// resizing can move the storage.
TEST(W3Attachment, ViewCountKeepsStateZeroAsTheModel) {
  CW3EntityDummy d(1, nullptr, 0, nullptr, 0);
  d.States[0] = {kW3AttStarted, 40, 0.25f, 0};
  d.SetViewCount(4);
  ASSERT_EQ(d.States.size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(d.States[static_cast<std::size_t>(i)].Elapsed, 40u);
  EXPECT_EQ(d.States[3].Elapsed, 0u);
  EXPECT_EQ(d.pState, &d.States[3]);
  d.States[2].Elapsed = 77;
  // The target comes first: state 2 is copied into state 0.
  d.CopyState(0, 2);
  EXPECT_EQ(d.States[0].Elapsed, 77u);
  d.CopyState(0, 9);  // outside: nothing
  EXPECT_EQ(d.States[0].Elapsed, 77u);
}

TEST(W3Attachment, DropFinishedDeletesOnlyEndedAttachments) {
  CW3TestGame game;
  SW3TestObject fx(kW3atFrames);
  game.SetTime(100);
  CW3Entity* visual = game.SpawnVisual(TT_SOLDIER);
  CW3EntityDummy* ending = visual->NewAttachment(&fx.instance, 100, 0);
  visual->NewAttachment(&fx.instance, 100, kW3AttLoop);
  ending->Stop(kW3FadeAtOnce);
  // The ended attachment leaves the list here, so the pointer to it must not be used afterwards;
  // the survivor is read from the list head instead.
  visual->Update(kW3UpdDropFinished);
  ASSERT_EQ(visual->m_Attachments.count, 1);
  EXPECT_EQ(static_cast<CW3EntityDummy*>(visual->m_Attachments.head)->Flags, kW3AttLoop);
}

// Flag 0x08 lets a slot stay empty, which makes nothing a third outcome beside its two objects. Of
// 3000 draws about 2000 should therefore attach something, and about half of those should be
// object b.
TEST(W3Attachment, DecorationOfAnEmptiableSlotShowsTwoTimesInThree) {
  CW3TestGame game;
  SW3TestObject owner(10, {"slot0", "slot1", "slot2"});
  SW3TestObject a(5);
  SW3TestObject b(5);
  // The slots attach to nodes of the owner's object, so the type gets it before the visual is
  // spawned.
  W3SetSingle(game.World().Type(TT_SOLDIER).vsDefault, &owner.instance);
  CW3Entity* visual = game.SpawnVisual(TT_SOLDIER);
  SSlotObjectList slot;
  slot.cFlags = 0x08;
  slot.objects.resize(2);
  slot.objects[0].pObject = &a.instance;
  slot.objects[1].pObject = &b.instance;
  slot.objects[1].ucFlags = 1;
  slot.objects[1].cDeleteAtDestroyPhase = 2;
  std::vector<SSlotGroup> groups(1);
  groups[0].lists = {&slot};
  // A fixed seed makes the draws repeat, so the ranges checked below cannot fail by chance from
  // run to run.
  SeedVisualSetRandom(20261215);
  int shown = 0;
  int looping = 0;
  const int draws = 3000;
  for (int i = 0; i < draws; ++i) {
    // Without this, attachments of earlier draws would be counted again in the loop below.
    visual->m_Attachments.DeleteAll();
    shown += visual->AttachRandomDecorations(visual->GetServerEntity(), &groups);
    for (CW3EntityDummy* d : W3Attachments(visual, kW3AttDecoration)) {
      const bool loops = d->pObject == &b.instance;
      looping += loops ? 1 : 0;
      // The object with ucFlags 1 carries one more bit, 24 against 16, and its
      // cDeleteAtDestroyPhase arrives as Stage.
      EXPECT_EQ(d->Flags, kW3AttDecoration | (loops ? 24u : 16u));
      EXPECT_EQ(d->Stage, loops ? 2 : 0);
      EXPECT_LT(d->StartTime, 1024u);
    }
  }
  EXPECT_GT(shown, 1920);
  EXPECT_LT(shown, 2080);
  EXPECT_GT(looping, shown / 2 - 100);
  EXPECT_LT(looping, shown / 2 + 100);

  // A group of flag 1 uses its first slot only; a slot without a node of
  // the owner's object gets nothing (slots 0 to 2 have nodes, 3 has not).
  SSlotObjectList plain;
  // This list lacks flag 0x08 and has one object, so it attaches every time and exact counts can
  // be expected.
  plain.objects.resize(1);
  plain.objects[0].pObject = &a.instance;
  std::vector<SSlotGroup> three(3);
  three[0].ucFlags = 1;
  three[0].lists = {&plain, &plain};
  three[1].lists = {&plain};
  three[2].lists = {&plain};
  visual->m_Attachments.DeleteAll();
  // Slot numbers run on over skipped lists. The first group uses slot 0 and skips slot 1, the
  // second is slot 2, and the third is slot 3 without a node, so two are attached. If skipped
  // lists were not numbered, the third would be slot 2 and the count 3.
  EXPECT_EQ(visual->AttachRandomDecorations(visual->GetServerEntity(), &three), 2);
  visual->m_Attachments.DeleteAll();
  three[0].ucFlags = 0;
  EXPECT_EQ(visual->AttachRandomDecorations(visual->GetServerEntity(), &three), 3);
}

// Starting a new row first moves the running effects to a detached copy in the dying list, where
// they can play on while the entity begins the next animation.
TEST(W3Attachment, AnimationEffectsMoveToADetachedCopy) {
  CW3TestGame game;
  SW3TestObject a(kW3atFrames);
  SW3TestObject b(kW3atFrames);
  SW3TestObject c(kW3atFrames);
  const W3AnimEffectTable table = {{&a.instance, nullptr, &b.instance}, {&c.instance}};
  game.SetTime(2000);
  CW3Entity* visual = game.SpawnVisual(TT_SOLDIER);
  visual->StartAnimationEffects(table, 0, 1500, 2.0f);
  // The empty entry in the row is passed over, so three entries give two attachments.
  ASSERT_EQ(W3Attachments(visual, kW3AttAnimBound).size(), 2u);
  EXPECT_EQ(visual->m_bAnimEffects, 1);
  // The free start takes the clock, 2000, whereas the attachments take the start time passed in,
  // 1500.
  EXPECT_EQ(visual->m_FreeStart, 2000u);
  EXPECT_FLOAT_EQ(visual->m_fFreeSpeed, 2.0f);
  EXPECT_FLOAT_EQ(W3Attachments(visual, kW3AttAnimBound)[0]->fSpeed, 2.0f);
  EXPECT_EQ(W3Attachments(visual, kW3AttAnimBound)[0]->StartTime, 1500u);

  game.SetTime(2500);
  visual->StartAnimationEffects(table, 1, 2400, 1.0f);
  ASSERT_EQ(g_W3EntityControl.GetDyingList().count, 1);
  CW3Entity* copy = static_cast<CW3Entity*>(g_W3EntityControl.GetDyingList().head);
  EXPECT_EQ(copy->m_Flags & (kW3Detached | kW3Dying), kW3Detached | kW3Dying);
  EXPECT_EQ(copy->m_Id.wId, 0);
  ASSERT_EQ(W3Attachments(copy, kW3AttAnimBound).size(), 2u);
  // The entity's own ones end at once; the new row's one runs.
  EXPECT_EQ(W3Attachments(visual, kW3AttAnimBound | kW3AttStopping).size(), 2u);
  // The filter asks for all given flags: three are bound to an animation, and two of them are also
  // stopping.
  ASSERT_EQ(W3Attachments(visual, kW3AttAnimBound).size(), 3u);
  EXPECT_EQ(W3Attachments(visual, kW3AttAnimBound)[2]->pObject, &c.instance);
  EXPECT_EQ(visual->m_FreeStart, 2500u);

  // A row outside the table hands over and attaches nothing.
  game.SetTime(2600);
  visual->StartAnimationEffects(table, 5, 2600, 1.0f);
  EXPECT_EQ(g_W3EntityControl.GetDyingList().count, 2);
  EXPECT_EQ(visual->m_bAnimEffects, 0);
  EXPECT_EQ(visual->m_FreeStart, 2500u);
}

// On death the fade is the animation length, but at most 3,000 ms: 1,000 stays 1,000 and 5,000
// becomes 3,000. An attachment with the added flag is not stopped.
TEST(W3Attachment, DeathStopsAttachmentsByKind) {
  CW3TestGame game;
  SW3TestObject fx(kW3atFrames);   // 1,000 ms
  SW3TestObject longFx(149);       // 5,000 ms
  game.SetTime(100);
  CW3Entity* visual = game.SpawnVisual(TT_SOLDIER);
  CW3EntityDummy* trigger = visual->NewAttachment(&longFx.instance, 100, kW3AttTrigger);
  CW3EntityDummy* added = visual->NewAttachment(&fx.instance, 100, kW3AttTrigger | kW3AttAdded);
  CW3EntityDummy* plain = visual->NewAttachment(&fx.instance, 100, 0);
  CW3EntityDummy* plainLong = visual->NewAttachment(&longFx.instance, 100, kW3AttLoop);
  visual->OnDeath();
  EXPECT_EQ(trigger->Fade, 3000u);
  EXPECT_EQ(added->Flags & kW3AttStopping, 0u);
  EXPECT_EQ(plain->Fade, 1000u);
  EXPECT_EQ(plainLong->Fade, 3000u);
}

TEST(W3Attachment, TrackStripRepeatsThePointOverPauses) {
  CW3TestGame game;
  SEntityType& type = game.World().Type(TT_SOLDIER);
  // The track shell is set on the type before the spawn, so that the entity has a track part to
  // fill.
  type.TrackShell = std::make_unique<TrackShell>();
  type.TrackShell->dwNumMaxNode = 10;
  type.TrackShell->dwMaxLifeTime = 100000;
  game.SetTime(50);
  CW3Entity* visual = game.SpawnVisual(TT_SOLDIER);
  SEntity* e = visual->GetServerEntity();
  EXPECT_EQ(visual->GetTrackStrip(nullptr), nullptr);
  CTrackPart* part = g_pCATrack->GetTrackPart(e);
  ASSERT_NE(part, nullptr);
  // The clock and the position are set before AddNode, which records both. The strip swaps axes:
  // world (2, 3, 1) becomes (2, 1, -3).
  const auto nodeAt = [&](DWORD time, float x, float y) {
    game.SetTime(time);
    e->fpCenterPos.x = x;
    e->fpCenterPos.y = y;
    e->fpCenterPos.z = 1.0f;
    part->AddNode();
  };
  // Strip keys count from this time, so a node added at 100 has the key 100 - bore.
  const DWORD bore = e->BoreTime;
  nodeAt(100, 2.0f, 3.0f);
  nodeAt(200, 6.0f, 3.0f);
  game.SetTime(300);
  part->AddEmptyNode();
  nodeAt(400, 6.0f, 7.0f);
  game.SetTime(500);
  part->AddEmptyNode();
  game.SetTime(650);
  CW3LineStrip* strip = visual->GetTrackStrip(nullptr);
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->GetCapacity(), part->GetNodeCount() + 4);
  struct Point {
    DWORD time;
    float x, y, z;
  };
  // Each pause repeats the last point: at the next node's time, and at
  // the present time after the last one.
  const Point expected[] = {{100, 2, 1, -3}, {200, 6, 1, -3}, {400, 6, 1, -3}, {400, 6, 1, -7}, {650, 6, 1, -7}};
  ASSERT_EQ(strip->GetCount(), 5u);
  for (UINT i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const SW3PathPoint& p = strip->GetPoint(i);
    EXPECT_EQ(p.nKey, static_cast<INT>(expected[i].time - bore));
    EXPECT_FLOAT_EQ(p.vPosition.x, expected[i].x);
    EXPECT_FLOAT_EQ(p.vPosition.y, expected[i].y);
    EXPECT_FLOAT_EQ(p.vPosition.z, expected[i].z);
  }
  // The first segment runs along +x.
  EXPECT_FLOAT_EQ(strip->GetPoint(1).vDirection.x, 1.0f);
  // A full strip refuses further points.
  visual->StripReserve(2);
  // Five points are wanted but the strip now holds two, so filling stops at two.
  EXPECT_EQ(visual->GetTrackStrip(nullptr)->GetCount(), 2u);
}

TEST(W3Attachment, DumpListsEachAttachmentUnderItsEntity) {
  CW3TestGame game;
  SW3TestObject fx(kW3atFrames);
  game.SetTime(700);
  CW3Entity* soldier = game.SpawnVisual(TT_SOLDIER);
  soldier->GetServerEntity()->strName = CXxxString("Hector");
  CW3EntityDummy* d = soldier->NewAttachment(&fx.instance, 200, kW3AttLoop);
  // The dump prints the stored position, worked out here as (700 - 200) / 1000 = 0.5.
  d->UpdateState();
  g_W3EntityControl.DumpVisuals();
  char expected[128];
  std::snprintf(expected, sizeof expected, "%-4d [Hector]|0|0\n    test object 200 0.500000 16\n",
                static_cast<int>(soldier->m_Id.uqId));
  EXPECT_EQ(g_W3EntityControl.GetDebugText(), expected);
}
