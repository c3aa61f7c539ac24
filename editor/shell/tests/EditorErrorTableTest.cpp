// The editor's own copy of the error table holds a text for the codes its
// commands report, so that a failure shows what went wrong.
#include <gtest/gtest.h>

#include <string>

#include "core/errors/ErrorMessages.h"
#include "core/errors/ResultCodes.h"
#include "editor/shell/EditorStartup.h"
#include "files/ErrorMessageTable.h"
#include "files/XxxLanguage.h"

namespace ederrortable {

TEST(EditorErrorTable, TheCodesOfTheEditorsFailuresHaveTheirTexts) {
  ASSERT_EQ(XxxGetErrorMessageTable(), nullptr);
  ASSERT_TRUE(XxxLoadErrorMessages(kEditorErrorTable, XXX_LANG_ENGLISH_US));
  struct SCase {
    DWORD code;
    const char* text;
  };
  // Out of memory: what a map resize or a save that cannot get its room
  // reports.
  const SCase cases[] = {{XXX_E_OUTOFMEMORY, "Out of memory."},
                         {XXX_E_OPENFAILED, "The file could not be opened."},
                         {XXX_E_BADFORMAT, "The file format is not valid."}};
  for (const SCase& c : cases) EXPECT_EQ(std::string(XxxGetErrorText(c.code)), c.text) << std::hex << c.code;
  XxxReleaseErrorMessages();
  EXPECT_EQ(std::string(XxxGetErrorText(XXX_E_OUTOFMEMORY)), "Cannot find message for error code: 0x80048008");
}

}  // namespace ederrortable
