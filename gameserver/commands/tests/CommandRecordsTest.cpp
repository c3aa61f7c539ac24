// The saved records, checksums and dump texts of the build, production,
// combat, harvest, garrison and rally commands, against records made by
// hand from the byte layout.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "core/errors/ResultCodes.h"
#include "gameserver/commands/CmdBuild.h"
#include "gameserver/commands/CmdCombat.h"
#include "gameserver/commands/CmdHarvest.h"
#include "gameserver/commands/tests/CommandFamilyFakes.h"

namespace {

// A saved command list made byte by byte.
class CRecordBytes {
 public:
  // Keeps only the low eight bits, which the wider writers below rely on.
  void U8(unsigned v) { b.push_back(static_cast<BYTE>(v)); }
  // The low byte goes first, so 0x1234 becomes 34 12; U32 builds on this, and 1005 becomes ED 03
  // 00 00.
  void U16(unsigned v) { U8(v & 0xFF), U8(v >> 8); }
  void U32(DWORD v) { U16(v & 0xFFFF), U16(v >> 16); }
  void F32(float f) {
    DWORD v;
    // Copies the bit pattern without converting the number: -6.5 is 0xC0D00000 and is written as
    // 00 00 D0 C0.
    std::memcpy(&v, &f, 4);
    U32(v);
  }
  // Always eight bytes: the kind, a zero byte, two bytes of wId and four of uqId.
  void Id(const EntityId& id) { U8(static_cast<BYTE>(id.kind)), U8(0), U16(id.wId), U32(id.uqId); }
  void Zeros(int n) {
    for (int i = 0; i < n; ++i) U8(0);
  }
  // The type byte, the thinker part (awake, active) and the base record of
  // player 1 with one entity and no target.
  void Base(BYTE type, const EntityId& entity, DWORD flags, BYTE param, DWORD serial, BYTE player = 1) {
    // The fields must follow the order in which the commands are saved, since the tests compare
    // whole byte lists. With its one entity the base record comes to 71 bytes.
    U8(type);
    U8(0), U8(1);
    U8(player);
    U32(flags);
    U8(param);
    U32(0);   // PlayerUid
    // 10 is the frame that CCommandTestWorld sets, and the commands made in these tests carry it
    // as their rise frame.
    U32(10);  // RiseFrame
    U32(serial);
    U8(0);  // acted
    // The number of entities, which has to match the single id written after it.
    U32(1);
    Id(entity);
    U8(0), Zeros(28), Zeros(8);  // no target
  }
  std::vector<BYTE> b;
};

// One command class and what it is expected to add to the record, checksum and dump of CmdBase.
struct SRecordCase {
  const char* name;
  // Makes the command for the entity on the control.
  std::function<CmdBase*(CommandControl*, const CEntityRefArray*)> make;
  BYTE type;
  DWORD flags;
  BYTE param;
  // The bytes behind the base record.
  std::function<void(CRecordBytes&, const EntityId& site)> extra;
  // The class's own share of the checksum, without the part that CmdBase sums.
  ULONGLONG crcAdds;
  const char* dumpAdds;
};

class CommandRecords : public ::testing::Test {
 protected:
  CFamilyTestWorld x;
  CCommandTestWorld& t = x.t;
};

// Takes each class through the same steps: save and compare with hand-made bytes, check checksum
// and dump, load those bytes back, then load cut-off lists. A new command class needs only a new
// row in the table.
TEST_F(CommandRecords, EachClassSavesLoadsSumsAndDumpsItsFields) {
  SEntity* unit = t.Spawn(TT_WORKER, 10, 10);
  SEntity* site = t.Spawn(TT_BUILDING, 20, 20);
  x.f.garrisonClass[unit] = 1;
  const CEntityRefArray ids = CCommandTestWorld::Ids({unit});
  // The flags column holds what the finished command carries, not what was passed in: activate
  // weapon, auto-cast and auto-repair are made with flags 0 and still expect kCmdFlagPrev, which
  // their constructors add.
  const SRecordCase cases[] = {
      {"build",
       [&](CommandControl* c, const CEntityRefArray* e) {
         CmdBuild* build = new CmdBuild(c, e, 1, 0, nullptr, 2, kCmdFlagBuildChain, TT_TOWER, -5);
         // The constructor does not take these three, so they are set here to give their places in
         // the record values other than zero.
         build->m_dwBuildFlags = 0x30;
         build->m_eidPlacedSite = site->Id;
         build->m_ucPlaceFlags = kBuildPlacedNewSite;
         return build;
       },
       eCmdBuild, kCmdFlagBuildChain, 2,
       [](CRecordBytes& r, const EntityId& s) {
         // Type, build flags, random object, placed site and place flags follow in that order. The
         // checksum takes in only the first three, 9 + 48 - 5 = 52.
         r.U16(TT_TOWER), r.U32(0x30);
         // The negative number is saved in two's complement, as FB FF FF FF.
         r.U32(static_cast<DWORD>(-5)), r.Id(s), r.U8(0x11);
       },
       ULONGLONG(TT_TOWER) + 0x30 - 5, " m_wEntityType: 9 m_dwBuildFlags:48 m_iRandomObj-5"},
      {"wall",
       [&](CommandControl* c, const CEntityRefArray* e) {
         // Only the type counts in the checksum here; length, direction and height difference can
         // differ without changing it.
         return new CmdBuildWall(c, e, 1, 0, nullptr, 0, 0, TT_BUILDING, -6.5f, 90.0f, 0.25f);
       },
       eCmdBuildWall2, 0, 0,
       [](CRecordBytes& r, const EntityId&) {
         r.U16(TT_BUILDING), r.U32(0);
         // The record has the length before the direction, while the dump prints the direction
         // first. These floats sit between the build flags and the random object of the plain
         // build record.
         r.F32(-6.5f), r.F32(90.0f), r.F32(0.25f);
         r.U32(0), r.Zeros(8), r.U8(0);
       },
       ULONGLONG(TT_BUILDING),
       " m_wEntityType: 8 m_dwBuildFlags:0 m_iRandomObj0 m_dir: 90.000000 (0x42b40000) m_length:-6.500000 "
       "(0xc0d00000) m_ydiff:0.250000 (0x3e800000)"},
      {"produce",
       [](CommandControl* c, const CEntityRefArray* e) { return new CmdProduce(c, e, 1, 0, nullptr, 0, 0, 1005); },
       eCmdProduce, 0, 0, [](CRecordBytes& r, const EntityId&) { r.U32(1005); }, 1005, " m_dwTypeUniqueId: 1005"},
      {"cancel production",
       [](CommandControl* c, const CEntityRefArray* e) { return new CmdCancelProduction(c, e, 1, 0, 0, 0, 255); },
       eCmdCancelProduction, 0, 0, [](CRecordBytes& r, const EntityId&) { r.U8(255); }, 255, " m_cIndex: 255"},
      {"wait for a site",
       [](CommandControl* c, const CEntityRefArray* e) {
         return new CmdWaitForBuildingSite(c, e, 1, 0, nullptr, 0, kCmdFlagNext);
       },
       eCmdWaitForBuildingSite, kCmdFlagNext, 0, [](CRecordBytes&, const EntityId&) {}, 0, ""},
      {"attack",
       [](CommandControl* c, const CEntityRefArray* e) { return new CmdAttack(c, e, 1, 0, nullptr, 1, 0, 0x12345); },
       eCmdAttack, 0, 1, [](CRecordBytes& r, const EntityId&) { r.U32(0x12345), r.U32(0); }, 0x12345,
       " m_dwWeaponId: 74565"},
      {"activate weapon",
       [](CommandControl* c, const CEntityRefArray* e) { return new CmdActivateWeapon(c, e, 1, 0, nullptr, 0, 0, 77); },
       eCmdActivateWeapon, kCmdFlagPrev, 0, [](CRecordBytes& r, const EntityId&) { r.U32(77); }, 77, " weaponid: 77"},
      {"auto-cast",
       [](CommandControl* c, const CEntityRefArray* e) { return new CmdAutoCast(c, e, 1, 0, 1, 0, 0xABCD, 1); },
       eCmdSetAutoCast, kCmdFlagPrev, 1, [](CRecordBytes& r, const EntityId&) { r.U32(0xABCD), r.U8(1); }, 0xABCD + 1,
       " m_dwWeaponId: 43981 m_bOn:1"},
      {"auto-repair",
       [](CommandControl* c, const CEntityRefArray* e) { return new CmdAutoRepair(c, e, 1, 0, 0, 0, 1); },
       eCmdSetAutoRepair, kCmdFlagPrev, 0, [](CRecordBytes& r, const EntityId&) { r.U8(1); }, 1, " m_bOn: 1"},
      {"aggression",
       [](CommandControl* c, const CEntityRefArray* e) { return new CmdSetAggresion(c, e, 1, 0, nullptr, 3, 0); },
       eCdmSetAggression, 0, 3, [](CRecordBytes&, const EntityId&) {}, 0, ""},
      {"targeting mode",
       [](CommandControl* c, const CEntityRefArray* e) {
         // The arguments are mode 4, parameter 9 and weapon 2. The record puts the weapon before
         // the parameter, so the bytes are 4, 2, 9, though the dump keeps the order of the
         // arguments.
         return new CmdSetWeaponTargetingMode(c, e, 1, 0, 0, 0, 4, 9, 2);
       },
       eCmdSetWeaponTargetingMode, 0, 0, [](CRecordBytes& r, const EntityId&) { r.U8(4), r.U8(2), r.U8(9); }, 4 + 9 + 2,
       " m_cMode: 4 m_cModeParam:9 m_cWeaponId:2"},
      {"self kill",
       [](CommandControl* c, const CEntityRefArray* e) { return new CmdSelfKill(c, e, 1, 0, nullptr, 2, 0); },
       eCmdSelfKill, 0, 2, [](CRecordBytes&, const EntityId&) {}, 0, ""},
      {"harvest", [](CommandControl* c, const CEntityRefArray* e) { return new CmdHarvest(c, e, 1, 0, nullptr, 1, 0); },
       eCmdHarvest, 0, 1, [](CRecordBytes&, const EntityId&) {}, 0, ""},
      {"garrison",
       [](CommandControl* c, const CEntityRefArray* e) {
         CmdGarrison* garrison = new CmdGarrison(c, e, 1, 0, nullptr, 0, kCmdFlagGarrison);
         // Both values are set after construction, as for a group that is already entering.
         // Neither adds anything to the checksum or the dump.
         garrison->m_bEntered = 1;
         garrison->m_dwEntryPrepared = 1;
         return garrison;
       },
       eCmdGarrison, kCmdFlagGarrison, 0,
       [](CRecordBytes& r, const EntityId&) { r.U8(1), r.U8(1), r.U8(1), r.U32(0); }, 0, ""},
      {"ungarrison",
       [](CommandControl* c, const CEntityRefArray* e) { return new CmdUnGarrison(c, e, 1, 0, nullptr, 0, 0); },
       eCmdUnGarrison, 0, 0, [](CRecordBytes&, const EntityId&) {}, 0, ""},
      {"rally", [](CommandControl* c, const CEntityRefArray* e) { return new CmdSetRally(c, e, 1, 0, nullptr, 0, 0); },
       eCmdSetRally, 0, 0, [](CRecordBytes&, const EntityId&) {}, 0, ""},
  };
  for (const SRecordCase& k : cases) {
    SCOPED_TRACE(k.name);
    // SaveCommands writes every command on the control, so this has to be the only one alive or
    // the bytes below would not match.
    CmdBase* command = k.make(t.Control(), &ids);
    CRecordBytes r;
    // The serial is read from the command because each new command gets its own; the other base
    // values are known beforehand.
    r.Base(k.type, unit->Id, k.flags, k.param, command->m_dwSerial);
    k.extra(r, site->Id);
    r.U8(kCommandListEnd);
    EXPECT_EQ(t.SaveCommands(), r.b);
    // The qualified call gets the base sum alone, so the difference is what the class itself adds,
    // such as 1005 for the produce case.
    EXPECT_EQ(command->GetCrc() - command->CmdBase::GetCrc(), k.crcAdds);
    std::string base;
    std::string full;
    command->CmdBase::Dump(base);
    command->Dump(full);
    // Stops the test if the full text does not begin with the base text, because substr below
    // would throw on a text shorter than the base.
    ASSERT_EQ(full.compare(0, base.size(), base), 0);
    EXPECT_EQ(full.substr(base.size()), k.dumpAdds);
    // Must go before the load, otherwise two commands would be alive and the count below would
    // fail.
    delete command;
    // The hand-made record loads into the same command.
    ASSERT_EQ(t.LoadCommands(r.b), 0u);
    ASSERT_EQ(t.Living(), 1u);
    // The cast holds because the count above has shown that the loaded command is the only
    // thinker.
    CmdBase* loaded = static_cast<CmdBase*>(t.Control()->GetFirstThinker());
    EXPECT_EQ(loaded->GetType(), k.type);
    // Saving again shows that the load lost no saved field and kept the serial.
    EXPECT_EQ(t.SaveCommands(), r.b);
    delete loaded;
    // Every shorter list fails with the read error and leaves nothing.
    for (size_t n = 0; n + 1 < r.b.size(); ++n) {
      EXPECT_EQ(t.LoadCommands(std::vector<BYTE>(r.b.begin(), r.b.begin() + static_cast<long>(n))), XXX_E_STREAMREAD)
          << n;
      // Stops at the first leftover, since a command that survived one failed load would spoil the
      // checks for the next length.
      ASSERT_EQ(t.Living(), 0u);
    }
  }
}

// The base record's player is one of the game's 15 slots and its serial,
// which the queues name their commands by, is not 0 (0 ends a queue's list)
// and names one command only; a list breaking either is refused and leaves
// no command made.
TEST_F(CommandRecords, APlayerOrSerialOutOfItsRangeIsRefused) {
  SEntity* unit = t.Spawn(TT_WORKER, 10, 10);
  // Each row changes one thing from a valid pair of records with serials 5 and 6. Players 14 and
  // 15 sit on either side of the limit.
  const struct {
    const char* what;
    BYTE player;
    DWORD serial;
    DWORD secondSerial;
    DWORD code;
  } cases[] = {
      {"player 0", 0, 5, 6, 0u},
      {"player 14, the last slot", 14, 5, 6, 0u},
      {"player 15", 15, 5, 6, XXX_E_BADFORMAT},
      {"player 255", 255, 5, 6, XXX_E_BADFORMAT},
      {"serial 0", 1, 0, 6, XXX_E_BADFORMAT},
      {"one serial twice", 1, 5, 5, XXX_E_BADFORMAT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CRecordBytes r;
    r.Base(eCmdSelfKill, unit->Id, 0, 2, c.serial, c.player);
    // The second record keeps the default player 1, so a refusal over the player can come only
    // from the first. In the case of equal serials the first record is valid by itself, and the
    // fault shows only when this one is read.
    r.Base(eCmdSelfKill, unit->Id, 0, 2, c.secondSerial);
    r.U8(kCommandListEnd);
    EXPECT_EQ(t.LoadCommands(r.b), c.code);
    // Two or none: a refused list must not leave its valid record behind.
    EXPECT_EQ(t.Living(), c.code == 0 ? 2u : 0u);
    while (CThinker* first = t.Control()->GetFirstThinker()) delete first;
  }
}

// Compares a mixed group of commands before and after a save and load, through their checksums and
// then field by field.
TEST_F(CommandRecords, LoadedCommandsKeepTheFieldsThePartsLeftUnsaved) {
  SEntity* unit = t.Spawn(TT_WORKER, 10, 10);
  SEntity* site = t.Spawn(TT_BUILDING, 20, 20);
  const CEntityRefArray ids = CCommandTestWorld::Ids({unit});
  x.f.garrisonClass[unit] = 1;
  // The pointer is kept only to set the two fields below; the commands are later found and deleted
  // through the control.
  CmdBuild* build = new CmdBuild(t.Control(), &ids, 1, 0, nullptr, 0, 0, TT_BUILDING, 1234567);
  build->m_eidPlacedSite = site->Id;
  build->m_ucPlaceFlags = kBuildPlacedNewSite;
  new CmdAutoCast(t.Control(), &ids, 1, 0, 0, 0, 88, 1);
  new CmdAutoRepair(t.Control(), &ids, 1, 0, 0, 0, 1);
  new CmdSetWeaponTargetingMode(t.Control(), &ids, 1, 0, 0, 0, 2, 6, 3);
  new CmdGarrison(t.Control(), &ids, 1, 0, nullptr, 0, 0);
  std::vector<ULONGLONG> sums;
  for (CThinker* at = t.Control()->GetFirstThinker(); at != nullptr; at = at->GetNextInControl())
    sums.push_back(static_cast<CmdBase*>(at)->GetCrc());
  // Has to be taken while the commands are alive, as they are deleted next to make room for the
  // loaded ones.
  const std::vector<BYTE> saved = t.SaveCommands();
  while (CThinker* first = t.Control()->GetFirstThinker()) delete first;
  ASSERT_EQ(t.LoadCommands(saved), 0u);
  std::vector<ULONGLONG> again;
  // The same walk as before the save. The sums are compared place by place, so the commands must
  // also come back in the same order.
  for (CThinker* at = t.Control()->GetFirstThinker(); at != nullptr; at = at->GetNextInControl())
    again.push_back(static_cast<CmdBase*>(at)->GetCrc());
  // The checksums (which sum the unsaved fields) come back as they were.
  EXPECT_EQ(again, sums);
  const std::vector<CmdBase*> builds = x.Living(eCmdBuild);
  // Stops the test here if the build is missing, because the next line reads the first element.
  ASSERT_EQ(builds.size(), 1u);
  const CmdBuild* loaded = static_cast<const CmdBuild*>(builds[0]);
  EXPECT_EQ(loaded->m_iRandomObj, 1234567);
  EXPECT_TRUE(loaded->m_eidPlacedSite.SameEntity(site->Id));
  EXPECT_EQ(loaded->m_ucPlaceFlags, kBuildPlacedNewSite);
  EXPECT_EQ(static_cast<const CmdGarrison*>(x.Living(eCmdGarrison)[0])->m_bFollowUp, 1);
  // The group's entry paths are planned anew.
  EXPECT_EQ(static_cast<const CmdGarrison*>(x.Living(eCmdGarrison)[0])->m_dwEntryPrepared, 0u);
}

// Runs the same saved queue twice, once straight on and once after a load, and expects the doubles
// to record the same orders both times.
TEST_F(CommandRecords, QueuedCommandsRunAfterALoadAsTheyWouldHave) {
  SEntity* worker = t.Spawn(TT_WORKER, 10, 10);
  SEntity* first = t.Spawn(TT_BUILDING, 20, 20);
  SEntity* second = t.Spawn(TT_BUILDING, 24, 20);
  x.f.builders = {worker};
  x.f.variants = true;
  const CEntityRefArray ids = CCommandTestWorld::Ids({worker});
  const Complexid at = t.At(60, 60);
  t.Container()->Queue(new CmdBuild(t.Control(), &ids, 1, 0, &at, 0, 0, TT_BUILDING, 4321));
  t.Container()->Queue(new CmdAutoCast(t.Control(), &ids, 1, 0, 0, 0, 88, 1));
  t.Container()->Queue(new CmdSetWeaponTargetingMode(t.Control(), &ids, 1, 0, 0, 0, 2, 6, 3));
  // Taken before any frame has run, so the snapshot holds all three commands still waiting.
  const std::vector<BYTE> saved = t.SaveCommands();
  // The uninterrupted game.
  x.f.sitePool = {first};
  t.Frame();
  // Ends what the first run left behind, so that the loaded commands are the only ones on the
  // control.
  g_pACommand->ClearCommands(worker);
  ASSERT_EQ(t.Living(), 0u);
  // Copies are needed because both runs record into the same members.
  const auto castBefore = x.f.autoCast;
  const auto modeBefore = x.f.targeting[worker];
  // Without clearing both, results of the first run would still be there and the second run would
  // pass without doing anything.
  x.f.autoCast.clear();
  x.f.targeting.clear();
  // The continued one.
  ASSERT_EQ(t.LoadCommands(saved), 0u);
  // The first run used up the pool; without a new site CreateSite would answer null.
  x.f.sitePool = {second};
  t.Frame();
  EXPECT_EQ(x.f.siteVariant[first], 4321);
  EXPECT_EQ(x.f.siteVariant[second], 4321);
  // A plain 88 means the cast was switched on; switched off it would be stored as its complement.
  EXPECT_EQ(castBefore, (std::vector<std::pair<SEntity*, DWORD>>{{worker, 88}}));
  EXPECT_EQ(x.f.autoCast, castBefore);
  // Weapon 3 with mode 2 and parameter 6 packed into one byte, 38.
  EXPECT_EQ(modeBefore, std::make_pair(BYTE{3}, BYTE{2 * 16 + 6}));
  EXPECT_EQ(x.f.targeting[worker], modeBefore);
  g_pACommand->ClearCommands(worker);
}

}  // namespace
