// The editor's reading of a type's weapon overrides from a scenario: the
// records are kept, the attack shell's weapons stay as loaded.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "files/MemoryStream.h"
#include "gamedata/entities/EntityTypeTable.h"
#include "gamedata/entities/WeaponOverride.h"
#include "gamedata/entities/tests/ShellSamples.h"

namespace {

// The shell's two weapon slots point at weapons held by the type table, and the override list is
// read next to them. The tests then check both sides: what the list recorded, and that slots and
// weapons did not change.
class EditorWeaponOverridesTest : public ::testing::Test {
 protected:
  SShellFixture f;
  SWeaponOverrideEnv env;
  AttackShell shell;

  void SetUp() override {
    env = {&f.types, &f.tables, nullptr};
    for (DWORD id : {40u, 41u}) {
      f.types.Weapons().push_back(std::make_unique<WeaponShell>());
      // The table holds each weapon through its own pointer, so a weapon stays where it is when
      // the list grows, and the addresses in the shell's slots remain valid.
      FillWeapon(f, *f.types.Weapons().back(), id);
    }
    shell.weapons.resize(2);
    shell.weapons[0].pWeapon = Weapon(40);
    shell.weapons[1].pWeapon = Weapon(41);
  }

  WeaponShell* Weapon(DWORD id) { return f.types.FindWeaponByUniqueId(id); }

  // A chunk archive of the blocks the body writes, read into the shell's list.
  void ReadList(const std::function<void(CChunkArchive&)>& write) {
    CMemoryStream out;
    out.OpenWrite(0, 256);
    out.Open(STREAM_WRITE);
    CChunkArchive writer(&out);
    writer.WriteHeader();
    write(writer);
    writer.Close();
    const std::string data(reinterpret_cast<const char*>(out.GetBuffer()), static_cast<size_t>(out.GetSize()));
    CMemoryStream in;
    in.OpenRead(data.data(), static_cast<int>(data.size()));
    CChunkArchive reader(&in);
    // ReadHeader returns false on success. A failed ASSERT leaves only this helper, so the calling
    // test would go on with a list that was not read.
    ASSERT_FALSE(reader.ReadHeader());
    shell.overrides.Read(reader, env);
  }

  void WriteOverride(CChunkArchive& a, const SWeaponOverride& o) {
    // One block with id 10 holds one weapon's override.
    a.BeginBlock(10);
    o.Write(a, env);
    a.EndBlock();
  }

  void ExpectWeaponsAsLoaded() {
    ASSERT_EQ(shell.weapons.size(), 2u);
    EXPECT_EQ(shell.weapons[0].pWeapon, Weapon(40));
    EXPECT_EQ(shell.weapons[1].pWeapon, Weapon(41));
    // Not owning means that the slot still shares the table's weapon and has not been given a
    // changed copy.
    EXPECT_FALSE(shell.weapons[0].OwnsWeapon());
    EXPECT_FALSE(shell.weapons[1].OwnsWeapon());
  }
};

TEST_F(EditorWeaponOverridesTest, TheSameWeaponTwiceLeavesOneRecordWithTheLastValues) {
  SWeaponOverride first(Weapon(41), false, env);
  first.fRange = 1;
  SWeaponOverride second(Weapon(41), false, env);
  second.fRange = 2;
  second.fMana = 7;
  ReadList([&](CChunkArchive& a) {
    WriteOverride(a, first);
    WriteOverride(a, second);
  });
  // Both records name weapon 41, so the second takes the place of the first: range 2 and not 1,
  // mana 7.
  ASSERT_EQ(shell.overrides.GetCount(), 1);
  EXPECT_EQ(shell.overrides.chain[0]->pBase, Weapon(41));
  EXPECT_EQ(shell.overrides.chain[0]->fRange, 2.0f);
  EXPECT_EQ(shell.overrides.chain[0]->fMana, 7.0f);
  ExpectWeaponsAsLoaded();
  EXPECT_EQ(Weapon(41)->fRange, 12.0f) << "the weapon itself is not changed";
}

TEST_F(EditorWeaponOverridesTest, AStreamWithoutBlocksGivesOneUnchangedRecordPerWeapon) {
  // The stream has content but no override block. The list is then filled from the shell's weapons
  // in slot order, with values equal to the weapons' own.
  ReadList([](CChunkArchive& a) { a.WriteChunk(99, "x", 1); });
  ASSERT_EQ(shell.overrides.GetCount(), 2);
  EXPECT_EQ(shell.overrides.chain[0]->pBase, Weapon(40));
  EXPECT_EQ(shell.overrides.chain[1]->pBase, Weapon(41));
  EXPECT_FALSE(shell.overrides.Differs(env));
  ExpectWeaponsAsLoaded();
}

TEST_F(EditorWeaponOverridesTest, AnUnknownWeaponIsDropped) {
  SWeaponOverride known(Weapon(40), false, env);
  known.fRange = 5;
  ReadList([&](CChunkArchive& a) {
    a.BeginBlock(10);
    const DWORD missing = 555;
    // Inside the block, chunk 10 names the weapon and chunk 30 holds the range. As no weapon has
    // the id 555, its range is dropped too, and reading must go on to the valid record behind it.
    a.WriteChunk(10, &missing, 4);
    const float range = 3;
    a.WriteChunk(30, &range, 4);
    a.EndBlock();
    WriteOverride(a, known);
  });
  ASSERT_EQ(shell.overrides.GetCount(), 1);
  EXPECT_EQ(shell.overrides.chain[0]->pBase, Weapon(40));
  EXPECT_EQ(shell.overrides.chain[0]->fRange, 5.0f);
  ExpectWeaponsAsLoaded();
}

}  // namespace
