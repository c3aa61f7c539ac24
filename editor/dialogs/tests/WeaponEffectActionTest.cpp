// The weapon record's editable target action: unchanged until its working
// copy is edited, stored as the changed fields only, read back into a
// fresh action over the same reference, copied whole.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "editor/dialogs/WeaponEffectAction.h"
#include "editor/dialogs/tests/TechTreeFixture.h"
#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"

namespace {

using techtreetest::MakeDamage;
using techtreetest::MakeSpecial;

// The casts are unchecked: the root must be a special kind with a field kind nested in it, as
// MakeSpecial(MakeDamage(...)) builds it. The pointer stays inside the action's tree and is good
// while that tree lives.
CFieldEffectKind* DamageOf(CSpellEffectKind* root) {
  return static_cast<CFieldEffectKind*>(static_cast<CSpecialEffectKind*>(root)->m_pNested.get());
}

// The block is opened under the action's own type id, the id Load looks for. The bytes are copied
// out because the stream is local and its buffer goes with it.
std::vector<BYTE> Stored(const CWeaponEffectAction& action) {
  CMemoryStream stream;
  stream.OpenWrite(0x100, 0x100);
  CChunkArchive ar(&stream);
  ar.WriteHeader();
  ar.BeginBlock(action.TypeId());
  action.Write(ar);
  ar.EndBlock();
  ar.Close();
  return std::vector<BYTE>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

// A header id of 0 ends the loop, and a block of another id is skipped whole so that the next
// header is read from its start. A failed ASSERT leaves just this helper; the calling test runs
// on.
void Load(CWeaponEffectAction& action, const std::vector<BYTE>& bytes) {
  CMemoryStream stream;
  stream.OpenRead(bytes.data(), static_cast<int>(bytes.size()));
  CChunkArchive ar(&stream);
  ASSERT_FALSE(ar.ReadHeader());
  for (DWORD id = ar.ReadChunkHeader(nullptr); id != 0; id = ar.ReadChunkHeader(nullptr)) {
    if (id == action.TypeId()) {
      action.Read(ar);
    } else {
      ar.SkipChunk();
    }
  }
}

TEST(WeaponEffectActionTest, ChangedFieldsAreStoredAndReadBack) {
  CWeaponEffectAction action(MakeSpecial(MakeDamage(30.0f)));
  EXPECT_TRUE(action.IsUnchanged());
  EXPECT_EQ(action.TypeId(), kSpecialKindId);
  DamageOf(action.Root())->m_aFields[1].fValue = 45.0f;
  EXPECT_FALSE(action.IsUnchanged());
  // The reference stays as it was.
  EXPECT_EQ(DamageOf(const_cast<CSpellEffectKind*>(action.Reference()))->m_aFields[1].fValue, 30.0f);

  const std::vector<BYTE> bytes = Stored(action);
  // The reference holds the same 30 as the first action's, so the 45 read below can only have come
  // from the stored bytes.
  CWeaponEffectAction fresh(MakeSpecial(MakeDamage(30.0f)));
  Load(fresh, bytes);
  EXPECT_EQ(DamageOf(fresh.Root())->m_aFields[1].fValue, 45.0f);
  EXPECT_FALSE(fresh.IsUnchanged());

  // A copy is a copy of both kinds.
  std::unique_ptr<IWeaponTargetAction> copy = action.Copy();
  auto* copied = static_cast<CWeaponEffectAction*>(copy.get());
  ASSERT_NE(copied->Root(), action.Root());
  EXPECT_EQ(DamageOf(copied->Root())->m_aFields[1].fValue, 45.0f);
  EXPECT_FALSE(copied->IsUnchanged());
}

TEST(WeaponEffectActionTest, AnActionWithoutKindsStoresAndReadsNothing) {
  CWeaponEffectAction empty(nullptr);
  EXPECT_TRUE(empty.IsUnchanged());
  EXPECT_EQ(empty.TypeId(), 0u);
  EXPECT_EQ(empty.Root(), nullptr);
  // Reading a block into it skips the block.
  CWeaponEffectAction source(MakeDamage(3.0f));
  static_cast<CFieldEffectKind*>(source.Root())->m_aFields[1].fValue = 4.0f;
  const std::vector<BYTE> bytes = Stored(source);
  CMemoryStream stream;
  stream.OpenRead(bytes.data(), static_cast<int>(bytes.size()));
  CChunkArchive ar(&stream);
  ASSERT_FALSE(ar.ReadHeader());
  ASSERT_EQ(ar.ReadChunkHeader(nullptr), 10001u);
  empty.Read(ar);
  // The 0 means the archive is at its end: Read consumed the whole block although there was no
  // kind to fill.
  EXPECT_EQ(ar.ReadChunkHeader(nullptr), 0u);
  EXPECT_EQ(empty.Root(), nullptr);
}

}  // namespace
