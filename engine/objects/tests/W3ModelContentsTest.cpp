/*
 * Exercises how names in a model become indices: the node scan that fills the slot, dslot, rflag
 * and pivot entries, and the lookup of a track by name. The first tests call the two functions
 * directly on models built in memory, so no device or file is involved. The fixture tests then go
 * through an object, once loaded from a file, where the scan has run, and once initialised from a
 * model, where it has not. In each table a value is a position in the model's node list and -1
 * means unset.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/W3ModelContents.h"
#include "engine/objects/tests/GobjSamples.h"
#include "engine/objects/tests/W3ObjectFixture.h"

namespace {

// The nodes keep the order of the list, so the position of a pair in the braces is the index the
// tests expect to find.
CW3ModelData ModelWithNodes(const std::vector<std::pair<const char*, LONG>>& nodes) {
  CW3ModelData model;
  for (const auto& [name, track] : nodes) {
    CW3NamedNode node;
    node.strName = name;
    node.iTrack = track;
    model.m_NamedNodes.push_back(node);
  }
  return model;
}

// One node name with the entries it should set. As the model holds just this node, an entry that
// is set must read 0.
struct SNodeCase {
  const char* name;
  LONG track;
  int slot;    // expected slot entry set to node 0, or -1
  int dslot;   // expected dslot entry set to node 0, or -1
  bool rflag;
  bool pivot;
};

TEST(W3ModelContents, OneNodeSetsWhatItsNameSays) {
  const SNodeCase cases[] = {
      {"slot3", 0, 3, -1, false, false},   {"SLOT3", 0, 3, -1, false, false},
      {"sLoT3", -1, 3, -1, false, false},  {"slot", 0, -1, -1, false, false},
      {"slotA", 0, -1, -1, false, false},  {"slot:", 0, 10, -1, false, false},
      {"slot?", 0, 15, -1, false, false},  {"slot@", 0, -1, -1, false, false},
      {"slot/", 0, -1, -1, false, false},  {"slot12", 0, 1, -1, false, false},
      {"dslot0", 0, -1, 0, false, false},  {"DSLOT?", 0, -1, 15, false, false},
      {"dslot", 0, -1, -1, false, false},  {"rflag", -1, -1, -1, true, false},
      {"RFLAG", 0, -1, -1, true, false},   {"rflags", 0, -1, -1, false, false},
      {"pivot", 2, -1, -1, false, true},   {"Pivot", 0, -1, -1, false, true},
      {"pivot", -1, -1, -1, false, false}, {"pivot2", 2, -1, -1, false, false},
  };
  // The character after the prefix counts as its distance from '0', with 0 to 15 accepted: ':'
  // gives 10, '?' gives 15, while '@' (16) and '/' (-1) set nothing. Only one character is read,
  // so slot12 sets slot 1. A track of -1 stops a pivot but not a slot or an rflag.
  for (const SNodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    SW3NamedNodeIndices indices;
    W3ScanNamedNodes(ModelWithNodes({{c.name, c.track}}), &indices);
    // Both tables are checked in full, so a dslot name that also set a slot would fail here.
    for (int i = 0; i < W3_NAMED_SLOTS; ++i) {
      EXPECT_EQ(indices.aiSlot[i], i == c.slot ? 0 : -1) << "slot " << i;
      EXPECT_EQ(indices.aiDslot[i], i == c.dslot ? 0 : -1) << "dslot " << i;
    }
    EXPECT_EQ(indices.iRflag, c.rflag ? 0 : -1);
    EXPECT_EQ(indices.iPivot, c.pivot ? 0 : -1);
  }
}

TEST(W3ModelContents, LaterNodeOfTheSameNumberWins) {
  SW3NamedNodeIndices indices;
  // Nodes 0 and 2 both name slot 1 in different case, and nodes 1 and 4 both name the rflag; the
  // later index stays. The dslot1 node between them must leave slot 1 alone.
  W3ScanNamedNodes(ModelWithNodes({{"slot1", 0}, {"rflag", 0}, {"SLOT1", 0}, {"dslot1", 0}, {"RFlag", 0}}), &indices);
  EXPECT_EQ(indices.aiSlot[1], 2);
  EXPECT_EQ(indices.aiDslot[1], 3);
  EXPECT_EQ(indices.iRflag, 4);
}

TEST(W3ModelContents, ModelWithoutNamedNodesLeavesAll34EntriesUnset) {
  SW3NamedNodeIndices indices;
  W3ScanNamedNodes(CW3ModelData(), &indices);
  const LONG* entries = indices.aiSlot;
  // Ties the loop bound to the struct: two tables of 16, the rflag and the pivot. A field added to
  // the struct stops the build here until the count is updated.
  static_assert(sizeof(SW3NamedNodeIndices) == 34 * sizeof(LONG));
  for (int i = 0; i < 34; ++i) EXPECT_EQ(entries[i], -1) << i;
}

TEST(W3ModelContents, FindNamedTrackMatchesCase) {
  CW3ModelData model = gobj_samples::SampleModel();
  CW3NamedTrack second;
  second.strName = "camera";
  second.iCameraTrack = 5;
  model.m_NamedTracks.push_back(second);
  const CW3NamedTrack* found = W3FindNamedTrack(model, "camera");
  ASSERT_NE(found, nullptr);
  // Compares addresses, since two tracks now carry the same name. The first match wins, unlike the
  // node scan, where the last one does.
  EXPECT_EQ(found, &model.m_NamedTracks[0]);
  EXPECT_EQ(W3FindNamedTrack(model, "Camera"), nullptr);
  EXPECT_EQ(W3FindNamedTrack(model, "camera "), nullptr);
  EXPECT_EQ(W3FindNamedTrack(model, nullptr), nullptr);
}

class W3ModelContentsObjectTest : public W3ObjectFixture {};

TEST_F(W3ModelContentsObjectTest, LoadScansTheNamedNodes) {
  CW3ModelData model = ModelWithNodes({{"Slot2", 0}, {"dslot:", 0}, {"pivot", 1}, {"rflag", 0}});
  m_Main.Put("unit.gobj", ObjectFileOf(model));
  DWORD result = 0;
  auto object = NewObject("unit.gobj", &result);
  ASSERT_EQ(result, XXX_OK);
  EXPECT_EQ(object->GetSlotNode(2), 0);
  EXPECT_EQ(object->GetDslotNode(10), 1);
  EXPECT_EQ(object->GetPivotNode(), 2);
  EXPECT_EQ(object->GetRflagNode(), 3);
  // Numbers on either side of 0 to 15 answer -1 like an unset slot, so callers need no range check
  // of their own.
  EXPECT_EQ(object->GetSlotNode(16), -1);
  EXPECT_EQ(object->GetSlotNode(-1), -1);
}

TEST_F(W3ModelContentsObjectTest, InitFromModelCopiesDeeplyAndScansNoNodes) {
  CW3ModelData model = gobj_samples::SampleModel();
  // The names are valid ones that the scan would accept, so the -1 answers below can only mean
  // that no scan ran.
  model.m_NamedNodes = ModelWithNodes({{"slot1", 0}, {"dslot2", 0}, {"pivot", 1}, {"rflag", 0}}).m_NamedNodes;
  CW3AnimSet anims = gobj_samples::SampleAnimSet();
  CW3Object object;
  ASSERT_EQ(object.InitFromModel(m_pDevice, &m_Main, "portrait", model, anims.m_Animations, true, 0, nullptr), XXX_OK);
  EXPECT_TRUE(object.IsLoaded());
  EXPECT_FALSE(object.IsManaged());
  EXPECT_EQ(m_Main.m_nOpens, 0);
  for (int i = 0; i < W3_NAMED_SLOTS; ++i) {
    EXPECT_EQ(object.GetSlotNode(i), -1);
    EXPECT_EQ(object.GetDslotNode(i), -1);
  }
  EXPECT_EQ(object.GetRflagNode(), -1);
  EXPECT_EQ(object.GetPivotNode(), -1);

  const CW3ModelData& copy = object.GetModel();
  ASSERT_EQ(copy.m_Meshes.size(), model.m_Meshes.size());
  // Texts are shared, lists are the copy's own.
  EXPECT_EQ(copy.m_Meshes[0].m_strName.GetText(), model.m_Meshes[0].m_strName.GetText());
  EXPECT_EQ(copy.m_NamedNodes[0].strName.GetText(), model.m_NamedNodes[0].strName.GetText());
  EXPECT_NE(copy.m_Meshes[0].m_Positions.data(), model.m_Meshes[0].m_Positions.data());
  EXPECT_NE(copy.m_Meshes[0].m_MorphTargets[0].PositionOffsets.data(),
            model.m_Meshes[0].m_MorphTargets[0].PositionOffsets.data());
  // The fallback is an owned material behind a pointer, so a deep copy needs a second one. The
  // assertion comes first because the lines below dereference it.
  ASSERT_TRUE(copy.m_Materials[0].m_pFallback);
  EXPECT_NE(copy.m_Materials[0].m_pFallback.get(), model.m_Materials[0].m_pFallback.get());
  EXPECT_EQ(copy.m_Materials[0].m_Layers[0].strTexture.GetText(), model.m_Materials[0].m_Layers[0].strTexture.GetText());
  // Changing the source afterwards leaves the copy as it was.
  model.m_Meshes[0].m_Positions[1].x = 99.0f;
  model.m_Materials[0].m_pFallback->m_dwFlags = 0x77;
  model.m_iValue = 1234;
  EXPECT_EQ(copy.m_Meshes[0].m_Positions[1].x, 1.0f);
  EXPECT_EQ(copy.m_Materials[0].m_pFallback->m_dwFlags, 1u);
  // The source now holds 1234; the object still answers the sample's own value.
  EXPECT_EQ(object.GetModelValue(), -5);
  EXPECT_EQ(copy.m_dwFlags, 0x22u);
  ASSERT_EQ(object.GetAnimSet().m_Animations.size(), 2u);
  EXPECT_EQ(object.GetAnimFrameCount(1), 3);
}

}  // namespace
