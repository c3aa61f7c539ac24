/*
 * Calls MessageBoxA with no user present and checks the button it answers and the line it logs. A
 * logger hook collects a line for a shown box, and an answerer hook, where one is set, picks the
 * button. Both hooks stay installed between calls, so the fixture sets the logger before each test
 * and clears both after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32MessageBox.h"

namespace {

void Collect(void* context, LPCSTR line) { static_cast<std::vector<std::string>*>(context)->push_back(line); }

int AnswerFromContext(void* context, HWND, LPCSTR, LPCSTR, UINT) { return *static_cast<int*>(context); }

class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { XxxSetMessageBoxLogger(Collect, &m_lines); }
  void TearDown() override {
    // Collect writes through a pointer to m_lines, which goes with the fixture, so the hook must
    // be gone first.
    XxxSetMessageBoxLogger(nullptr, nullptr);
    XxxSetMessageBoxAnswerer(nullptr, nullptr);
  }
  std::vector<std::string> m_lines;
};

TEST_F(MessageBoxTest, DefaultAnswerIsDefaultButton) {
  struct SCase {
    UINT type;
    int answer;
  } cases[] = {
      {MB_OK | MB_ICONERROR, IDOK},
      {MB_YESNO, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
      {MB_OKCANCEL | MB_DEFBUTTON3, IDOK},  // no third button: the first
      {MB_RETRYCANCEL | MB_DEFBUTTON2, IDCANCEL},
  };
  for (const SCase& c : cases) EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", c.type), c.answer) << c.type;
}

TEST_F(MessageBoxTest, AnswererDecidesAndBoxIsLogged) {
  int answer = IDNO;
  XxxSetMessageBoxAnswerer(AnswerFromContext, &answer);
  EXPECT_EQ(MessageBoxA(nullptr, "Quit the game?", "Vorna", MB_YESNO | MB_ICONQUESTION), IDNO);
  ASSERT_EQ(m_lines.size(), 1u);
  // 0x24 is MB_YESNO (0x4) plus MB_ICONQUESTION (0x20).
  EXPECT_EQ(m_lines[0], "MessageBox \"Vorna\" (type 0x24): Quit the game? -> No");
}

TEST_F(MessageBoxTest, AnswerThatIsNoButtonOfTheBoxBecomesDefault) {
  int answer = IDRETRY;
  XxxSetMessageBoxAnswerer(AnswerFromContext, &answer);
  EXPECT_EQ(MessageBoxA(nullptr, "x", "y", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
}

TEST_F(MessageBoxTest, UnknownButtonSetFails) {
  SetLastError(0);
  // The low four bits choose the button set and the defined sets end at 0x6, so 0x7 names none.
  EXPECT_EQ(MessageBoxA(nullptr, "x", "y", 0x7), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(m_lines.empty());
  EXPECT_EQ(MessageBoxA(nullptr, nullptr, nullptr, MB_OK), IDOK);  // null texts are shown empty
}

}  // namespace
