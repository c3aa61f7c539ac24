// The editor's in-process clipboard record.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "editor/shell/EditorClipboard.h"

namespace {

TEST(EditorClipboardTest, CopyUnitsThenKindsAndData) {
  SEditorClipRecord* record = EditorClipboardBeginWrite(5, kEditorClipUnits, 77);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(EditorClipboardBeginWrite(5, kEditorClipUnits, 0), nullptr);  // one open at a time
  EXPECT_EQ(EditorClipboardBeginRead(), nullptr);
  std::memcpy(record->Data(), "unit", 5);
  EditorClipboardEnd();
  EXPECT_TRUE(EditorClipboardHasKind(kEditorClipUnits));
  EXPECT_FALSE(EditorClipboardHasKind(kEditorClipTerrainSelection));
  std::size_t size = 0;
  SEditorClipRecord* read = EditorClipboardBeginRead(&size);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(read->value, 77u);
  EXPECT_STREQ(reinterpret_cast<char*>(read->Data()), "unit");
  EXPECT_EQ(EditorClipboardBeginRead(), nullptr);
  EditorClipboardEnd();
  // A new write replaces the content only when it ends.
  ASSERT_NE(EditorClipboardBeginWrite(0, kEditorClipTerrainSelection, 1), nullptr);
  EditorClipboardEnd();
  EXPECT_TRUE(EditorClipboardHasKind(kEditorClipTerrainSelection));
}

// A second run of the program sees nothing of what this one copied.
TEST(EditorClipboardTest, FreshProcessFindsNothingToPaste) {
  if (std::getenv("VORNA_EDITOR_CLIP_CHILD") != nullptr) {
    EXPECT_FALSE(EditorClipboardHasKind(kEditorClipUnits));
    EXPECT_EQ(EditorClipboardBeginRead(), nullptr);
    return;
  }
  ASSERT_NE(EditorClipboardBeginWrite(4, kEditorClipUnits, 0), nullptr);
  EditorClipboardEnd();
  ASSERT_TRUE(EditorClipboardHasKind(kEditorClipUnits));
  std::string command =
      "env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX -u GTEST_SHARD_STATUS_FILE VORNA_EDITOR_CLIP_CHILD=1 /proc/" +
      std::to_string(getpid()) +
      "/exe --gtest_filter=EditorClipboardTest.FreshProcessFindsNothingToPaste >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

}  // namespace
