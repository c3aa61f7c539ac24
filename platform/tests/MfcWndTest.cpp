// Window objects on the headless records: message tables (derived over
// base, id ranges, reflection), subclassing, the handle map, self-deleting
// objects, pre-translation, run-time classes and generated class names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/MfcApp.h"
#include "platform/mfc/MfcWnd.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Error.h"

namespace {

// Sends messages to CWnd objects and checks which handler answered, with what result and in what
// order. The handlers of the test classes append a line to this vector, which SetUp empties and
// the tests compare with the expected calls. Message tables route the messages to the handlers,
// and what they leave alone goes on to the window's former procedure. The plain window class
// registered by the fixture supplies windows that start without an object, for the tests of
// attaching, subclassing and the handle map.
std::vector<std::string> g_MfcCalls;

class CTestBaseWnd : public CWnd {
  XXX_DECLARE_RUNTIME_CLASS(CTestBaseWnd)
  XXX_DECLARE_MESSAGE_TABLE()

 public:
  void OnUser() { g_MfcCalls.push_back("base user"); }
  // Returns wParam plus one, so 41 coming back as 42 shows that the argument arrived and the
  // result was carried back.
  LRESULT OnApp(WPARAM wParam, LPARAM) {
    g_MfcCalls.push_back("base app");
    return static_cast<LRESULT>(wParam + 1);
  }
};

XXX_IMPLEMENT_RUNTIME_CLASS(CTestBaseWnd, CWnd)
XXX_BEGIN_MESSAGE_TABLE(CTestBaseWnd, CWnd)
XXX_ON_MESSAGE(WM_APP, OnApp)
XXX_ON_WM(WM_USER, PFNXXXMFC_VOID, OnUser)
XXX_END_MESSAGE_TABLE()

class CTestDerivedWnd : public CTestBaseWnd {
  XXX_DECLARE_RUNTIME_CLASS(CTestDerivedWnd)
  XXX_DECLARE_MESSAGE_TABLE()

 public:
  void OnDerivedUser() { g_MfcCalls.push_back("derived user"); }
  void OnRange(UINT id) { g_MfcCalls.push_back("range " + std::to_string(id)); }
  // The code is unsigned here, so -2 is logged as 4294967294. The result 5 differs from the
  // child's 9, which tells who answered.
  void OnChildNote(NMHDR* header, LRESULT* result) {
    g_MfcCalls.push_back("parent notify " + std::to_string(header->code));
    *result = 5;
  }
};

// WM_USER is listed again and hides the base entry. WM_APP is not, so its lookup goes on to the
// table of CTestBaseWnd.
XXX_IMPLEMENT_RUNTIME_CLASS(CTestDerivedWnd, CTestBaseWnd)
XXX_BEGIN_MESSAGE_TABLE(CTestDerivedWnd, CTestBaseWnd)
XXX_ON_WM(WM_USER, PFNXXXMFC_VOID, OnDerivedUser)
XXX_ON_COMMAND_RANGE(40056, 40064, OnRange)
XXX_ON_NOTIFY(static_cast<UINT>(-2), 7, OnChildNote)
XXX_END_MESSAGE_TABLE()

// A control that takes its notifications back from its parent.
class CTestChildWnd : public CWnd {
  XXX_DECLARE_MESSAGE_TABLE()

 public:
  void OnReflectedNotify(NMHDR* header, LRESULT* result) {
    g_MfcCalls.push_back("child reflected " + std::to_string(static_cast<int>(header->code)));
    *result = 9;
  }
  void OnReflectedCommand() { g_MfcCalls.push_back("child command"); }
  // Logs each message offered and swallows only the Enter key (13).
  BOOL PreTranslateMessage(MSG* message) override {
    g_MfcCalls.push_back("child pretranslate");
    return message->message == WM_KEYDOWN && message->wParam == 13 ? TRUE : FALSE;
  }
};

// The entry for -2 is there on purpose for the test: when the child stays silent, it is because
// the parent took the notification and not because the child has no handler.
XXX_BEGIN_MESSAGE_TABLE(CTestChildWnd, CWnd)
XXX_ON_NOTIFY_REFLECT(static_cast<UINT>(-106), OnReflectedNotify)
XXX_ON_NOTIFY_REFLECT(static_cast<UINT>(-2), OnReflectedNotify)
XXX_ON_CONTROL_REFLECT(5, OnReflectedCommand)
XXX_END_MESSAGE_TABLE()

// Deletes itself once its window is gone, as in-place editors do.
class CSelfDeletingWnd : public CWnd {
 public:
  // Takes pointers to the test's locals, because the object no longer exists when the results are
  // checked.
  explicit CSelfDeletingWnd(int* deleted, HWND* windowAtEnd) : m_pDeleted(deleted), m_pWindowAtEnd(windowAtEnd) {}
  ~CSelfDeletingWnd() override { ++*m_pDeleted; }
  // Runs as the last call on the object, which must come from new. No member may be touched after
  // the delete.
  void PostNcDestroy() override {
    *m_pWindowAtEnd = m_hWnd;
    // Looks up the handle saved in m_hLast, since m_hWnd is expected to be null by now.
    g_MfcCalls.push_back(FromHandlePermanent(m_hLast) == nullptr ? "post gone" : "post still mapped");
    delete this;
  }
  // The handle is saved before the base class sees WM_NCDESTROY, because that call clears m_hWnd
  // and leads to PostNcDestroy, which deletes the object. Nothing after it may use a member.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_NCDESTROY) {
      g_MfcCalls.push_back("ncdestroy");
      m_hLast = m_hWnd;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
  int* m_pDeleted;
  HWND* m_pWindowAtEnd;
  HWND m_hLast = nullptr;
};

// A window that a plain window's creation sends a message to.
HWND g_hMfcBystander = nullptr;

// Stands for a control's original procedure. The answer 77 marks that a message got this far, and
// WM_CREATE pokes the bystander while another window is still being made.
LRESULT MfcPlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER + 5) return 77;
  if (message == WM_CREATE && g_hMfcBystander != nullptr) SendMessageA(g_hMfcBystander, WM_USER, 0, 0);
  return DefWindowProcA(window, message, wParam, lParam);
}

class MfcWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_MfcCalls.clear();
    WNDCLASSA cls{};
    cls.lpfnWndProc = MfcPlainProc;
    cls.lpszClassName = "MfcWndTestPlain";
    RegisterClassA(&cls);
  }
  // The temporary objects are shared by the whole process, so they are freed here to let the next
  // test count from zero.
  void TearDown() override {
    XxxMfcFreeTemporaryObjects();
    UnregisterClassA("MfcWndTestPlain", nullptr);
  }
  // With a parent the window is a visible child, and the menu argument carries its id. Without one
  // it is a top-level window, and callers pass 0.
  static HWND Plain(HWND parent, int id) {
    return CreateWindowExA(0, "MfcWndTestPlain", "", parent != nullptr ? WS_CHILD | WS_VISIBLE : WS_OVERLAPPED, 0,
                           0, 50, 20, parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
  }
};

TEST_F(MfcWndTest, TheDerivedEntryWinsAndTheBaseTableStillServes) {
  CTestDerivedWnd window;
  ASSERT_TRUE(window.CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED, 0, 0, 100, 50, nullptr, nullptr));
  window.SendMessage(WM_USER);
  EXPECT_EQ(window.SendMessage(WM_APP, 41), 42);
  EXPECT_EQ(g_MfcCalls, (std::vector<std::string>{"derived user", "base app"}));
  // A plain base object shows that the derived table did not change the base one.
  CTestBaseWnd base;
  ASSERT_TRUE(base.CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED, 0, 0, 100, 50, nullptr, nullptr));
  g_MfcCalls.clear();
  base.SendMessage(WM_USER);
  EXPECT_EQ(g_MfcCalls, (std::vector<std::string>{"base user"}));
}

TEST_F(MfcWndTest, ACommandRangeTakesItsIdsAndNoOther) {
  CTestDerivedWnd window;
  ASSERT_TRUE(window.CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED, 0, 0, 100, 50, nullptr, nullptr));
  // Tries both ends of the range and the ids just outside: 40056 and 40064 are taken, 40055 and
  // 40065 are not.
  for (UINT id : {40055u, 40056u, 40060u, 40064u, 40065u}) window.SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
  EXPECT_EQ(g_MfcCalls, (std::vector<std::string>{"range 40056", "range 40060", "range 40064"}));
}

TEST_F(MfcWndTest, ANotificationTheParentLeavesAloneIsReflectedToTheControl) {
  CTestDerivedWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED, 0, 0, 200, 100, nullptr, nullptr));
  CTestChildWnd child;
  ASSERT_TRUE(child.Create(AfxRegisterWndClass(0), "", WS_VISIBLE, CRect(0, 0, 50, 20), &parent, 7));
  EXPECT_EQ(child.GetDlgCtrlID(), 7);
  EXPECT_EQ(parent.GetDlgItem(7), &child);
  // The header can live on the stack because SendMessage returns only after the handlers are done
  // with it.
  NMHDR endEdit{child.m_hWnd, 7, static_cast<UINT>(-106)};
  EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 7, reinterpret_cast<LPARAM>(&endEdit)), 9);
  // The parent's own entry takes -2 from id 7: the control does not see it.
  NMHDR click{child.m_hWnd, 7, static_cast<UINT>(-2)};
  EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 7, reinterpret_cast<LPARAM>(&click)), 5);
  // The low word is the id 7 and the high word the notification code. Code 5 has a reflected entry
  // in the child, while code 6 has none and logs nothing.
  parent.SendMessage(WM_COMMAND, MAKEWPARAM(7, 5), reinterpret_cast<LPARAM>(child.m_hWnd));
  parent.SendMessage(WM_COMMAND, MAKEWPARAM(7, 6), reinterpret_cast<LPARAM>(child.m_hWnd));
  EXPECT_EQ(g_MfcCalls, (std::vector<std::string>{"child reflected -106", "parent notify 4294967294", "child command"}));
}

TEST_F(MfcWndTest, SubclassingPutsTheObjectFirstAndUnsubclassingPutsTheOldProcedureBack) {
  HWND parent = Plain(nullptr, 0);
  HWND control = Plain(parent, 12);
  CWnd parentObject;
  // SubclassDlgItem looks for the control among the children of a window object, so the raw parent
  // needs one first.
  ASSERT_TRUE(parentObject.Attach(parent));
  CTestBaseWnd object;
  ASSERT_TRUE(object.SubclassDlgItem(12, &parentObject));
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(control, GWLP_WNDPROC)), &XxxMfcWndProc);
  SendMessageA(control, WM_USER, 0, 0);
  EXPECT_EQ(g_MfcCalls, (std::vector<std::string>{"base user"}));
  // What the tables leave alone reaches the old procedure.
  EXPECT_EQ(SendMessageA(control, WM_USER + 5, 0, 0), 77);
  EXPECT_EQ(CWnd::FromHandlePermanent(control), &object);
  EXPECT_EQ(object.UnsubclassWindow(), control);
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(control, GWLP_WNDPROC)), &MfcPlainProc);
  EXPECT_EQ(CWnd::FromHandlePermanent(control), nullptr);
  // No child has id 99, so nothing is subclassed. The error code is read next, before another call
  // can change it.
  EXPECT_FALSE(object.SubclassDlgItem(99, &parentObject));
  EXPECT_EQ(GetLastError(), ERROR_CONTROL_ID_NOT_FOUND);
  // Lets go of the handle without destroying the window, which is then destroyed directly.
  parentObject.Detach();
  DestroyWindow(parent);
}

TEST_F(MfcWndTest, ASelfDeletingObjectEndsOnceAfterItsWindowIsGone) {
  HWND parent = Plain(nullptr, 0);
  int deleted = 0;
  HWND windowAtEnd = reinterpret_cast<HWND>(1);
  auto* editor = new CSelfDeletingWnd(&deleted, &windowAtEnd);
  ASSERT_TRUE(editor->Create(AfxRegisterWndClass(0), "", WS_VISIBLE, CRect(0, 0, 40, 16),
                             CWnd::FromHandle(parent), 3));
  // Saved now because the editor is deleted during DestroyWindow below and must not be read after
  // it.
  HWND window = editor->m_hWnd;
  // Destroying the parent takes the child window with it, and so ends the object without a direct
  // call on it.
  DestroyWindow(parent);
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(windowAtEnd, nullptr);
  EXPECT_EQ(g_MfcCalls, (std::vector<std::string>{"ncdestroy", "post gone"}));
  EXPECT_EQ(CWnd::FromHandlePermanent(window), nullptr);
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(MfcWndTest, AnObjectBeingCreatedBindsOnlyToItsOwnWindow) {
  // A window of the library's class without an object, told something
  // while another class's window is made for an object.
  g_hMfcBystander = CreateWindowExA(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                    nullptr, nullptr);
  ASSERT_NE(g_hMfcBystander, nullptr);
  CTestBaseWnd object;
  // While this runs, MfcPlainProc gets WM_CREATE and sends WM_USER to the bystander. If the object
  // took the first window that reached the library's procedure, it would bind to the bystander.
  const BOOL created = object.CreateEx(0, "MfcWndTestPlain", "", WS_OVERLAPPED, 0, 0, 50, 20, nullptr, nullptr);
  HWND bystander = g_hMfcBystander;
  // Cleared before the next assertion, which may leave the test early. Otherwise plain windows
  // made by later tests would still send to this handle.
  g_hMfcBystander = nullptr;
  ASSERT_TRUE(created);
  EXPECT_NE(object.m_hWnd, bystander);
  EXPECT_EQ(CWnd::FromHandlePermanent(bystander), nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(object.m_hWnd), &object);
  // The other class's window is subclassed into its object once made.
  object.SendMessage(WM_USER);
  // A single entry: the bystander has no object, so the message it got during creation was not
  // logged.
  EXPECT_EQ(g_MfcCalls, (std::vector<std::string>{"base user"}));
  DestroyWindow(bystander);
}

TEST_F(MfcWndTest, TemporaryObjectsLastUntilFreedAndGiveWayToPermanentOnes) {
  HWND window = Plain(nullptr, 0);
  CWnd* temporary = CWnd::FromHandle(window);
  ASSERT_NE(temporary, nullptr);
  // A second lookup gives the same temporary object and not a new one.
  EXPECT_EQ(CWnd::FromHandle(window), temporary);
  EXPECT_EQ(CWnd::FromHandlePermanent(window), nullptr);
  EXPECT_EQ(XxxMfcTemporaryObjectCount(), 1);
  XxxMfcFreeTemporaryObjects();
  EXPECT_EQ(XxxMfcTemporaryObjectCount(), 0);
  // Called only to put a temporary object in the map again. The earlier pointer is dead since the
  // objects were freed.
  CWnd::FromHandle(window);
  CWnd permanent;
  ASSERT_TRUE(permanent.Attach(window));
  // Attaching a permanent object removes the temporary one for the same window.
  EXPECT_EQ(XxxMfcTemporaryObjectCount(), 0);
  EXPECT_EQ(CWnd::FromHandle(window), &permanent);
  CWnd second;
  // A window can have only one permanent object, so a second Attach fails.
  EXPECT_FALSE(second.Attach(window));
  EXPECT_TRUE(permanent.DestroyWindow());
  EXPECT_EQ(permanent.m_hWnd, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(window), nullptr);
}

TEST_F(MfcWndTest, PreTranslationWalksUpFromTheMessagesWindow) {
  CTestDerivedWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED, 0, 0, 200, 100, nullptr, nullptr));
  CTestChildWnd child;
  ASSERT_TRUE(child.Create(AfxRegisterWndClass(0), "", WS_VISIBLE, CRect(0, 0, 50, 20), &parent, 8));
  // A plain window with no object of its own, so the walk has to go up to find the child's
  // override.
  HWND grandchild = Plain(child.m_hWnd, 1);
  MSG enter{grandchild, WM_KEYDOWN, 13, 0, 0, {0, 0}};
  EXPECT_TRUE(XxxMfcPreTranslateMessage(&enter));
  MSG letter{grandchild, WM_KEYDOWN, 'A', 0, 0, {0, 0}};
  EXPECT_FALSE(XxxMfcPreTranslateMessage(&letter));
  // One entry per message. Enter stops at the child, and the letter is offered to it once and then
  // left for normal handling.
  EXPECT_EQ(g_MfcCalls, (std::vector<std::string>{"child pretranslate", "child pretranslate"}));
}

TEST_F(MfcWndTest, RunTimeClassesAndGeneratedClassNames) {
  CTestDerivedWnd derived;
  EXPECT_TRUE(derived.IsKindOf(RUNTIME_CLASS(CTestBaseWnd)));
  EXPECT_TRUE(derived.IsKindOf(RUNTIME_CLASS(CWnd)));
  EXPECT_TRUE(derived.IsKindOf(RUNTIME_CLASS(CObject)));
  CTestBaseWnd base;
  // The relation runs only upwards: a base object is not of the derived kind.
  EXPECT_FALSE(base.IsKindOf(RUNTIME_CLASS(CTestDerivedWnd)));
  EXPECT_STREQ(derived.GetRuntimeClass()->m_lpszClassName, "CTestDerivedWnd");
  LPCSTR first = AfxRegisterWndClass(0x0840, nullptr, nullptr, nullptr);
  ASSERT_NE(first, nullptr);
  // The same style with default arguments gives back the very same pointer, so the name outlives
  // the call that made it.
  EXPECT_EQ(AfxRegisterWndClass(0x0840), first);
  LPCSTR other = AfxRegisterWndClass(0x0008);
  ASSERT_NE(other, nullptr);
  EXPECT_STRNE(first, other);
  WNDCLASSA info{};
  ASSERT_TRUE(GetClassInfoA(nullptr, first, &info));
  EXPECT_EQ(info.style, 0x0840u);
  // A writable array, because the command line parameter is not a pointer to const text.
  char commandLine[] = "-data x";
  EXPECT_TRUE(AfxWinInit(reinterpret_cast<HINSTANCE>(0x400000), nullptr, commandLine, 1));
  EXPECT_EQ(AfxGetInstanceHandle(), reinterpret_cast<HINSTANCE>(0x400000));
  EXPECT_STREQ(XxxAfxGetCommandLine(), "-data x");
  // Replaces the test's values, as commandLine is a local array that ends with this test.
  AfxWinInit(nullptr, nullptr, nullptr, 0);
}

}  // namespace
