/*
 * Checks how per-shell weapon overrides are built from a base weapon, compared, saved as chunks,
 * read back and applied. The fixture fills an entity type table with weapons 40, 41 and 42, the
 * last one locked, and gives the shell under test the first two. Env ties together the type table,
 * the sound tables and the factory for target actions, and is passed to nearly every call. Saved
 * and Load turn overrides into bytes and back, while BlockIds shows which chunks were written,
 * which is how the tests prove that unchanged values are left out.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "files/MemoryStream.h"
#include "gamedata/entities/EntityTypeTable.h"
#include "gamedata/entities/WeaponOverride.h"
#include "gamedata/entities/tests/ShellSamples.h"

namespace {

// Sound ids are the position times 100.
struct SSoundTables : CShellNameLists {
  // Position 3 has id 300, and id 900 leads back to position 9. Overrides store ids while weapons
  // store positions, so both directions are used.
  DWORD GetSoundId(WORD wPosition) const override { return wPosition * 100u; }
  WORD GetSoundPosition(DWORD dwId) const override { return static_cast<WORD>(dwId / 100); }
};

// A target action whose whole state is one number; 0 changes nothing.
struct STargetAction : IWeaponTargetAction {
  DWORD value = 0;
  std::unique_ptr<IWeaponTargetAction> Copy() const override { return std::make_unique<STargetAction>(*this); }
  bool IsUnchanged() const override { return value == 0; }
  DWORD TypeId() const override { return 77; }
  void Write(CChunkArchive& archive) const override { archive.WriteChunk(1, &value, 4); }
  void Read(CChunkArchive& archive) override {
    // A header id of 0 ends the loop. A chunk with another id or size is skipped whole, so that
    // the next header is read from the right place.
    while (DWORD id = archive.ReadChunkHeader(nullptr)) {
      if (id == 1 && archive.GetPendingSize() == 4) archive.ReadData(&value);
      else archive.SkipChunk();
    }
  }
  // Leaves the number in the chain's index, where a test can read it from the weapon after
  // ApplyTo.
  void ApplyToChain(SActionTreeRef& chain) const override { chain.iIndex = static_cast<LONG>(value); }
};

// Ignores the chain it is given, so each new action starts at 0 and counts as unchanged.
std::unique_ptr<IWeaponTargetAction> MakeTargetAction(const SActionTreeRef&) {
  return std::make_unique<STargetAction>();
}

class WeaponOverrideTest : public ::testing::Test {
 protected:
  SShellFixture f;
  SSoundTables sounds;
  SWeaponOverrideEnv env;
  AttackShell shell;

  void SetUp() override {
    // The fixture and env have to use the same tables, and this is set before any weapon is
    // filled.
    f.pTables = &sounds;
    env = {&f.types, &sounds, &MakeTargetAction};
    for (DWORD id : {40u, 41u, 42u}) {
      f.types.Weapons().push_back(std::make_unique<WeaponShell>());
      FillWeapon(f, *f.types.Weapons().back(), id);
    }
    f.types.Weapons()[2]->dwFlags |= kWeaponLocked;
    // One type carrying the first two weapons builds the indexes.
    f.types.Types().resize(kReservedEntityTypes + 1);
    FillEntityType(f, f.types.Types()[3], 100, 40);
    f.types.Types()[3].AttackShell->weapons.resize(2);
    f.types.Types()[3].AttackShell->weapons[1].pWeapon = Weapon(41);
    Reindex();
    // The shell takes its weapons by look-up after Reindex, so it points at the weapons the table
    // holds from then on.
    shell.weapons.resize(2);
    shell.weapons[0].pWeapon = Weapon(40);
    shell.weapons[1].pWeapon = Weapon(41);
  }

  WeaponShell* Weapon(DWORD id) { return f.types.FindWeaponByUniqueId(id); }

  // Writes the table and reads it back, which builds its indexes.
  void Reindex() {
    const std::string data = f.Write(EArchiveForm::kBinary, [&](SShellArchive& ar) {
      f.types.WriteKeyed(ar, kEntityTypesSectionId, 0);
    });
    f.Read(EArchiveForm::kBinary, data, [&](SShellArchive& ar) {
      // Takes the section's id off the archive first, since Read starts behind it.
      ar.Ar().ReadNextId();
      ASSERT_EQ(f.types.Read(ar, 0), XXX_OK);
    });
  }

  // The bytes of a fresh chunk archive that the writer fills.
  std::string Saved(const std::function<void(CChunkArchive&)>& write) {
    CMemoryStream s;
    s.OpenWrite(0, 256);
    s.Open(STREAM_WRITE);
    CChunkArchive a(&s);
    a.WriteHeader();
    write(a);
    // The archive is closed before buffer and size are taken, so the bytes are those of a finished
    // archive. They are copied because the stream is local.
    a.Close();
    return std::string(reinterpret_cast<const char*>(s.GetBuffer()), static_cast<size_t>(s.GetSize()));
  }

  void Load(const std::string& data, const std::function<void(CChunkArchive&)>& read) {
    CMemoryStream s;
    s.OpenRead(data.data(), static_cast<int>(data.size()));
    CChunkArchive a(&s);
    // ReadHeader returns false when the header is accepted.
    ASSERT_FALSE(a.ReadHeader());
    read(a);
  }

  // The ids of the chunks inside each block 10 of a saved list.
  std::vector<std::vector<DWORD>> BlockIds(const std::string& data) {
    std::vector<std::vector<DWORD>> blocks;
    Load(data, [&](CChunkArchive& a) {
      while (DWORD id = a.ReadChunkHeader(nullptr)) {
        if (id != 10) {
          a.SkipChunk();
          continue;
        }
        blocks.emplace_back();
        // The inner loop ends with the 0 that marks the end of the block, and the outer loop then
        // goes on with the next chunk of the list.
        while (DWORD inner = a.ReadChunkHeader(nullptr)) {
          blocks.back().push_back(inner);
          a.SkipChunk();
        }
      }
    });
    return blocks;
  }
};

TEST_F(WeaponOverrideTest, UnchangedOverrideIsNotWrittenAndOneChangeWritesOneChunk) {
  // Reset makes one override for each weapon of the shell, here two, with values equal to their
  // bases.
  shell.overrides.Reset(env);
  ASSERT_EQ(shell.overrides.GetCount(), 2);
  EXPECT_FALSE(shell.overrides.Differs(env));
  EXPECT_TRUE(BlockIds(Saved([&](CChunkArchive& a) { shell.overrides.Write(a, env); })).empty());
  // Only the first override now has a difference. It writes chunk 10 with its base id and chunk 30
  // with the range, and the second override writes no block at all.
  shell.overrides.chain[0]->fRange = 99;
  EXPECT_TRUE(shell.overrides.Differs(env));
  EXPECT_EQ(BlockIds(Saved([&](CChunkArchive& a) { shell.overrides.Write(a, env); })),
            (std::vector<std::vector<DWORD>>{{10, 30}}));
}

TEST_F(WeaponOverrideTest, InitFromBaseTakesSoundsButtonItemsAndThreeResourceCosts) {
  // Passing true marks the new override through its flags; the tests that pass false start without
  // the mark.
  SWeaponOverride o(Weapon(40), true, env);
  EXPECT_EQ(o.dwFlags, kOverrideMarked);
  EXPECT_EQ(o.dwLaunchSoundId, 300u);
  EXPECT_EQ(o.dwHitSoundId, 400u);
  ASSERT_NE(o.pButton, nullptr);
  EXPECT_EQ(o.pButton->dwUniqueId, 405u);
  EXPECT_EQ(o.cButtonPosition, 5);
  ASSERT_EQ(o.items.size(), 2u);
  EXPECT_EQ(o.items[1]->dwUniqueId, 401u);
  EXPECT_EQ(o.afResourceCost[0], 5.0f);
  // The override's three costs stand for resources 0, 1 and 3 of the weapon, so index 2 here is
  // af[3].
  EXPECT_EQ(o.afResourceCost[2], 7.0f) << "the fourth resource";
  // The mark is cleared so that the comparison rests only on the values taken from the base.
  o.dwFlags = 0;
  EXPECT_FALSE(o.Differs(env));
  // The third resource is not part of an override.
  WeaponShell copy = *Weapon(40);
  copy.resources.af[2] = 123;
  copy.resources.af[0] = 1;
  // Writes the base's 5 back over the 1 in resource 0 and leaves the 123 in resource 2 alone.
  o.ApplyTo(copy, env);
  EXPECT_EQ(copy.resources.af[2], 123.0f);
  EXPECT_EQ(copy.resources.af[0], 5.0f);
}

TEST_F(WeaponOverrideTest, EveryStoredValueRoundTripsAndApplies) {
  SWeaponOverride o(Weapon(40), false, env);
  o.dwFlags = kOverrideSetFlag100;
  o.szName = "Crossbow";
  o.strTooltip = "Slow";
  o.fRange = 20;
  o.fMinRange = 1;
  o.cBreakMedia = 9;
  o.cAutoTargetType = 8;
  o.fReloadTime = 3;
  o.fAttackTime = 4;
  o.fLaunchTime = 5;
  o.fShotAngle = 6;
  o.fMana = 7;
  o.afResourceCost[1] = 11;
  o.dwLaunchSoundId = 900;
  o.dwHitSoundId = 1000;
  o.pButton = f.types.FindCommandButton(415);
  o.cButtonPosition = 12;
  // Leaves one of the base's two items, so the item list differs as well.
  o.items = {o.items[1]};
  // The cast holds because env's factory makes no other kind of action.
  static_cast<STargetAction*>(o.pTargetAction.get())->value = 5;
  const std::string data = Saved([&](CChunkArchive& a) {
    a.BeginBlock(10);
    o.Write(a, env);
    a.EndBlock();
  });
  // With all these values changed, each has its chunk. The ids rise, and base id 10 comes first,
  // since the reader needs the base for values that are absent.
  EXPECT_EQ(BlockIds(data), (std::vector<std::vector<DWORD>>{
                                {10, 15, 20, 25, 30, 40, 50, 60, 70, 80, 90, 100, 110, 130, 150, 160, 165, 168, 170, 180}}));
  SWeaponOverride back;
  Load(data, [&](CChunkArchive& a) {
    // Read expects the header of block 10 to have been taken already, as the list reader does for
    // its blocks.
    ASSERT_EQ(a.ReadChunkHeader(nullptr), 10u);
    ASSERT_TRUE(back.Read(a, env));
  });
  WeaponShell applied = *Weapon(40);
  back.ApplyTo(applied, env);
  EXPECT_NE(applied.dwFlags & kWeaponFlagOverridden, 0u);
  EXPECT_STREQ(applied.szName, "Crossbow");
  EXPECT_STREQ(applied.strTooltip, "Slow");
  EXPECT_EQ(applied.fRange, 20.0f);
  EXPECT_EQ(applied.cBreakMedia, 9);
  EXPECT_EQ(applied.fMana, 7.0f);
  EXPECT_EQ(applied.resources.af[1], 11.0f);
  // The sound ids 900 and 1000 are turned back into the positions 9 and 10.
  EXPECT_EQ(applied.Client.wLaunchSound, 9);
  EXPECT_EQ(applied.Client.wHitSound, 10);
  EXPECT_EQ(applied.Client.EntityCommandButton.dwUniqueId, 415u);
  EXPECT_EQ(applied.Client.EntityCommandButton.iPosition, 12);
  ASSERT_EQ(applied.Client.VisualShell.GetCount(), 1);
  EXPECT_EQ(applied.Client.VisualShell.items[0].dwUniqueId, 401u);
  EXPECT_EQ(applied.Shot.pTgAC_TargetAction.iIndex, 5);
}

TEST_F(WeaponOverrideTest, ReadingAListGivesTheShellPrivateCopiesAndMergesRepeatedBases) {
  SWeaponOverride first(Weapon(41), false, env);
  first.fRange = 1;
  SWeaponOverride second(Weapon(41), false, env);
  second.fRange = 2;
  SWeaponOverride orphan;
  const std::string data = Saved([&](CChunkArchive& a) {
    for (SWeaponOverride* o : {&first, &second}) {
      a.BeginBlock(10);
      o->Write(a, env);
      a.EndBlock();
    }
    // A base id that names no weapon, with a value after it.
    a.BeginBlock(10);
    const DWORD missing = 555;
    a.WriteChunk(10, &missing, 4);
    const float range = 3;
    a.WriteChunk(30, &range, 4);
    a.EndBlock();
    // A chunk at list level that is not an override block; the reader has to step over it.
    a.WriteChunk(99, "x", 1);
  });
  Load(data, [&](CChunkArchive& a) { shell.overrides.Read(a, env); });
  // Three blocks leave one override: the two for weapon 41 merge, with the later range 2 winning,
  // and the one whose base is unknown is dropped.
  ASSERT_EQ(shell.overrides.GetCount(), 1);
  EXPECT_EQ(shell.overrides.chain[0]->fRange, 2.0f);
  // The shell carried weapons 40 and 41; after reading, its list holds just the overridden one.
  ASSERT_EQ(shell.weapons.size(), 1u);
  const SAttackWeapon& entry = shell.weapons[0];
  EXPECT_TRUE(entry.OwnsWeapon());
  // The entry has its own copy under the same id, so applying the override cannot reach the weapon
  // other shells share.
  EXPECT_NE(entry.pWeapon, Weapon(41));
  EXPECT_EQ(entry.pWeapon->dwUniqueId, 41u);
  EXPECT_EQ(entry.pOverride, shell.overrides.chain[0].get());
  entry.pOverride->ApplyTo(*entry.pWeapon, env);
  EXPECT_EQ(entry.pWeapon->fRange, 2.0f);
  EXPECT_EQ(Weapon(41)->fRange, 12.0f) << "the shared weapon stays as it is";
  EXPECT_EQ(shell.overrides.FindByBaseId(41), entry.pOverride);
  EXPECT_EQ(shell.overrides.Contains(Weapon(41)), entry.pOverride);
  EXPECT_EQ(shell.overrides.FindByBaseId(40), nullptr);
}

TEST_F(WeaponOverrideTest, LockedWeaponWritesOnlyItsIdAndChangesNothing) {
  SWeaponOverride o(Weapon(42), false, env);
  // The change is made in the override, but a locked base makes Differs, Write and ApplyTo
  // disregard it.
  o.fRange = 50;
  EXPECT_FALSE(o.Differs(env));
  EXPECT_EQ(BlockIds(Saved([&](CChunkArchive& a) {
              a.BeginBlock(10);
              o.Write(a, env);
              a.EndBlock();
            })),
            (std::vector<std::vector<DWORD>>{{10}}));
  WeaponShell copy = *Weapon(42);
  o.ApplyTo(copy, env);
  EXPECT_EQ(copy.fRange, 12.0f);
}

TEST_F(WeaponOverrideTest, ValuesOfTheWrongSizeLeaveTheirMembers) {
  const std::string data = Saved([&](CChunkArchive& a) {
    a.BeginBlock(10);
    const DWORD base = 40;
    a.WriteChunk(10, &base, 4);
    const BYTE two[2] = {1, 2};
    // Two bytes cannot fill the four-byte range, so the base's 12 stays.
    a.WriteChunk(30, two, 2);
    const BYTE wide[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    a.WriteChunk(50, wide, 8);
    const DWORD unknownItem = 31337;
    // An item id the table does not know is dropped. As no item is left, the base's two are used,
    // and the override still equals its base.
    a.WriteChunk(170, &unknownItem, 4);
    a.EndBlock();
  });
  SWeaponOverride o;
  Load(data, [&](CChunkArchive& a) {
    ASSERT_EQ(a.ReadChunkHeader(nullptr), 10u);
    ASSERT_TRUE(o.Read(a, env));
  });
  EXPECT_EQ(o.fRange, 12.0f);
  EXPECT_EQ(o.cBreakMedia, 2);
  EXPECT_EQ(o.items.size(), 2u) << "no known item read: the base's items";
  EXPECT_FALSE(o.Differs(env));
}

TEST_F(WeaponOverrideTest, ListDiffersWhenItsOverridesDoNotMatchTheWeapons) {
  shell.overrides.Reset(env);
  EXPECT_FALSE(shell.overrides.Differs(env));
  shell.overrides.chain.pop_back();
  EXPECT_TRUE(shell.overrides.Differs(env));
  shell.overrides.Reset(env);
  // The count still matches, two overrides for two weapons, but the second override's base is 41
  // and the weapon is now 42.
  shell.weapons[1].pWeapon = Weapon(42);
  EXPECT_TRUE(shell.overrides.Differs(env));
  SWeaponOverride o(Weapon(41), false, env);
  // The override equals its base in every value, yet it counts as different for this shell, which
  // now carries 40 and 42.
  EXPECT_TRUE(o.DiffersFor(shell, env)) << "the shell does not carry its base";
}

}  // namespace
