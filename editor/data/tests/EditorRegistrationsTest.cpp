// What the editor's build registers before main: its 39 static memory
// categories, the core's six class descriptors, its three persistent
// classes, and the start-time values of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/containers/XxxBlockChain.h"
#include "core/containers/XxxChain.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/containers/XxxTreeItem.h"
#include "core/memory/MemoryTag.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxObject.h"
#include "editor/data/EditorRegistrations.h"

namespace {

// Whether a tag of the name hangs anywhere below the tag.
bool HasTagNamed(const CMemoryTag& tag, const char* name) {
  // Each child is compared first and then searched in depth, so the whole subtree is covered. The
  // starting tag's own name is not compared, and a tag without children ends the recursion with
  // false.
  for (const CMemoryTag* child = tag.GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    if (std::strcmp(child->GetName(), name) == 0 || HasTagNamed(*child, name)) return true;
  }
  return false;
}

// Compares the registered tags with a fixed list by position, so inserting or moving a category
// fails here even if the tree stays the same. A null parent stands for the root, and the third
// value is what IsHeapOnly has to return.
TEST(EditorRegistrations, ThirtyNineStaticMemoryCategoriesInOrder) {
  struct SCase {
    const char* name;
    const char* parent;
    bool flagged;
  };
  const SCase cases[] = {
      {"Container", nullptr, false},          {"L1Cache", "Container", false},
      {"Global", "Container", false},         {"Unknown", "Global", false},
      {"Default", "Global", false},           {"XChess", "Global", false},
      {"GameServer", "Global", false},        {"GameServerTemplate", "GameServer", false},
      {"GameServerAlloc", "GameServer", false}, {"AttributeShell", "GameServer", false},
      {"GSAttribute", "GameServer", false},   {"GSSpell", "GameServer", false},
      {"GSScenTrigg", "GameServer", false},   {"GSCommands", "GameServer", false},
      {"GSEntities", "GameServer", false},    {"GSMap", "GameServer", false},
      {"TargetingWorld", "GameServer", false}, {"GSReplay", "GameServer", true},
      {"PathFinder", "Global", false},        {"NodePath", "PathFinder", false},
      {"AI", "Global", false},                {"AIGlobal", "AI", false},
      {"AIWorld", "AI", false},               {"AIEntity", "AI", false},
      {"AIMap", "AI", false},                 {"GameControl", "Global", false},
      {"Player", "Global", false},            {"TriggerEdit", "GameServer", false},
      {"Map", "Global", false},               {"Scenario", "Global", false},
      {"StaticLightControl", "Global", false}, {"W3Minimap", "Global", false},
      {"VrnFc", "Global", true},              {"Console", "Global", false},
      {"Xxx", "Global", false},               {"W3", "Global", false},
      {"GameSpy", "Global", false},           {"PMS", "Global", true},
      {"Measure", "Global", false},
  };
  // Both sizes are asserted before the loop, since it indexes the tag table and the list with the
  // same 0 to 38 and would run past the shorter one.
  ASSERT_EQ(XXX_MEMORY_TAG_TABLE_SIZE, 39);
  ASSERT_EQ(std::size(cases), 39u);
  for (int i = 0; i < 39; ++i) {
    const CMemoryTag* tag = g_apMemoryTags[i];
    const SCase& c = cases[i];
    EXPECT_STREQ(tag->GetName(), c.name) << i;
    if (c.parent == nullptr) {
      EXPECT_TRUE(tag->IsRoot());
      EXPECT_EQ(tag->GetParent(), nullptr);
    } else {
      // ASSERT rather than EXPECT, because the next line calls through the parent pointer.
      ASSERT_NE(tag->GetParent(), nullptr) << c.name;
      EXPECT_STREQ(tag->GetParent()->GetName(), c.parent) << c.name;
    }
    EXPECT_EQ(tag->IsHeapOnly(), c.flagged) << c.name;
    // A parent is listed before its children.
    bool parentEarlier = c.parent == nullptr;
    // Parents are matched by address among the earlier entries. TriggerEdit at index 27, for
    // instance, finds GameServer at index 6. The root has no parent to find and starts out true.
    for (int j = 0; j < i; ++j) parentEarlier |= g_apMemoryTags[j] == tag->GetParent();
    EXPECT_TRUE(parentEarlier) << c.name;
  }
  // The search runs over the tree and not the table, so it would also find a tag that hung itself
  // below the root without an entry in the list.
  EXPECT_FALSE(HasTagNamed(g_MemoryTagContainer, "W3Entity"));
  EXPECT_FALSE(HasTagNamed(g_MemoryTagContainer, "Network"));
}

TEST(EditorRegistrations, ExactlyThreePersistentClasses) {
  // The registry is built on its first use.
  EXPECT_NE(g_VirtualClassTypes.Find("_VirtualStruct"), nullptr);
  std::vector<std::string> names;
  // The list is walked by its links and the names are sorted, so the test does not depend on the
  // order in which the classes registered.
  for (CVirtualClassType* type = g_VirtualClassTypes.first; type != nullptr; type = type->next) names.push_back(type->name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"_InternalVCE", "_VElementChain", "_VirtualStruct"}));
  // The count is kept beside the list, so it is checked separately from the number of links
  // walked.
  EXPECT_EQ(g_VirtualClassTypes.count, 3);
  // Looking up a name that is not registered gives null, so callers have to check the result.
  EXPECT_EQ(g_VirtualClassTypes.Find("_TgActElement"), nullptr);
}

TEST(EditorRegistrations, TheCoreClassesAreListedWithoutTheBlockChains) {
  // These are the addresses of the static descriptors themselves. Reading one does not link it, so
  // IsLinked tells whether the registration before main took place.
  const CXxxClassType* const core[] = {&CXxxDArrayBase::s_ClassType, &CXxxObject::s_ClassType,
                                       &CXxxChainBase::s_ClassType,  &CXxxChainItemExBase::s_ClassType,
                                       &CXxxChainExBase::s_ClassType, &CXxxTreeItemBase::s_ClassType};
  for (const CXxxClassType* type : core) {
    EXPECT_TRUE(type->IsLinked()) << type->className;
    EXPECT_EQ(type->version.dwHigh, 0x1000000u) << type->className;
  }
  // The block chain descriptors exist and can be used by name, but they are not in the list of
  // linked classes. Code that walks that list will not meet them.
  EXPECT_FALSE(CXxxBlockChainBase::s_ClassType.IsLinked());
  EXPECT_FALSE(CXxxBlockBase::s_ClassType.IsLinked());
}

TEST(EditorRegistrations, StartTimeValues) {
  EXPECT_STREQ(kBuiltInPresetText, "[built in] ");
  // The trailing space belongs to the prefix: ten characters for the bracketed words and one for
  // the space make the length of 11. Trimming the text without changing the length would break
  // code that skips the prefix by count.
  EXPECT_EQ(kBuiltInPresetTextLength, 11);
  EXPECT_STREQ(kTriggerEditorSettingsKey, "Software\\Duskmere\\Trigger Editor\\Settings\\");
  // The path is the key with the root's name in front, so the two have to change together. Both
  // are wrapped in strings to compare the text and not the addresses.
  EXPECT_EQ(std::string(kTriggerEditorSettingsPath), std::string("HKEY_CURRENT_USER\\") + kTriggerEditorSettingsKey);
  EXPECT_EQ(kInPlaceEditTextColour, 0x00000000u);
  EXPECT_EQ(kInPlaceEditErrorColour, 0x000000C0u);
  HBRUSH text = GetInPlaceEditBrush();
  HBRUSH error = GetInPlaceEditErrorBrush();
  EXPECT_NE(text, nullptr);
  EXPECT_NE(error, nullptr);
  EXPECT_NE(text, error);
  // A second call returns the same handle instead of creating another brush. The handles are
  // shared, so no caller should delete one or keep it past the release below.
  EXPECT_EQ(GetInPlaceEditBrush(), text);
  ReleaseInPlaceEditBrushes();
}

}  // namespace
