// A display's file dialog tells the hook what the user does while the
// dialog is open: the folder and the selection reach the hook at once, as
// CDN_FOLDERCHANGE and CDN_SELCHANGE with CDM_ answers that hold them,
// before the answer comes; for a request whose hooked form does not run
// nothing is sent.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/tests/DialogTemplateBytes.h"
#include "platform/win32/Win32CommonDialogs.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Resources.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

namespace {

constexpr WORD kLiveTemplateId = 60321;
std::vector<std::string> g_LiveNotes;

std::string LiveAsk(HWND hook, UINT message) {
  char buffer[64] = "";
  const LRESULT needed = SendMessageA(GetParent(hook), message, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
  return needed > 0 && static_cast<size_t>(needed) <= sizeof buffer ? std::string(buffer) : "(too long)";
}

UINT_PTR LiveHookProc(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_NOTIFY) return 0;
  const auto* note = reinterpret_cast<const OFNOTIFYA*>(lParam);
  if (note->hdr.code == CDN_SELCHANGE) g_LiveNotes.push_back("sel " + LiveAsk(dialog, CDM_GETFILEPATH));
  if (note->hdr.code == CDN_FOLDERCHANGE) g_LiveNotes.push_back("folder " + LiveAsk(dialog, CDM_GETFOLDERPATH));
  return 0;
}

// The user, while the dialog is open: a folder, a file in it, and a
// second file given as the answer's own event; then cancel.
SXxxCommonDialogAnswer LiveAnswerer(void*, EXxxCommonDialog, const OPENFILENAMEA* request, const CHOOSECOLORA*) {
  OPENFILENAMEA other = *request;
  g_LiveNotes.push_back(std::string("other ") +
                        (XxxDeliverFileDialogEvent(&other, SXxxFileDialogEvent{false, "C:\\x.scn"}) ? "sent" : "not sent"));
  g_LiveNotes.push_back(std::string("folder ") +
                        (XxxDeliverFileDialogEvent(request, SXxxFileDialogEvent{true, "C:\\maps"}) ? "sent" : "not sent"));
  g_LiveNotes.push_back(std::string("file ") + (XxxDeliverFileDialogEvent(request, SXxxFileDialogEvent{
                                                                                      false, "C:\\maps\\a.scn"})
                                                    ? "sent"
                                                    : "not sent"));
  SXxxCommonDialogAnswer answer;
  answer.events.push_back(SXxxFileDialogEvent{false, "C:\\maps\\b.scn"});
  g_LiveNotes.push_back("answer");
  return answer;
}

void LiveQuiet(void*, LPCSTR) {}

TEST(Win32FileDialogLiveEventTest, TheHookHearsTheUsersFolderAndSelectionWhileTheDialogIsOpen) {
  CTemplateBytes t;
  t.Dword(WS_CHILD | WS_VISIBLE | DS_CONTROL).Dword(0).Word(0).Word(0).Word(0).Word(200).Word(40);
  t.Word(0).Word(0).Word(0);
  XxxRegisterResource(RT_DIALOG_ID, kLiveTemplateId, t.Bytes().data(), static_cast<DWORD>(t.Bytes().size()));
  XxxSetCommonDialogAnswerer(LiveAnswerer, nullptr);
  XxxSetCommonDialogLogger(LiveQuiet, nullptr);
  char file[260] = "";
  OPENFILENAMEA open{};
  open.lStructSize = sizeof open;
  open.lpstrFile = file;
  open.nMaxFile = sizeof file;
  open.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE;
  open.lpfnHook = LiveHookProc;
  open.lpTemplateName = MAKEINTRESOURCEA(kLiveTemplateId);
  g_LiveNotes.clear();
  // Outside the dialog nothing is sent.
  EXPECT_FALSE(XxxDeliverFileDialogEvent(&open, SXxxFileDialogEvent{false, "C:\\maps\\a.scn"}));
  EXPECT_FALSE(XxxDeliverFileDialogEvent(nullptr, SXxxFileDialogEvent{}));
  EXPECT_FALSE(GetOpenFileNameA(&open));
  EXPECT_EQ(g_LiveNotes, (std::vector<std::string>{"other not sent", "folder C:\\maps", "folder sent",
                                                   "sel C:\\maps\\a.scn", "file sent", "answer",
                                                   "sel C:\\maps\\b.scn"}));
  EXPECT_FALSE(XxxDeliverFileDialogEvent(&open, SXxxFileDialogEvent{false, "C:\\maps\\a.scn"}));
  XxxSetCommonDialogAnswerer(nullptr, nullptr);
  XxxSetCommonDialogLogger(nullptr, nullptr);
  XxxUnregisterResource(RT_DIALOG_ID, kLiveTemplateId);
}

}  // namespace
