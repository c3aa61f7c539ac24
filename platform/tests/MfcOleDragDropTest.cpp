// Drag and drop inside the process: a drag from one window to another
// delivers the cached block to the target with the effect it chose, Ctrl
// makes it a copy, Escape cancels with no drop, and data offered from
// outside is refused unread.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/mfc/MfcArchive.h"
#include "platform/mfc/MfcOleDragDrop.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32TestInput.h"

namespace {

constexpr CLIPFORMAT kMfcTreeFormat = 0xC123;

std::vector<std::function<void()>> g_MfcDragSteps;
std::size_t g_MfcNextDragStep = 0;

// Runs one step per pump, so the drag handles one input before the next arrives. After the last
// step it does nothing; the script itself must end the drag.
void MfcRunDragStep(void*) {
  if (g_MfcNextDragStep < g_MfcDragSteps.size()) g_MfcDragSteps[g_MfcNextDragStep++]();
}

// Answers move, or copy with Ctrl, inside its window; reads the dropped
// block as a count and a text.
class CTreeTarget : public COleDropTarget {
 public:
  // The effect returned here does not settle the drag: OnDragOver follows at the same point and
  // gives the effect that counts.
  DROPEFFECT OnDragEnter(CWnd*, COleDataObject* data, DWORD, CPoint) override {
    m_events.push_back("enter");
    m_bOffered = data->IsDataAvailable(kMfcTreeFormat) != FALSE;
    return DROPEFFECT_NONE;
  }
  DROPEFFECT OnDragOver(CWnd*, COleDataObject*, DWORD keyState, CPoint point) override {
    m_events.push_back("over " + std::to_string(point.x) + "," + std::to_string(point.y));
    if (!m_bOffered) return DROPEFFECT_NONE;
    return (keyState & MK_CONTROL) != 0 ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
  }
  void OnDragLeave(CWnd*) override { m_events.push_back("leave"); }
  BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT effect, CPoint) override {
    m_events.push_back(effect == DROPEFFECT_COPY ? "drop copy" : "drop move");
    HGLOBAL block = data->GetGlobalData(kMfcTreeFormat);
    if (block == nullptr) return FALSE;
    CSharedFile file;
    file.SetHandle(block, FALSE);
    CArchive archive(&file, CArchive::load);
    // Reads in the order SetUp wrote: the count first, then the text. The other order would take
    // the count's bytes for a string.
    archive >> m_dwCount >> m_strText;
    // The file gives the block up before it is freed by hand; otherwise its destructor would free
    // it a second time.
    file.Detach();
    GlobalFree(block);
    return TRUE;
  }
  std::vector<std::string> m_events;
  bool m_bOffered = false;
  DWORD m_dwCount = 0;
  CString m_strText;
};

class MfcOleDragDropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old steps may refer to locals of a finished test, so they are dropped before a new hook
    // is set.
    g_MfcDragSteps.clear();
    g_MfcNextDragStep = 0;
    ASSERT_TRUE(m_source.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                                  nullptr));
    // The windows lie apart, at 0 to 100 and 300 to 400 across, so a point is over one of them at
    // most.
    ASSERT_TRUE(m_target.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 300, 0, 100, 100, nullptr,
                                  nullptr));
    ASSERT_TRUE(m_drop.Register(&m_target));
    m_source.SetFocus();
    // The drag data as a tree list writes it.
    CSharedFile file;
    {
      // The archive buffers what it writes and flushes it when it closes. The inner scope closes
      // it before Detach takes the block.
      CArchive archive(&file, CArchive::store);
      archive << static_cast<DWORD>(3) << CString("Force 1");
    }
    // The data source owns the block from here on and keeps it cached, so one block serves all the
    // drags of a test.
    m_data.CacheGlobalData(kMfcTreeFormat, file.Detach());
    XxxSetPumpHook(MfcRunDragStep, nullptr);
  }
  void TearDown() override {
    XxxSetPumpHook(nullptr, nullptr);
    XxxMfcFreeTemporaryObjects();
  }
  CWnd m_source;
  CWnd m_target;
  CTreeTarget m_drop;
  COleDataSource m_data;
};

TEST_F(MfcOleDragDropTest, ADropDeliversTheCachedDataWithTheEffectTheTargetChose) {
  struct SCase {
    UINT uModifiers;
    DROPEFFECT allowed;
    DROPEFFECT expected;
    const char* pszDrop;
  };
  const SCase cases[] = {
      {0, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, DROPEFFECT_MOVE, "drop move"},
      {XXX_INPUT_CONTROL, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, DROPEFFECT_COPY, "drop copy"},
      // A source that allows copying only is not moved from.
      {0, DROPEFFECT_COPY, DROPEFFECT_NONE, nullptr},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.expected);
    m_drop.m_events.clear();
    m_drop.m_dwCount = 0;
    // The runner's index is rewound for the new script; left at 4, no step would run in the second
    // case.
    g_MfcNextDragStep = 0;
    // The first move stays over the source window, which has no drop target, so it adds no event.
    g_MfcDragSteps = {[&] { XxxTestMouseMove(m_source.m_hWnd, 50, 50); },
                      [&] { XxxTestMouseMove(m_target.m_hWnd, 10, 20, c.uModifiers); },
                      [&] { XxxTestMouseMove(m_target.m_hWnd, 12, 22, c.uModifiers); },
                      [&] { XxxTestMouseUp(m_target.m_hWnd, 12, 22, c.uModifiers); }};
    EXPECT_EQ(m_data.DoDragDrop(c.allowed), c.expected);
    std::vector<std::string> expected = {"enter", "over 10,20", "over 12,22"};
    expected.push_back(c.pszDrop != nullptr ? c.pszDrop : "leave");
    EXPECT_EQ(m_drop.m_events, expected);
    EXPECT_EQ(m_drop.m_dwCount, c.pszDrop != nullptr ? 3u : 0u);
    if (c.pszDrop != nullptr) {
      EXPECT_EQ(m_drop.m_strText, CString("Force 1"));
    }
    // The drag gives up the mouse capture whether it ended in a drop or not.
    EXPECT_EQ(GetCapture(), nullptr);
  }
}

TEST_F(MfcOleDragDropTest, EscapeCancelsWithNoDrop) {
  g_MfcDragSteps = {[&] { XxxTestMouseMove(m_target.m_hWnd, 10, 20); }, [] { XxxTestKey(VK_ESCAPE); }};
  EXPECT_EQ(m_data.DoDragDrop(), DROPEFFECT_NONE);
  // The target was entered, so a cancelled drag still sends it the leave that lets it tidy up.
  EXPECT_EQ(m_drop.m_events, (std::vector<std::string>{"enter", "over 10,20", "leave"}));
  EXPECT_EQ(m_drop.m_dwCount, 0u);
  // A drag with nothing left to end it headless is cancelled too.
  XxxSetPumpHook(nullptr, nullptr);
  m_drop.m_events.clear();
  EXPECT_EQ(m_data.DoDragDrop(), DROPEFFECT_NONE);
  EXPECT_TRUE(m_drop.m_events.empty());
}

TEST_F(MfcOleDragDropTest, TheDataObjectOfAnEndedDragOffersNothing) {
  // Kept past its drag, a data object no longer reaches the source's blocks.
  struct SKeeper : COleDropTarget {
    DROPEFFECT OnDragEnter(CWnd*, COleDataObject* data, DWORD, CPoint) override {
      // Copies the object on purpose, so that the copy is still there after the drag has ended.
      m_kept = *data;
      return DROPEFFECT_NONE;
    }
    COleDataObject m_kept;
  } keeper;
  // The fixture's target gives up the window first, so that the keeper can be registered for it.
  m_drop.Revoke();
  ASSERT_TRUE(keeper.Register(&m_target));
  g_MfcDragSteps = {[&] { XxxTestMouseMove(m_target.m_hWnd, 5, 5); }, [] { XxxTestKey(VK_ESCAPE); }};
  m_data.DoDragDrop();
  EXPECT_FALSE(keeper.m_kept.IsDataAvailable(kMfcTreeFormat));
  EXPECT_EQ(keeper.m_kept.GetGlobalData(kMfcTreeFormat), nullptr);
}

// Claims to have the very format the target accepts, so a refusal cannot come from a format that
// does not match. The counters show whether it was consulted at all.
struct SForeignData : IXxxForeignDragData {
  bool HasFormat(CLIPFORMAT format) override {
    ++iAsked;
    return format == kMfcTreeFormat;
  }
  HGLOBAL Read(CLIPFORMAT) override {
    ++iRead;
    return nullptr;
  }
  int iAsked = 0;
  int iRead = 0;
};

TEST_F(MfcOleDragDropTest, DataOfferedFromOutsideIsRefusedUnread) {
  SForeignData foreign;
  // The point lies inside the target window, which starts at x = 300, so the refusal is not a
  // miss.
  EXPECT_EQ(XxxMfcOfferForeignDrag(m_target.m_hWnd, POINT{310, 10}, &foreign), DROPEFFECT_NONE);
  EXPECT_EQ(foreign.iRead, 0);
  // Not even the format is asked for, and the target's handlers hear nothing of the drag.
  EXPECT_EQ(foreign.iAsked, 0);
  EXPECT_TRUE(m_drop.m_events.empty());
}

}  // namespace
