// The document's undo buffer with a recording action, a fake view state and
// the message-box answerer.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/memory/MemoryControl.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/tests/RefusingMemoryControl.h"
#include "platform/win32/Win32MessageBox.h"

namespace {

// Each block holds one int: the index of a cell in the action's state and
// the value to exchange with it.
struct SUndoCell {
  int index;
  // Before a replay this is the value to put back, and after it the value that was replaced, so
  // one block serves undo and redo in turn.
  int value;
};

// Stands in for an editing tool: a replay swaps the block's value with a cell of state, and the
// order of calls and releases is kept for the tests to compare.
class CRecordingAction : public CEditAction {
 public:
  bool ApplyUndoData(CEditorView* /*view*/, void* data, std::int32_t value, int mode) override {
    // Noted before anything can fail, so a refused replay appears in calls too.
    calls.push_back({mode, value});
    // The begin and end calls carry no block. They return before the countdown, so failOnCall
    // counts blocks alone.
    if (data == nullptr) return true;
    // With failOnCall at 3 the third block finds 1, drops it to 0 and fails without touching
    // state. At 0 the countdown is off, so the replays that roll back afterwards succeed.
    if (failOnCall > 0 && --failOnCall == 0) return false;
    auto* cell = static_cast<SUndoCell*>(data);
    std::swap(state[std::size_t(cell->index)], cell->value);
    return true;
  }
  void ReleaseUndoData(void* /*data*/, std::int32_t value) override { released.push_back(value); }

  struct SCall {
    int mode;
    std::int32_t value;
  };
  std::vector<SCall> calls;
  std::vector<std::int32_t> released;
  std::vector<int> state = std::vector<int>(8, 0);
  int failOnCall = 0;  // the n-th block replay from now fails
};

class CTestDocument : public CEditorDocument {
 public:
  std::vector<bool> titles;
  std::vector<std::string> viewCalls;
  float camera[3] = {1.0f, 2.0f, 3.0f};
  int map = 0;

 protected:
  void GetViewState(float point[3], std::int32_t* mapIndex) override {
    // Sized by camera because point is a pointer here, whose own size would copy too little or too
    // much.
    std::memcpy(point, camera, sizeof(camera));
    *mapIndex = map;
  }
  void RestoreViewState(const float point[3], std::int32_t mapIndex) override {
    // A map change is logged only if the map differs, and before the camera, so viewCalls shows
    // the order of the two steps.
    if (mapIndex != map) viewCalls.push_back("SelectMap " + std::to_string(mapIndex));
    viewCalls.push_back("Camera " + std::to_string(int(point[0])));
    map = mapIndex;
  }
  void UpdateTitle(bool modified) override { titles.push_back(modified); }
};

struct SBox {
  HWND owner;
  std::string text;
  std::string caption;
  UINT type;
};

// Connects the document to recording hooks: message boxes are answered from answer and kept in
// boxes, and the states of the undo and redo commands land in two flags. Tests make edits through
// Change and then inspect the document's counters and the action's state.
class UndoBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The limits are global, so they are set to their defaults before and after each test.
    g_UndoLimits = SUndoLimits{};
    XxxSetMessageBoxAnswerer(&UndoBufferTest::Answer, this);
    XxxSetMessageBoxLogger([](void*, LPCSTR) {}, nullptr);
    SetEnableCommandHook(
        [](void* context, UINT command, bool enable) {
          auto* self = static_cast<UndoBufferTest*>(context);
          if (command == kCommandUndo) self->undoEnabled = enable;
          if (command == kCommandRedo) self->redoEnabled = enable;
        },
        this);
    // Serves as a recognisable owner to compare with the one a message box receives; no such
    // window exists.
    doc.mainWindow = reinterpret_cast<HWND>(0x1234);
  }
  void TearDown() override {
    XxxSetMessageBoxAnswerer(nullptr, nullptr);
    XxxSetMessageBoxLogger(nullptr, nullptr);
    // These hooks were given a pointer to the fixture and must not outlive it.
    SetEnableCommandHook(nullptr, nullptr);
    g_UndoLimits = SUndoLimits{};
  }
  static int Answer(void* context, HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    auto* self = static_cast<UndoBufferTest*>(context);
    // The texts are copied into strings because the pointers need not stay valid after the call.
    self->boxes.push_back({owner, text, caption, type});
    return self->answer;
  }

  // One action setting cell index to value, with blocks blocks.
  void Change(int index, int value, int blocks = 1, const char* name = "Change") {
    // The 7 comes back as the value of the action's begin and end calls, which tells them from
    // blocks, numbered from 100.
    ASSERT_TRUE(doc.BeginUndoAction(&action, 7, false, name));
    for (int i = 0; i < blocks; ++i) {
      void* data = nullptr;
      ASSERT_TRUE(doc.AddUndoData(&action, sizeof(SUndoCell), &data, 100 + i, false));
      ASSERT_NE(data, nullptr);
      auto* cell = static_cast<SUndoCell*>(data);
      cell->index = index + i;
      // The old value goes into the block before state changes. Change(0, 5, 3) stores 0 for cells
      // 0 to 2 under values 100 to 102 and then sets the cells to 5.
      cell->value = action.state[std::size_t(index + i)];
      action.state[std::size_t(index + i)] = value;
    }
    doc.EndUndoAction();
  }

  CRecordingAction action;
  // Declared after action and so destroyed before it: the document's stored undo actions still
  // refer to action while they are freed.
  CTestDocument doc;
  std::vector<SBox> boxes;
  int answer = IDYES;
  bool undoEnabled = false;
  bool redoEnabled = false;
};

// Beginning an action must not throw away the redoable ones yet, because without a block there is
// nothing to record. Both earlier actions remain, one on each side, and the title isn't updated.
TEST_F(UndoBufferTest, ActionWithoutBlocksLeavesNoTrace) {
  Change(0, 1);
  Change(1, 2);
  doc.Undo();
  auto titles = doc.titles.size();
  ASSERT_TRUE(doc.BeginUndoAction(&action, 0, false, "Empty"));
  doc.EndUndoAction();
  EXPECT_EQ(doc.actionCount, 2u);
  EXPECT_EQ(doc.undoCount, 1u);
  EXPECT_EQ(doc.redoCount, 1u);
  EXPECT_EQ(doc.titles.size(), titles);
  EXPECT_EQ(doc.stateFlags & kDocRecording, 0u);
  doc.Redo();
  EXPECT_EQ(action.state[1], 2);
}

TEST_F(UndoBufferTest, UndoRedoExchangeAndLabels) {
  Change(0, 5, 3, "Terrain leveling");
  EXPECT_EQ(action.state[0], 5);
  char label[64];
  doc.UndoLabel(label, sizeof(label));
  EXPECT_STREQ(label, "&Undo: Terrain leveling");
  doc.RedoLabel(label, sizeof(label));
  EXPECT_STREQ(label, "&Redo");
  action.calls.clear();
  doc.Undo();
  EXPECT_EQ(action.state[0], 0);
  EXPECT_EQ(action.state[2], 0);
  // One begin, three blocks and one end make five calls.
  ASSERT_EQ(action.calls.size(), 5u);
  EXPECT_EQ(action.calls[0].mode, kUndoModeUndoBegin);
  EXPECT_EQ(action.calls[0].value, 7);
  EXPECT_EQ(action.calls[1].value, 102);  // newest block first
  EXPECT_EQ(action.calls[4].mode, kUndoModeUndoEnd);
  doc.RedoLabel(label, sizeof(label));
  EXPECT_STREQ(label, "&Redo: Terrain leveling");
  // The sole action has moved to the redo side, so there is nothing left to undo.
  EXPECT_FALSE(undoEnabled);
  EXPECT_TRUE(redoEnabled);
  action.calls.clear();
  doc.Redo();
  EXPECT_EQ(action.state[1], 5);
  EXPECT_EQ(action.calls[0].mode, kUndoModeRedoBegin);
  EXPECT_EQ(action.calls[1].value, 100);  // oldest block first
  EXPECT_TRUE(undoEnabled);
  EXPECT_FALSE(redoEnabled);
}

// The saved state was the one with value 2. Undoing and then changing to 3 discards the way back
// to it, so no later undo may report the document as unmodified, even with equal counts.
TEST_F(UndoBufferTest, SavedStateAmongDiscardedRedoStaysModified) {
  Change(0, 1);
  Change(0, 2);
  doc.MarkSaved();
  EXPECT_FALSE(doc.IsModified());
  doc.Undo();
  Change(0, 3);  // discards the saved state's action
  EXPECT_EQ(doc.savedMarker, kUndoSavedNone);
  EXPECT_EQ(doc.actionCount, 2u);
  EXPECT_TRUE(doc.IsModified());
  doc.Undo();
  EXPECT_TRUE(doc.IsModified());
}

TEST_F(UndoBufferTest, SaveChangeUndoRedoFollowsTitle) {
  Change(0, 1);
  doc.MarkSaved();
  doc.titles.clear();
  Change(0, 2);
  doc.Undo();
  doc.Redo();
  // The change leaves the saved state, the undo returns to it and the redo leaves it again.
  EXPECT_EQ(doc.titles, (std::vector<bool>{true, false, true}));
}

TEST_F(UndoBufferTest, MaximumOneKeepsOnlyTheNewest) {
  g_UndoLimits.maxActions = 1;
  for (int i = 1; i <= 3; ++i) {
    Change(0, i);
    EXPECT_EQ(doc.actionCount, 1u);
    EXPECT_TRUE(undoEnabled);
    EXPECT_FALSE(redoEnabled);
  }
  // Three changes with room for one release the two older blocks.
  EXPECT_EQ(action.released.size(), 2u);
  doc.Undo();
  // The kept action leads from 2 to 3, so one undo gives 2 and not the initial 0.
  EXPECT_EQ(action.state[0], 2);
}

// A maximum of 0 acts like 1: the newest action is never dropped, and undo stays available after
// every change.
TEST_F(UndoBufferTest, MaximumZeroKeepsOneAsWell) {
  g_UndoLimits.maxActions = 0;
  for (int i = 1; i <= 3; ++i) {
    Change(0, i);
    EXPECT_EQ(doc.actionCount, 1u);
    EXPECT_TRUE(undoEnabled);
    EXPECT_FALSE(redoEnabled);
  }
  EXPECT_EQ(action.released.size(), 2u);
  doc.Undo();
  EXPECT_EQ(action.state[0], 2);
}

TEST_F(UndoBufferTest, MemoryLimitKeepsOneOversizedAction) {
  g_UndoLimits.limitByMemory = true;
  g_UndoLimits.memoryKilobytes = 1;
  Change(0, 1);
  ASSERT_TRUE(doc.BeginUndoAction(&action, 0, false, "Big"));
  void* data = nullptr;
  ASSERT_TRUE(doc.AddUndoData(&action, 4096, &data, 0, false));
  std::memset(data, 0, 4096);
  doc.EndUndoAction();
  EXPECT_EQ(doc.actionCount, 1u);
  EXPECT_EQ(doc.undoCount, 1u);
  // 64 + 4096 + 20 = 4180 bytes, well over the limit of 1024. The older action is dropped for it,
  // but the newest is kept whatever its size.
  EXPECT_EQ(doc.newestAction->size, 64u + 4096u + 20u);
}

TEST_F(UndoBufferTest, UndoAndRedoDoNothingWhileRecording) {
  Change(0, 1);
  ASSERT_TRUE(doc.BeginUndoAction(&action, 0, false, "Drag"));
  doc.Undo();
  EXPECT_EQ(action.state[0], 1);
  EXPECT_EQ(doc.undoCount, 1u);
  // Cancelling ends the recording and removes the empty action, after which the same Undo call
  // takes effect.
  doc.CancelUndoAction();
  doc.Undo();
  EXPECT_EQ(action.state[0], 0);
  doc.Redo();
  ASSERT_TRUE(doc.BeginUndoAction(&action, 0, false, "Drag"));
  doc.Redo();
  EXPECT_EQ(doc.redoCount, 0u);
  doc.EndUndoAction();
}

TEST_F(UndoBufferTest, UndoFirstSelectsTheRecordedMapAndCamera) {
  doc.map = 2;
  doc.camera[0] = 40.0f;
  Change(0, 1);
  // The view has moved to map 0 since the change, so the undo must first go back to map 2, where
  // the change was made.
  doc.map = 0;
  doc.Undo();
  EXPECT_EQ(doc.viewCalls, (std::vector<std::string>{"SelectMap 2", "Camera 40"}));
}

// Leaves the replay to the base class. The test below stores text in its block, which
// CRecordingAction would take for a cell index when the action is cancelled.
class CPlainAction : public CEditAction {};

TEST_F(UndoBufferTest, GrowKeepsAddressAtSameSizeAndMovesData) {
  CPlainAction plain;
  ASSERT_TRUE(doc.BeginUndoAction(&plain, 0, false, "Grow"));
  void* data = nullptr;
  ASSERT_TRUE(doc.AddUndoData(&plain, 8, &data, 0, false));
  std::memcpy(data, "abcdefg", 8);
  void* same = data;
  EXPECT_TRUE(doc.GrowUndoData(8, &same));
  EXPECT_EQ(same, data);
  // A pointer that isn't the recorded block's data is refused, so callers have to pass the address
  // they were last given.
  void* other = nullptr;
  EXPECT_FALSE(doc.GrowUndoData(16, &other));
  // Growing may move the block, so the pointer is updated through the argument, and the old
  // address in data must not be used afterwards.
  EXPECT_TRUE(doc.GrowUndoData(4000, &same));
  EXPECT_STREQ(static_cast<char*>(same), "abcdefg");
  // The new size replaces the old 8 bytes in the total instead of being added to them.
  EXPECT_EQ(doc.recording->size, 64u + 4000u + 20u);
  EXPECT_EQ(doc.recording->newestBlock->Data(), same);
  doc.CancelUndoAction();
}

TEST_F(UndoBufferTest, FailedReplayRollsBackAndCanBeRetried) {
  Change(0, 9, 5);
  action.calls.clear();
  action.failOnCall = 3;  // the third block replayed
  doc.Undo();
  EXPECT_EQ(action.state, (std::vector<int>{9, 9, 9, 9, 9, 0, 0, 0}));
  std::vector<int> modes;
  std::vector<std::int32_t> values;
  for (auto& call : action.calls) {
    modes.push_back(call.mode);
    values.push_back(call.value);
  }
  EXPECT_EQ(modes, (std::vector<int>{1, 0, 0, 0, 0, 0, 2}));
  // Blocks 104 and 103 are exchanged and 102 refuses. 103 and 104 are then exchanged back, latest
  // first, which restores the 9s. The 7 at both ends belongs to the begin and end calls.
  EXPECT_EQ(values, (std::vector<std::int32_t>{7, 104, 103, 102, 103, 104, 7}));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Insufficient space to undo this action");
  EXPECT_EQ(boxes[0].owner, doc.mainWindow);
  EXPECT_EQ(boxes[0].caption, "Error");  // the system's text for a box given none
  EXPECT_EQ(boxes[0].type, UINT(MB_OK | MB_ICONERROR));
  // The failed action stays on the undo side, so the next Undo can try the whole of it again.
  EXPECT_EQ(doc.undoCount, 1u);
  doc.Undo();
  EXPECT_EQ(action.state, std::vector<int>(8, 0));
  EXPECT_EQ(doc.redoCount, 1u);
}

TEST_F(UndoBufferTest, CancelReplaysNewestFirstAndFrees) {
  Change(0, 1);
  ASSERT_TRUE(doc.BeginUndoAction(&action, 3, false, "Drag"));
  for (int i = 0; i < 2; ++i) {
    void* data = nullptr;
    ASSERT_TRUE(doc.AddUndoData(&action, sizeof(SUndoCell), &data, 10 + i, false));
    *static_cast<SUndoCell*>(data) = {4 + i, 0};
    action.state[std::size_t(4 + i)] = 6;
  }
  action.calls.clear();
  doc.CancelUndoAction();
  EXPECT_EQ(action.state[4], 0);
  EXPECT_EQ(action.state[5], 0);
  // One begin, the two blocks 11 and 10, and one end. The action is then dropped, which leaves the
  // one from Change.
  ASSERT_EQ(action.calls.size(), 4u);
  EXPECT_EQ(action.calls[0].mode, kUndoModeCancelBegin);
  EXPECT_EQ(action.calls[1].value, 11);
  EXPECT_EQ(action.calls[3].mode, kUndoModeCancelEnd);
  EXPECT_EQ(doc.actionCount, 1u);
  EXPECT_EQ(doc.stateFlags, 0u);
}

// If the changes can't be taken back, the action must not be lost with them: it is stored like a
// finished one, and a later undo restores the cell.
TEST_F(UndoBufferTest, FailedCancelStoresTheActionAsOrdinary) {
  ASSERT_TRUE(doc.BeginUndoAction(&action, 3, false, "Drag"));
  void* data = nullptr;
  ASSERT_TRUE(doc.AddUndoData(&action, sizeof(SUndoCell), &data, 10, false));
  *static_cast<SUndoCell*>(data) = {0, 0};
  action.state[0] = 6;
  action.failOnCall = 1;
  doc.CancelUndoAction();
  EXPECT_EQ(doc.actionCount, 1u);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Insufficient space to cancel this action");
  doc.Undo();
  EXPECT_EQ(action.state[0], 0);
}

// Of the 100 actions, trimming to 10 keeps those setting 91 to 100, so ten undos end at 90. The
// saved value 3 can no longer be reached, and the document stays modified even at the bottom of
// the list.
TEST_F(UndoBufferTest, TrimAfterSavingLeavesTheDocumentModified) {
  for (int i = 1; i <= 3; ++i) Change(0, i);
  doc.MarkSaved();
  for (int i = 4; i <= 100; ++i) Change(0, i);
  EXPECT_EQ(doc.actionCount, 100u);
  g_UndoLimits.maxActions = 10;
  doc.TrimUndo();
  EXPECT_EQ(doc.actionCount, 10u);
  EXPECT_EQ(doc.undoCount, 10u);
  EXPECT_TRUE(doc.IsModified());
  for (int i = 0; i < 10; ++i) doc.Undo();
  EXPECT_EQ(doc.undoCount, 0u);
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(action.state[0], 90);
}

// Here the trim takes from the redo end: one of the two redoable actions goes, and the marker at 2
// still names a state the document can be in.
TEST_F(UndoBufferTest, TrimOfRedoAboveTheMarkerKeepsIt) {
  for (int i = 1; i <= 4; ++i) Change(0, i);
  doc.Undo();
  doc.Undo();
  doc.MarkSaved();  // saved at 2, two redoable above
  g_UndoLimits.maxActions = 3;
  doc.TrimUndo();
  EXPECT_EQ(doc.actionCount, 3u);
  EXPECT_EQ(doc.redoCount, 1u);
  EXPECT_EQ(doc.savedMarker, 2u);
  EXPECT_FALSE(doc.IsModified());
}

// Adds a memory control that refuses allocations on request, so a test can choose the exact call
// that runs out of memory.
class UndoAllocationTest : public UndoBufferTest {
 protected:
  void SetUp() override {
    UndoBufferTest::SetUp();
    saved = g_pMemoryControl;
    control = std::make_unique<CRefusingMemoryControl>(saved);
    failing = control.get();
    g_pMemoryControl = failing;
  }
  void TearDown() override {
    // Put back first: the refusing control is a member of this class and is destroyed before the
    // base class's document, which still has blocks to free.
    g_pMemoryControl = saved;
    UndoBufferTest::TearDown();
  }
  CMemoryControl* saved = nullptr;
  std::unique_ptr<CRefusingMemoryControl> control;
  CRefusingMemoryControl* failing = nullptr;
};

TEST_F(UndoAllocationTest, YesToContinueForANewActionClearsHistory) {
  Change(0, 1);
  doc.MarkSaved();
  failing->failing = true;
  answer = IDYES;
  ASSERT_TRUE(doc.BeginUndoAction(&action, 0, true, "Change"));
  // Starts as a non-null value, so the check below proves that AddUndoData cleared it.
  void* data = reinterpret_cast<void*>(1);
  // Success with a null block means the change may go ahead unrecorded, so callers have to test
  // the pointer before they write to it.
  EXPECT_TRUE(doc.AddUndoData(&action, 8, &data, 0, true));
  EXPECT_EQ(data, nullptr);
  doc.EndUndoAction();
  failing->failing = false;
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "Insufficient space in the Undo buffer to save this action. Do you want to continue?");
  EXPECT_EQ(boxes[0].type, UINT(MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ(boxes[0].caption, "Error");  // the system's text for a box given none
  // The change was made without a record, so the old history no longer fits the document: it is
  // cleared together with the saved marker.
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(doc.savedMarker, kUndoSavedNone);
  EXPECT_EQ(doc.actionCount, 0u);
  EXPECT_FALSE(undoEnabled);
  EXPECT_EQ(doc.stateFlags, 0u);
  EXPECT_EQ(doc.titles.back(), true);
}

// Without ask the box merely informs and the action is refused whatever the answer. With ask, No
// refuses it too. In both cases the existing history survives, unlike after Yes.
TEST_F(UndoAllocationTest, AnswersToTheAllocationQuestions) {
  struct SCase {
    bool ask;
    int answer;
    bool begins;
    const char* text;
  } cases[] = {
      {false, IDYES, false, "Insufficient space in the Undo buffer to save this action."},
      {true, IDNO, false, "Insufficient space in the Undo buffer to save this action. Do you want to continue?"},
  };
  for (const SCase& c : cases) {
    boxes.clear();
    Change(0, 1);
    failing->failing = true;
    answer = c.answer;
    EXPECT_EQ(doc.BeginUndoAction(&action, 0, c.ask, "Change"), c.begins);
    failing->failing = false;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(doc.stateFlags, 0u);
    EXPECT_EQ(doc.actionCount, 1u);
    // Empties the history so that the next case again counts a single action.
    doc.ClearUndo();
  }
}

// With no question to ask, the document cancels the action on its own: the block already recorded
// is replayed, which takes cell 0 from 5 back to 0.
TEST_F(UndoAllocationTest, BlockFailureWithoutAskCancelsTheAction) {
  ASSERT_TRUE(doc.BeginUndoAction(&action, 0, false, "Change"));
  void* data = nullptr;
  ASSERT_TRUE(doc.AddUndoData(&action, sizeof(SUndoCell), &data, 0, false));
  *static_cast<SUndoCell*>(data) = {0, 0};
  action.state[0] = 5;
  failing->failing = true;
  EXPECT_FALSE(doc.AddUndoData(&action, 8, &data, 0, false));
  failing->failing = false;
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(action.state[0], 0);  // the recorded block was replayed
  EXPECT_EQ(doc.recording, nullptr);
  EXPECT_EQ(doc.stateFlags, 0u);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].type, UINT(MB_OK | MB_ICONERROR));
}

TEST_F(UndoAllocationTest, YesForABlockMakesTheChangeUnrecorded) {
  Change(1, 1);
  doc.MarkSaved();
  ASSERT_TRUE(doc.BeginUndoAction(&action, 0, true, "Change"));
  void* data = nullptr;
  ASSERT_TRUE(doc.AddUndoData(&action, sizeof(SUndoCell), &data, 42, true));
  *static_cast<SUndoCell*>(data) = {0, 0};
  action.state[0] = 5;
  failing->failing = true;
  answer = IDYES;
  EXPECT_TRUE(doc.AddUndoData(&action, 8, &data, 0, true));
  failing->failing = false;
  EXPECT_EQ(data, nullptr);
  // Memory is available again, but the action stays unrecorded until it ends, so the call still
  // succeeds with a null block.
  EXPECT_TRUE(doc.AddUndoData(&action, 8, &data, 0, true));
  EXPECT_EQ(data, nullptr);
  doc.EndUndoAction();
  EXPECT_EQ(action.state[0], 5);  // nothing already made is taken back
  EXPECT_EQ(doc.actionCount, 0u);
  EXPECT_TRUE(doc.IsModified());
  // The unfinished action's block 42 is released without being replayed, and then block 100 of the
  // earlier change, as the whole history goes.
  EXPECT_EQ(action.released, (std::vector<std::int32_t>{42, 100}));
}

TEST_F(UndoBufferTest, ConfirmClearAsksAndMarksModified) {
  Change(0, 1);
  doc.MarkSaved();
  answer = IDNO;
  EXPECT_FALSE(doc.ConfirmClearUndo("Deleting map"));
  EXPECT_EQ(doc.actionCount, 1u);
  answer = IDYES;
  EXPECT_TRUE(doc.ConfirmClearUndo("Deleting map"));
  EXPECT_EQ(doc.actionCount, 0u);
  // Clearing after a save must leave the document modified, since the step that follows can't be
  // undone back to the saved state.
  EXPECT_TRUE(doc.IsModified());
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "This is not undoable and clears undo list.\nDo it?");
  // The second button, No, is the default, so a hasty Enter doesn't clear the list.
  EXPECT_EQ(boxes[0].type, UINT(MB_YESNO | MB_DEFBUTTON2));
}

}  // namespace
