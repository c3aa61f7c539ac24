// The game's sound: the throttle's timer and the announcements it holds
// back, the network pause, entity event sounds, the leave-game jingle,
// cinematic mode and speech ducking.
#include <gtest/gtest.h>

#include "core/thinkers/MessageControl.h"
#include "net/NetStatusMessages.h"
#include "sound/engine/SampleStore.h"
#include "sound/events/SoundEventTimer.h"
#include "sound/events/SoundMessageControl.h"
#include "sound/events/tests/SoundEventsFixture.h"
#include "world/attributes/combat/Weapon.h"

namespace soundenginetest {
namespace {

// ---------------------------------------------------------------------------
// The timer.

TEST_F(SoundEventsTest, TimerMeasuresAcrossTheWrapOfTheTickCount) {
  // The last two cases pin the boundary of a plain interval: 1000 ms passed against an interval of
  // 1000 is elapsed, because Elapsed compares with "less than", while 999 ms passed still counts
  // as running.
  struct SCase {
    DWORD start;
    DWORD now;
    DWORD interval;
    bool elapsed;
  };
  // (0xFFFFFFFF - 0xFFFFFF00) + 0x100 = 511 ms.
  const SCase cases[] = {{0xFFFFFF00u, 0x100u, 511, true},
                         {0xFFFFFF00u, 0x100u, 512, false},
                         {1000, 2000, 1000, true},
                         {1000, 1999, 1000, false}};
  for (const SCase& c : cases) {
    CSoundEventTimer timer;
    g_dwTestTick = c.start;
    timer.Start(c.interval);
    g_dwTestTick = c.now;
    // This call has to come before IsIdle, because Elapsed is what sets the start tick back to 0;
    // a timer nobody asks keeps its start however much time goes by.
    EXPECT_EQ(timer.Elapsed(), c.elapsed) << c.start << " " << c.now << " " << c.interval;
    // An elapsed timer goes idle; a running one keeps its start.
    EXPECT_EQ(timer.IsIdle(), c.elapsed);
  }
}

// The timer uses 400 ms, stands frozen for 5000 and then has 600 left: 599 is too early and one
// more completes the 1000. Had Elapsed read the live clock while frozen, the 5000 would have ended
// it at once.
TEST_F(SoundEventsTest, FrozenTimerLeavesOutThePausedTime) {
  CSoundEventTimer timer;
  timer.Start(1000);
  Advance(400);
  timer.Freeze();
  Advance(5000);
  EXPECT_FALSE(timer.Elapsed());
  timer.Unfreeze();
  Advance(599);
  EXPECT_FALSE(timer.Elapsed());
  Advance(1);
  EXPECT_TRUE(timer.Elapsed());
  // Idle stays idle through a pause.
  timer.Freeze();
  Advance(100);
  timer.Unfreeze();
  EXPECT_TRUE(timer.IsIdle());
}

// ---------------------------------------------------------------------------
// Announcements.

TEST_F(SoundEventsTest, AnnouncementsNeverOverlap) {
  SoundDesc* gold = Loaded(se::eCT_UI, {"long.wav"});
  SoundDesc* wood = Loaded(se::eCT_UI, {"a.wav"});
  Handler().m_dwNoGold = gold->dwUniqueId;
  Handler().m_dwNoWood = wood->dwUniqueId;
  Handler().OnCannotAfford(0);
  EXPECT_EQ(Instances(gold), 1);
  // The steps 500 + 1299 + 1 put the end of the hold 1800 ms after the first announcement. The
  // refused calls in between must not restart the timer, or the last call would be refused as
  // well.
  Advance(500);
  Handler().OnCannotAfford(0);
  Handler().OnCannotAfford(1);  // any kind waits for the first to end
  EXPECT_EQ(Instances(gold), 1);
  EXPECT_EQ(Instances(wood), 0);
  Advance(1299);
  Handler().OnCannotAfford(0);
  EXPECT_EQ(Instances(gold), 1);
  Advance(1);
  Handler().OnCannotAfford(0);
  EXPECT_EQ(Instances(gold), 2);
}

// An id without a descriptor must not start the throttle. No time passes between the two calls, so
// wood could not play if the failed gold announcement had claimed the timer.
TEST_F(SoundEventsTest, UnknownAnnouncementLeavesTheThrottleFree) {
  SoundDesc* wood = Loaded(se::eCT_UI, {"long.wav"});
  Handler().m_dwNoGold = 424242;
  Handler().m_dwNoWood = wood->dwUniqueId;
  Handler().OnCannotAfford(0);
  Handler().OnCannotAfford(1);
  EXPECT_EQ(Instances(wood), 1);
}

TEST_F(SoundEventsTest, ResourceCodesChooseTheirAnnouncement) {
  SoundDesc* descs[6];
  for (SoundDesc*& desc : descs) desc = Loaded(se::eCT_UI, {"a.wav"});
  SoundEventHandler& h = Handler();
  h.m_dwNoGold = descs[0]->dwUniqueId;
  h.m_dwNoWood = descs[1]->dwUniqueId;
  h.m_dwNoGem = descs[2]->dwUniqueId;
  h.m_dwGoldLow = descs[3]->dwUniqueId;
  h.m_dwWoodLow = descs[4]->dwUniqueId;
  h.m_dwGemLow = descs[5]->dwUniqueId;
  // The first three descriptors are the "none left" sounds and the last three the "low" ones, both
  // in the order gold, wood, gem. For i = 2, code 3 must therefore play descs[2] and then
  // descs[5].
  const int codes[] = {0, 1, 3};
  for (int i = 0; i < 3; ++i) {
    h.OnCannotAfford(codes[i]);
    EXPECT_EQ(Instances(descs[i]), 1) << codes[i];
    // Lets the announcement just played run out; without this step its throttle would swallow the
    // next one.
    Advance(100);
    h.OnResourcesLow(codes[i]);
    EXPECT_EQ(Instances(descs[3 + i]), 1) << codes[i];
    Advance(100);
  }
  // Another code plays nothing and leaves the throttle alone.
  h.OnCannotAfford(2);
  h.OnResourcesLow(4);
  // Either answer is accepted: the last 100 ms have used up the timer, but it turns idle only when
  // Elapsed is asked, and the two ignored codes need not have asked.
  EXPECT_TRUE(h.m_AnnounceTimer.IsIdle() || h.m_AnnounceTimer.Elapsed());
  int total = 0;
  for (SoundDesc* desc : descs) total += Instances(desc);
  EXPECT_EQ(total, 6);
}

TEST_F(SoundEventsTest, NetworkPauseFreezesTheThrottle) {
  CMessageControl hub("NetStatusTest");
  // Must be set before StartGame, since nothing else in this test subscribes the sound to the hub
  // and Subscribe passes over a null one.
  g_pNetStatusMessages = &hub;
  ASSERT_EQ(Handler().StartGame(), kSoundEventsOk);
  SoundDesc* gold = Loaded(se::eCT_UI, {"long.wav"});
  Handler().m_dwNoGold = gold->dwUniqueId;
  Handler().OnCannotAfford(0);
  Advance(500);
  NetPostStatus(kNetStatusPause);
  NetPostStatus(7);  // not listened to
  SoundMessageControl::ProccessNetMessages();
  EXPECT_TRUE(Sound().m_bPaused);
  // Far longer than the 1800 ms hold, yet none of it counts. The pause began with 500 ms used, so
  // 1300 remain after the resume: 1299 is still too early and one more is enough.
  Advance(10000);
  Handler().OnCannotAfford(0);
  NetPostStatus(kNetStatusResume);
  SoundMessageControl::ProccessNetMessages();
  EXPECT_FALSE(Sound().m_bPaused);
  Advance(1299);
  Handler().OnCannotAfford(0);
  EXPECT_EQ(Instances(gold), 1);
  Advance(1);
  Handler().OnCannotAfford(0);
  EXPECT_EQ(Instances(gold), 2);
  // Unsubscribe reads g_pNetStatusMessages and skips a null one, so it has to run before the
  // pointer is cleared, and both steps before the local hub is destroyed.
  SoundMessageControl::Unsubscribe();
  g_pNetStatusMessages = nullptr;
}

TEST_F(SoundEventsTest, NoFoodIsSilentAtTheSupplyMaximum) {
  SoundDesc* food = Loaded(se::eCT_UI, {"a.wav"});
  Handler().m_dwNoFood = food->dwUniqueId;
  SEntity* producer = Unit(&NewType());
  // The player's race number is the index into both supply arrays. With race 1, 10 provided of a
  // maximum of 10 is silent, while 9 of 10 still leaves room to build supply and plays.
  g_aPlayerRecords[0].iRaceNumber = 1;
  g_aPlayerRecords[0].aiHeadroomMax[1] = 10;
  g_aPlayerRecords[0].aiHeadroomProvided[1] = 10;
  Handler().OnNoFood(producer);
  EXPECT_EQ(Instances(food), 0);
  g_aPlayerRecords[0].aiHeadroomProvided[1] = 9;
  Handler().OnNoFood(producer);
  EXPECT_EQ(Instances(food), 1);
  // A producer of no race plays whatever the supply.
  Advance(100);
  // Back to 10 of 10, the values that were silent for race 1, so that the sound heard next can
  // only come from the race being -1, which is no index into the arrays.
  g_aPlayerRecords[0].aiHeadroomProvided[1] = 10;
  g_aPlayerRecords[0].iRaceNumber = -1;
  Handler().OnNoFood(producer);
  EXPECT_EQ(Instances(food), 2);
}

TEST_F(SoundEventsTest, UnderAttackAndBuildOrdersPlayWithoutThrottle) {
  SoundDesc* attack = Loaded(se::eCT_UI, {"a.wav"});
  SoundDesc* cannot = Loaded(se::eCT_UI, {"a.wav"});
  SoundDesc* placed = Loaded(se::eCT_UI, {"a.wav"});
  // A placed building plays a fixed id, whatever the race, so here the descriptor takes the
  // handler's id; for the other two sounds the handler takes the descriptor's.
  placed->dwUniqueId = kSoundBuildOrderGiven;
  Handler().m_dwUnderAttack = attack->dwUniqueId;
  Handler().m_dwCannotBuild = cannot->dwUniqueId;
  // All five calls happen at the same tick, where a throttled announcement would play only once.
  // The two for the local player both sound and the one marked as not the local player's adds
  // nothing, which leaves 2.
  Handler().OnUnderAttack(false);
  Handler().OnUnderAttack(false);
  Handler().OnUnderAttack(true);  // an ally's
  Handler().OnBuildPlaced(false);
  Handler().OnBuildPlaced(true);
  EXPECT_EQ(Instances(attack), 2);
  EXPECT_EQ(Instances(cannot), 1);
  EXPECT_EQ(Instances(placed), 1);
}

TEST_F(SoundEventsTest, ChatSoundsPlayAtOnceAndAnUnknownOneFallsBackToTheDefault) {
  SoundDesc* chat[3];
  const DWORD ids[3] = {kSoundChatDefault, kSoundChatSecond, kSoundChatThird};
  for (int i = 0; i < 3; ++i) {
    chat[i] = Loaded(se::eCT_UI, {"a.wav"});
    chat[i]->dwUniqueId = ids[i];
  }
  for (DWORD id : ids) Handler().PlayChatSound(id);
  // No descriptor has this id, so the default sounds a second time: 2 instances for the first chat
  // sound and 1 for each of the others, all within one tick.
  Handler().PlayChatSound(12345);
  EXPECT_EQ(Instances(chat[0]), 2);
  EXPECT_EQ(Instances(chat[1]), 1);
  EXPECT_EQ(Instances(chat[2]), 1);
  // No throttle was started.
  EXPECT_TRUE(Handler().m_AnnounceTimer.IsIdle());
}

TEST_F(SoundEventsTest, DepletedResourcesOnlyTestTheThrottle) {
  SoundDesc* gold = Loaded(se::eCT_UI, {"long.wav"});
  Handler().m_dwNoGold = gold->dwUniqueId;
  // Starts the 1800 ms hold. At 1799 the depleted call finds the timer running and leaves it; at
  // 1800 its check turns the timer idle, but no sound follows, so gold stays at one instance.
  Handler().OnCannotAfford(0);
  Advance(1799);
  Handler().OnResourcesDepleted(0);
  EXPECT_FALSE(Handler().m_AnnounceTimer.IsIdle());
  Advance(1);
  Handler().OnResourcesDepleted(0);
  EXPECT_TRUE(Handler().m_AnnounceTimer.IsIdle());
  EXPECT_EQ(Instances(gold), 1);
}

// ---------------------------------------------------------------------------
// Entity events.

TEST_F(SoundEventsTest, CinematicModeSilencesGarrisonsButNotDeathsAndHits) {
  SoundDesc* garrison = Loaded(se::eCT_General, {"a.wav"});
  SoundDesc* ungarrison = Loaded(se::eCT_General, {"a.wav"});
  SoundDesc* die = Loaded(se::eCT_General, {"a.wav"});
  SoundDesc* hit = Loaded(se::eCT_Combat, {"a.wav"});
  SEntityType& type = NewType();
  type.GarrisonShell = std::make_unique<GarrisonShell>();
  type.GarrisonShell->wGarrisonSound = Index(garrison);
  type.GarrisonShell->wUngarrisonSound = Index(ungarrison);
  type.DieShell = std::make_unique<DieShell>();
  type.DieShell->wDieSound = Index(die);
  WeaponShell shell;
  shell.Client.wHitSound = Index(hit);
  SEntity* unit = Unit(&type);
  CWeapon weapon(unit, &shell, 0);
  // The same garrison calls are made with the mode on and again with it off. Going from 0 to 1
  // shows that the mode held them back, and not a shell or sound that was never set up.
  Handler().SetCinematicMode(true);
  Handler().OnGarrison(unit);
  Handler().OnUngarrison(unit);
  Handler().OnHit(unit, &weapon, nullptr);
  // (A death drops the unit's waiting sounds: another unit dies.)
  SEntity* victim = Unit(&type);
  Handler().OnEntityDied(victim);
  EXPECT_EQ(Instances(garrison), 0);
  EXPECT_EQ(Instances(ungarrison), 0);
  EXPECT_EQ(Instances(hit, unit), 1);
  EXPECT_EQ(Instances(die, victim), 1);
  Handler().SetCinematicMode(false);
  Handler().OnGarrison(unit);
  Handler().OnUngarrison(unit);
  EXPECT_EQ(Instances(garrison, unit), 1);
  EXPECT_EQ(Instances(ungarrison, unit), 1);
}

TEST_F(SoundEventsTest, HarvestHitsPlayTheResourcesSoundByTheDrawRace) {
  SoundDesc* empire = Loaded(se::eCT_General, {"a.wav"});
  SoundDesc* beast = Loaded(se::eCT_General, {"a.wav"});
  SoundDesc* fallen = Loaded(se::eCT_General, {"a.wav"});
  SoundDesc* hit = Loaded(se::eCT_Combat, {"a.wav"});
  SEntityType& resource = NewType();
  resource.OnHarvestShell = std::make_unique<OnHarvestShell>();
  resource.OnHarvestShell->wHarvestSound_Empire = Index(empire);
  resource.OnHarvestShell->wHarvestSound_Beast = Index(beast);
  resource.OnHarvestShell->wHarvestSound_Fallen = Index(fallen);
  SEntity* site = Unit(&resource, 12);
  WeaponShell shell;
  shell.Client.wHitSound = Index(hit);
  struct SCase {
    DWORD race;
    SoundDesc* expected;
  };
  // The fourth race id is one past the last of the three known ones and matches no harvest sound.
  // Nothing at all plays then: the weapon's hit does not step in as a substitute.
  const SCase cases[] = {{kSoundRaceEmpire, empire}, {kSoundRaceBeast, beast}, {kSoundRaceFallen, fallen},
                         {213420756, nullptr}};
  for (const SCase& c : cases) {
    SEntityType& harvester = NewType();
    harvester.HarvestShell = std::make_unique<HarvestShell>();
    // The race comes from the harvester's type, while the three sounds to choose from belong to
    // the resource's type.
    harvester.dwDrawRaceUniqueId = c.race;
    // A new worker for each case keeps the counts apart, since harvest sounds are counted by
    // worker and those of earlier cases may still be queued.
    SEntity* worker = Unit(&harvester);
    CWeapon weapon(worker, &shell, 0);
    Handler().OnHit(worker, &weapon, site);
    for (SoundDesc* desc : {empire, beast, fallen}) {
      EXPECT_EQ(Instances(desc, worker), desc == c.expected ? 1 : 0) << c.race;
    }
    // A harvest hit never plays the weapon's hit.
    EXPECT_EQ(Instances(hit), 0) << c.race;
  }
  // Without a target the weapon's hit plays.
  SEntityType& harvester = NewType();
  harvester.HarvestShell = std::make_unique<HarvestShell>();
  SEntity* worker = Unit(&harvester);
  CWeapon weapon(worker, &shell, 0);
  // This type still has its harvest shell, so it is the missing site that makes the handler turn
  // to the weapon's own hit sound.
  Handler().OnHit(worker, &weapon, nullptr);
  EXPECT_EQ(Instances(hit, worker), 1);
}

TEST_F(SoundEventsTest, DeathFadesTheUnitsSoundsThenPlaysItsDieSound) {
  SoundDesc* hum = Loaded(se::eCT_Ambient, {"loop.wav"}, true);
  hum->dwFadeOut = 700;
  SoundDesc* die = Loaded(se::eCT_General, {"a.wav"});
  SEntityType& type = NewType();
  type.wAmbientSound1 = Index(hum);
  type.DieShell = std::make_unique<DieShell>();
  type.DieShell->wDieSound = Index(die);
  SEntity* dying = Unit(&type);
  SEntity* other = Unit(&type);
  Handler().OnEntityCreated(dying);
  Handler().OnEntityCreated(other);
  // Brings the two waiting hums onto channels. The fade is checked on playing instances only, so
  // without this step the loop below would have nothing to look at.
  Think();
  ASSERT_EQ(Instances(hum), 2);
  Handler().OnEntityDied(dying);
  // Both units hum with the same descriptor, so only the source entity tells the two instances
  // apart. The dying unit's must fade over the descriptor's 700 ms, and the survivor's must be
  // left alone.
  for (se::CSoundInstance* i = Sound().GetChannelPool()->GetPlaying(); i != nullptr; i = i->m_pNext) {
    if (i->m_pDesc != hum) continue;
    ASSERT_NE(i->m_pChannel, nullptr);
    const bool mine = i->m_Source.Entity.SameEntity(dying->Id);
    EXPECT_EQ(i->m_pChannel->bFadeOut, mine);
    if (mine) { EXPECT_EQ(i->m_pChannel->dwFadeTime, 700u); }
    // The fading loop is not parked when its voice goes.
    if (mine) { EXPECT_TRUE(i->m_bNoPark); }
  }
  // Found among the waiting instances because no Think has run since the death. A death also drops
  // the unit's waiting sounds, so the handler has to queue this one after that step, or it would
  // be dropped too.
  se::CSoundInstance* dieSound = Waiting(die);
  ASSERT_NE(dieSound, nullptr);
  EXPECT_TRUE(dieSound->m_Source.Entity.SameEntity(dying->Id));
}

TEST_F(SoundEventsTest, SelfDestructLaunchAndBirthPlayTheirShellsSounds) {
  SoundDesc* destruct = Loaded(se::eCT_Combat, {"a.wav"});
  SoundDesc* launch = Loaded(se::eCT_Combat, {"a.wav"});
  SoundDesc* birth = Loaded(se::eCT_General, {"a.wav"});
  SEntityType& type = NewType();
  type.SelfDestructShell = std::make_unique<SelfDestructShell>();
  type.SelfDestructShell->wDestructSound = Index(destruct);
  type.OnProduceShell = std::make_unique<OnProduceShell>();
  type.OnProduceShell->OnFinish.wBirthSound = Index(birth);
  WeaponShell shell;
  shell.Client.wLaunchSound = Index(launch);
  SEntity* unit = Unit(&type);
  CWeapon weapon(unit, &shell, 0);
  Handler().OnSelfDestruct(unit);
  Handler().OnWeaponLaunch(unit, &weapon);
  // A null weapon is what GetActiveWeapon returns for an entity without an attack. It must be
  // accepted and stay silent, so the launch count below remains 1.
  Handler().OnWeaponLaunch(unit, nullptr);
  Handler().OnUnitProduced(unit);
  EXPECT_EQ(Instances(destruct, unit), 1);
  EXPECT_EQ(Instances(launch, unit), 1);
  EXPECT_EQ(Instances(birth, unit), 1);
  // A type without the shells plays nothing.
  SEntity* bare = Unit(&NewType());
  Handler().OnSelfDestruct(bare);
  Handler().OnUnitProduced(bare);
  Handler().OnEntityDied(bare);
  // Counts over all entities: the three sounds of the first unit are still pending, so the unit
  // without shells has added none.
  EXPECT_EQ(Pending(), 3);
}

// ---------------------------------------------------------------------------
// Leaving and ending a game.

TEST_F(SoundEventsTest, LeavingPlaysTheRacesJingleOfTheOutcome) {
  struct SCase {
    LONG race;
    DWORD flags;
    DWORD gameFlags;
    DWORD jingle;
    bool plays;
  };
  // The expected id is the race's base id, plus 1 for a victorious player: race 1 gives 75883906 +
  // 1 = 75883907 and race 2 gives 75883908 + 1 = 75883909. In the last case the decided flag
  // silences a jingle that would otherwise match.
  const SCase cases[] = {{1, kPlayerFlagVictorious, 0, 75883906 + 1, true},
                         {1, 0, 0, 75883906, true},
                         {0, 0, 0, 75883904, true},
                         {2, kPlayerFlagVictorious, 0, 75883909, true},
                         {1, 0, kSoundGameFlagDecided, 75883906, false}};
  // Static because PFN_GameFlags is a plain function pointer: only a lambda without captures
  // converts to one, and such a lambda cannot reach an ordinary local.
  static DWORD s_dwGameFlags = 0;
  Handler().SetGameFlagsSource([] { return s_dwGameFlags; });
  for (const SCase& c : cases) {
    SoundDesc* jingle = NewDesc(se::eCT_Music, {"b.wav", ""});
    jingle->dwUniqueId = c.jingle;
    g_aPlayerRecords[0].iRaceNumber = c.race;
    g_aPlayerRecords[0].dwFlags = c.flags;
    s_dwGameFlags = c.gameFlags;
    ASSERT_EQ(Handler().StartGame(), kSoundEventsOk);
    Handler().LeaveGame();
    EXPECT_EQ(Instances(jingle), c.plays ? 1 : 0) << c.jingle;
    // The variant with a file is loaded for this game only; the nameless
    // one stays empty.
    ASSERT_NE(jingle->sounds[0].pSample, nullptr) << c.jingle;
    // Reached in the silent case too, so the jingle is loaded even when the decided flag keeps it
    // from playing.
    EXPECT_EQ(jingle->sounds[0].pSample->m_iScope, 1);
    EXPECT_EQ(jingle->sounds[1].pSample, nullptr);
    Handler().EndGame();
    // The end of the game releases the sample loaded for it. The instance must go as well, since a
    // jingle still queued would be left without its sample.
    EXPECT_EQ(jingle->sounds[0].pSample, nullptr) << c.jingle;
    EXPECT_EQ(Instances(jingle), 0);
    jingle->dwUniqueId = 1;  // out of the way of the next case
  }
  // A race without a jingle plays and loads nothing.
  g_aPlayerRecords[0].iRaceNumber = 3;
  // Race 3 lies past the three entries of kSoundLeaveJingle, so the race has to be checked before
  // it is used as an index.
  Handler().LeaveGame();
  EXPECT_EQ(Pending(), 0);
}

TEST_F(SoundEventsTest, StartingAGameRestartsTheDescriptorsAndPlaysTheMusic) {
  SoundDesc* music = Loaded(se::eCT_Music, {"loop.wav"}, true);
  // Stands for what an earlier game may leave behind: a lowered volume, a play position and an old
  // start tick. StartGame must reset all three even when the no-music flag keeps the music from
  // starting.
  music->fVolumeFactor = 0.25f;
  music->dwLastPosition = 900;
  music->dwLastStart = 5;
  Handler().m_dwMusic = music->dwUniqueId;
  static DWORD s_dwGameFlags = 0;
  Handler().SetGameFlagsSource([] { return s_dwGameFlags; });
  s_dwGameFlags = kSoundGameFlagNoMusic;
  ASSERT_EQ(Handler().StartGame(), kSoundEventsOk);
  EXPECT_EQ(Instances(music), 0);
  EXPECT_EQ(music->fVolumeFactor, 1.0f);
  EXPECT_EQ(music->dwLastPosition, 0u);
  EXPECT_EQ(music->dwLastStart, g_dwTestTick);
  s_dwGameFlags = 0;
  // A second start with no EndGame in between. The timer list has to be rebuilt and not extended,
  // so it still holds three entries below and not six.
  ASSERT_EQ(Handler().StartGame(), kSoundEventsOk);
  EXPECT_EQ(Instances(music), 1);
  // The three timers a network pause freezes, in their order.
  ASSERT_EQ(Handler().m_Timers.size(), 3u);
  EXPECT_EQ(Handler().m_Timers[0], &Handler().m_AnnounceTimer);
  EXPECT_EQ(Handler().m_Timers[1], &Handler().m_ResponseTimer);
  EXPECT_EQ(Handler().m_Timers[2], &Handler().m_TriggerSoundTimer);
}

// ---------------------------------------------------------------------------
// Modes.

TEST_F(SoundEventsTest, CinematicModeFadesOutAndBringsTheMusicBackLater) {
  SoundDesc* music = Loaded(se::eCT_Music, {"loop.wav"}, true);
  SoundDesc* shot = Loaded(se::eCT_General, {"loop.wav"}, true);
  Handler().m_dwMusic = music->dwUniqueId;
  Sound().PlaySound(shot->dwUniqueId, nullptr, 0, 0, nullptr, 0);
  // The looping shot must be on a channel before the mode changes, because the fade is checked on
  // the channel and a waiting instance might have none.
  Think();
  se::CSoundInstance* playing = PlayingOf(shot);
  ASSERT_NE(playing, nullptr);
  Handler().SetCinematicMode(true);
  // Asks the engine and not the handler: SetCinematicMode has to pass the mode on as well as keep
  // it in m_bCinematic.
  EXPECT_TRUE(se::IsCinematicMode());
  EXPECT_TRUE(playing->m_pChannel->bFadeOut);
  EXPECT_EQ(playing->m_pChannel->dwFadeTime, 1000u);
  se::CChannelPool* pool = Sound().GetChannelPool();
  EXPECT_EQ(pool->GetGroupVolume(se::eCT_Combat), 0.5f);
  EXPECT_EQ(pool->GetGroupVolume(se::eCT_General), 0.5f);
  EXPECT_EQ(pool->GetGroupVolume(se::eCT_Dialogue), 1.0f);
  Advance(5000);
  Handler().SetCinematicMode(false);
  EXPECT_FALSE(se::IsCinematicMode());
  // The music was never started in this test, so this instance comes from leaving the mode. It
  // waits 2700 ms and then fades in over 2500, which brings it to full volume 5200 ms after the
  // mode ended.
  se::CSoundInstance* back = Waiting(music);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->dwStartTick, g_dwTestTick + 2700);
  EXPECT_EQ(back->dwFadeIn, 2500u);
  EXPECT_EQ(pool->GetGroupVolume(se::eCT_Combat), 1.0f);
  EXPECT_EQ(pool->GetGroupVolume(se::eCT_General), 1.0f);
  // Unchanged: nothing happens.
  Handler().SetCinematicMode(false);
  EXPECT_EQ(Instances(music), 1);
}

TEST_F(SoundEventsTest, DuckingLowersEverythingButResponsesAndDialogueUntilItsDeadline) {
  Sound().SetMasterMusicVolume(0.5f);
  Sound().SetMasterSoundVolume(0.8f);
  SoundDesc* music = Loaded(se::eCT_Music, {"loop.wav"}, true);
  Sound().PlaySound(music->dwUniqueId, nullptr, 0, 0, nullptr, 0);
  Think();
  se::CSoundInstance* playing = PlayingOf(music);
  ASSERT_NE(playing, nullptr);
  se::CChannelPool* pool = Sound().GetChannelPool();
  const float before[] = {pool->GetEffectiveVolume(se::eCT_Music), pool->GetEffectiveVolume(se::eCT_Combat),
                          pool->GetEffectiveVolume(se::eCT_Selection), pool->GetEffectiveVolume(se::eCT_Dialogue)};
  // Read from the voice itself, because lowered volumes must also reach a sound that is already
  // playing, and must do so without another Think.
  const float voiceBefore = playing->m_pChannel->pVoice->GetVolume();
  // A trigger's speech of 4 s with automatic restore.
  Handler().SetSpeechDucking(true, 4000, false);
  // Switching off with a delay does not end the ducking here; it stays on until 4000 ms have
  // passed.
  Handler().SetSpeechDucking(false, 4000, false);
  EXPECT_TRUE(Handler().IsDucking());
  // Two factors stack, 0.6 and 0.75, which leaves 0.45 of the former volume: an effective 0.4
  // would drop to 0.18. Selection responses and dialogue keep their full level.
  EXPECT_FLOAT_EQ(pool->GetEffectiveVolume(se::eCT_Music), before[0] * 0.6f * 0.75f);
  EXPECT_FLOAT_EQ(pool->GetEffectiveVolume(se::eCT_Combat), before[1] * 0.6f * 0.75f);
  EXPECT_FLOAT_EQ(pool->GetEffectiveVolume(se::eCT_Selection), before[2]);
  EXPECT_FLOAT_EQ(pool->GetEffectiveVolume(se::eCT_Dialogue), before[3]);
  // The playing music drops at once.
  EXPECT_LT(playing->m_pChannel->pVoice->GetVolume(), voiceBefore);
  Advance(3999);
  // The restore happens inside the engine's Think, not by the passing of time alone, so Think is
  // run on both sides of the deadline, at 3999 and at 4000 ms.
  Sound().Think(nullptr);
  EXPECT_TRUE(Handler().IsDucking());
  Advance(1);
  Sound().Think(nullptr);
  EXPECT_FALSE(Handler().IsDucking());
  EXPECT_FLOAT_EQ(pool->GetEffectiveVolume(se::eCT_Music), before[0]);
  EXPECT_FLOAT_EQ(pool->GetEffectiveVolume(se::eCT_Combat), before[1]);
  // The master volumes must return to the values set at the top, not to 1, so the handler has to
  // restore what it saved when the ducking began.
  EXPECT_FLOAT_EQ(Sound().GetMasterMusicVolume(), 0.5f);
  EXPECT_FLOAT_EQ(Sound().GetMasterSoundVolume(), 0.8f);
}

TEST_F(SoundEventsTest, DuckingNeverStartsInCinematicModeOrImmediately) {
  // Switching on with immediate set starts nothing. Cinematic mode, tried next, refuses even the
  // delayed form that works further down.
  Handler().SetSpeechDucking(true, 0, true);
  EXPECT_FALSE(Handler().IsDucking());
  Handler().SetCinematicMode(true);
  Handler().SetSpeechDucking(true, 1000, false);
  EXPECT_FALSE(Handler().IsDucking());
  Handler().SetCinematicMode(false);
  // Ducking silences announcements and garrisons.
  SoundDesc* gold = Loaded(se::eCT_UI, {"a.wav"});
  Handler().m_dwNoGold = gold->dwUniqueId;
  Handler().SetSpeechDucking(true, 1000, false);
  Handler().OnCannotAfford(0);
  EXPECT_EQ(Instances(gold), 0);
  // A new game ends the ducking at once.
  ASSERT_EQ(Handler().StartGame(), kSoundEventsOk);
  EXPECT_FALSE(Handler().IsDucking());
  // The engine keeps the deadline, so ending the ducking in the handler is not enough: one left
  // over could come due during the new game.
  EXPECT_EQ(Sound().m_dwDuckingEnd, 0u);
}

TEST_F(SoundEventsTest, ANewGameEndsCinematicModeAndTheDuckingThatBeganBeforeIt) {
  Sound().SetMasterMusicVolume(0.5f);
  Sound().SetMasterSoundVolume(0.8f);
  // The order matters: ducking is refused while cinematic mode is on, so it has to begin first for
  // both to be active at once.
  Handler().SetSpeechDucking(true, 4000, false);
  Handler().SetCinematicMode(true);
  ASSERT_TRUE(Handler().IsDucking());
  ASSERT_EQ(Handler().StartGame(), kSoundEventsOk);
  EXPECT_FALSE(Handler().IsCinematicMode());
  EXPECT_FALSE(Handler().IsDucking());
  EXPECT_FLOAT_EQ(Sound().GetMasterMusicVolume(), 0.5f);
  EXPECT_FLOAT_EQ(Sound().GetMasterSoundVolume(), 0.8f);
  se::CChannelPool* pool = Sound().GetChannelPool();
  // Both modes lower group volumes, and Combat and General are lowered by each of them. A factor
  // left by either mode, or one restored from a value the other had already lowered, would show
  // here as something other than 1.
  for (DWORD type : {se::eCT_Music, se::eCT_UI, se::eCT_Combat, se::eCT_General, se::eCT_Ambient})
    EXPECT_EQ(pool->GetGroupVolume(type), 1.0f) << type;
}

TEST_F(SoundEventsTest, TriggerSoundStopsWithFadeWhileItsTimerRuns) {
  SoundDesc* speech = Loaded(se::eCT_Dialogue, {"loop.wav"}, true);
  Sound().PlaySound(speech->dwUniqueId, nullptr, 0, 0, nullptr, 0);
  Think();
  Handler().StartTriggerSound(speech->dwUniqueId, 3000);
  // One millisecond short of the 3000 given to the trigger timer, so the timer is still running
  // when the stop comes, and the sound fades over 500 ms instead of being cut off.
  Advance(2999);
  Handler().StopTriggerSound();
  se::CSoundInstance* playing = PlayingOf(speech);
  ASSERT_NE(playing, nullptr);
  EXPECT_TRUE(playing->m_pChannel->bFadeOut);
  EXPECT_EQ(playing->m_pChannel->dwFadeTime, 500u);
}

}  // namespace
}  // namespace soundenginetest
