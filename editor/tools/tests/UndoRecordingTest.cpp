// The undo recording contract as the tools see it: a recorder action that
// logs every replay call, the replay modes and their order, a failed block
// replay, the recording helper's refusals and its cancel on scope exit.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/memory/MemoryControl.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/tests/RefusingMemoryControl.h"
#include "editor/tools/EditAction.h"
#include "editor/tools/UndoRecording.h"
#include "platform/win32/Win32MessageBox.h"

namespace {

// A block: which slot of the recorder's state it covers and the value kept.
struct SRecorderBlock {
  int slot;
  // After a replay this holds the value that the replay replaced, which is what lets one block
  // serve both undo and redo.
  int kept;
};

// Plays the part of a tool's action. The tests change state directly while they record, and the
// document puts it back or forward again through ApplyUndoData. Each call is logged with its mode,
// slot and value, so a test can check the order of a replay as well as its result.
class CRecorderAction final : public CEditAction {
 public:
  struct SCall {
    int mode;
    int slot;  // -1 for a begin or end call
    std::int32_t value;
  };
  bool ApplyUndoData(CEditorView* /*view*/, void* data, std::int32_t value, int mode) override {
    auto* block = static_cast<SRecorderBlock*>(data);
    // Logged before a refusal is decided, so a refused block shows up in Modes and Slots too.
    calls.push_back({mode, block != nullptr ? block->slot : -1, value});
    // Begin and end calls carry no block. They are accepted, and there is no slot to swap.
    if (block == nullptr) return true;
    // Counts down only on calls for refuseSlot, because the slot is tested first. With refuseTimes
    // at 1 the first call brings it to 0 and is refused; the next brings it to -1 and goes
    // through. A refused call leaves both the state and the block as they were.
    if (refuseSlot == block->slot && --refuseTimes >= 0) return false;
    // A swap, not a copy: state 11 with kept 10 becomes state 10 with kept 11, and replaying the
    // same block again turns it back.
    std::swap(state[block->slot], block->kept);
    return true;
  }
  std::vector<int> Modes() const {
    std::vector<int> modes;
    for (const SCall& call : calls) modes.push_back(call.mode);
    return modes;
  }
  // Begin and end calls, logged with slot -1, are left out, so this gives the order of the blocks
  // alone.
  std::vector<int> Slots() const {
    std::vector<int> slots;
    for (const SCall& call : calls)
      if (call.slot >= 0) slots.push_back(call.slot);
    return slots;
  }
  std::vector<SCall> calls;
  int state[4] = {10, 20, 30, 40};
  // -1 matches no block's slot, so nothing is refused unless a test asks for it.
  int refuseSlot = -1;
  int refuseTimes = 0;
};

// Answers the calls for the view state and the title with constants or nothing, so that these
// tests can record and replay without a view, a window or a running editor.
class CQuietDocument final : public CEditorDocument {
 protected:
  void GetViewState(float point[3], std::int32_t* mapIndex) override {
    point[0] = point[1] = point[2] = 0.0f;
    *mapIndex = 0;
  }
  void RestoreViewState(const float* /*point*/, std::int32_t /*mapIndex*/) override {}
  void UpdateTitle(bool /*modified*/) override {}
};

class UndoRecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The limits are global, and another test may have changed them.
    g_UndoLimits = SUndoLimits{};
    // The lambda captures nothing, so the fixture is handed over as the context pointer. Each
    // box's text is kept in boxes and the box is answered with answer, which a test must set
    // before the box comes up.
    XxxSetMessageBoxAnswerer(
        [](void* context, HWND, LPCSTR text, LPCSTR, UINT) {
          static_cast<UndoRecordingTest*>(context)->boxes.emplace_back(text);
          return static_cast<UndoRecordingTest*>(context)->answer;
        },
        this);
    XxxSetMessageBoxLogger([](void*, LPCSTR) {}, nullptr);
  }
  void TearDown() override {
    // The answerer holds a pointer to this fixture, so it has to go before the fixture does.
    XxxSetMessageBoxAnswerer(nullptr, nullptr);
    XxxSetMessageBoxLogger(nullptr, nullptr);
  }
  // One action changing slots 0, 1 and 2 (each block's value 500 + slot).
  void RecordThree() {
    UndoRecording recording(&doc, &action, "Recorder change", 77);
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(recording.CanChange());
    for (int slot = 0; slot < 3; ++slot) {
      auto* block = recording.Add<SRecorderBlock>(500 + slot);
      ASSERT_NE(block, nullptr);
      block->slot = slot;
      // The old value has to be in the block before the slot changes, or an undo would bring back
      // the new value. The three slots go from 10, 20, 30 to 11, 21, 31.
      block->kept = action.state[slot];
      action.state[slot] += 1;
    }
    // End makes the three blocks one undo entry. If the recording went out of scope still open, it
    // would be cancelled and the slots would go back to 10, 20, 30.
    recording.End();
    EXPECT_FALSE(recording.IsOpen());
  }

  CQuietDocument doc;
  CRecorderAction action;
  std::vector<std::string> boxes;
  int answer = IDOK;
};

TEST(UndoReplayModes, TheNamedModesAndTheirPredicates) {
  struct SRow {
    int mode;
    bool begin, end, block, cancel, redo;
  };
  const SRow rows[] = {
      {kUndoBlock, false, false, true, false, false},   {kUndoBegin, true, false, false, false, false},
      {kUndoEnd, false, true, false, false, false},     {kCancelBlock, false, false, true, true, false},
      {kCancelBegin, true, false, false, true, false},  {kCancelEnd, false, true, false, true, false},
      {kRedoBlock, false, false, true, false, true},    {kRedoBegin, true, false, false, false, true},
      {kRedoEnd, false, true, false, false, true},
  };
  // The numbers are pinned because the tests below compare with literals. The lowest two bits give
  // the phase (0 a block, 1 the begin, 2 the end), 4 marks a cancel and 8 a redo, so kRedoBegin is
  // 8 + 1 = 9. The values stand in the order of the rows above.
  const int values[] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const SRow& row = rows[i];
    SCOPED_TRACE(row.mode);
    EXPECT_EQ(row.mode, values[i]);
    EXPECT_EQ(IsBeginMode(row.mode), row.begin);
    EXPECT_EQ(IsEndMode(row.mode), row.end);
    EXPECT_EQ(IsBlockMode(row.mode), row.block);
    EXPECT_EQ(IsCancelMode(row.mode), row.cancel);
    EXPECT_EQ(IsRedoMode(row.mode), row.redo);
  }
}

TEST_F(UndoRecordingTest, UndoRedoAndCancelReplayTheBlocksInTheirOrdersWithTheirValues) {
  RecordThree();
  ASSERT_EQ(doc.undoCount, 1u);
  doc.Undo();
  // One begin, three blocks, one end. The begin and end calls carry the 77 given to the recording,
  // while each block carries its own 500 + slot.
  EXPECT_EQ(action.Modes(), (std::vector<int>{1, 0, 0, 0, 2}));
  EXPECT_EQ(action.Slots(), (std::vector<int>{2, 1, 0}));  // newest first
  EXPECT_EQ(action.calls.front().value, 77);
  EXPECT_EQ(action.calls.back().value, 77);
  EXPECT_EQ(action.calls[1].value, 502);
  EXPECT_EQ(action.calls[3].value, 500);
  EXPECT_EQ(action.state[0], 10);
  EXPECT_EQ(action.state[2], 30);

  action.calls.clear();
  doc.Redo();
  EXPECT_EQ(action.Modes(), (std::vector<int>{9, 8, 8, 8, 10}));
  EXPECT_EQ(action.Slots(), (std::vector<int>{0, 1, 2}));  // oldest first
  EXPECT_EQ(action.calls[1].value, 500);
  // The undo left 11 in the block when it swapped 10 back in, so the redo has 11 to give.
  EXPECT_EQ(action.state[0], 11);
  EXPECT_EQ(action.state[2], 31);

  // A cancelled recording: the same three blocks, newest first.
  action.calls.clear();
  {
    UndoRecording recording(&doc, &action, "Recorder change", 78);
    for (int slot = 0; slot < 3; ++slot) {
      auto* block = recording.Add<SRecorderBlock>(600 + slot);
      ASSERT_NE(block, nullptr);
      *block = {slot, action.state[slot]};
      action.state[slot] = -1;
    }
    recording.Cancel();
  }
  EXPECT_EQ(action.Modes(), (std::vector<int>{5, 4, 4, 4, 6}));
  EXPECT_EQ(action.Slots(), (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(action.calls.front().value, 78);
  EXPECT_EQ(action.calls[1].value, 602);
  // The cancel brings back what stood there when this recording began, which is 11 after the redo
  // and not the first value, 10.
  EXPECT_EQ(action.state[0], 11);
  EXPECT_EQ(action.state[1], 21);
  EXPECT_EQ(action.state[2], 31);
  EXPECT_EQ(doc.undoCount, 1u);  // the cancelled action left no entry
  EXPECT_FALSE(doc.IsRecordingUndo());
}

TEST_F(UndoRecordingTest, ABlockRefusedOnUndoMakesTheDocumentReplayTheNewerOneAgainAndKeepTheEntry) {
  RecordThree();
  action.refuseSlot = 1;  // the second block of the undo
  // One refusal only, so that the second Undo further down goes through.
  action.refuseTimes = 1;
  doc.Undo();
  // The repair runs as a plain undo block (0) and not as a redo (8), and the end call still comes.
  // An action therefore can't tell from the mode that a block is being put back.
  EXPECT_EQ(action.Modes(), (std::vector<int>{1, 0, 0, 0, 2}));
  // Slot 2 undone, slot 1 refused, slot 2 replayed again (back as before).
  EXPECT_EQ(action.Slots(), (std::vector<int>{2, 1, 2}));
  // Slot 2 went from 31 to 30 and back to 31, slot 1 was refused and slot 0 was never reached, so
  // the state is as it was before the Undo.
  EXPECT_EQ(action.state[0], 11);
  EXPECT_EQ(action.state[1], 21);
  EXPECT_EQ(action.state[2], 31);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Insufficient space to undo this action");
  EXPECT_EQ(doc.undoCount, 1u);
  EXPECT_EQ(doc.redoCount, 0u);
  // It can be undone once the replay succeeds.
  action.calls.clear();
  doc.Undo();
  EXPECT_EQ(action.state[0], 10);
  EXPECT_EQ(action.state[1], 20);
  EXPECT_EQ(action.state[2], 30);
  EXPECT_EQ(doc.undoCount, 0u);
}

TEST_F(UndoRecordingTest, AnActionThatReceivedNoBlockLeavesNoEntry) {
  {
    UndoRecording recording(&doc, &action, "Recorder change");
    EXPECT_TRUE(recording.CanChange());
    // A recording that ends without a block is dropped whole, and the action gets no begin or end
    // call for it.
    recording.End();
  }
  EXPECT_EQ(doc.undoCount, 0u);
  EXPECT_EQ(doc.actionCount, 0u);
  EXPECT_FALSE(doc.IsRecordingUndo());
  EXPECT_TRUE(action.calls.empty());
}

TEST_F(UndoRecordingTest, ARecordingLeftOpenIsCancelledWhenItGoesOutOfScope) {
  {
    UndoRecording recording(&doc, &action, "Recorder change", 3);
    auto* block = recording.Add<SRecorderBlock>(9);
    ASSERT_NE(block, nullptr);
    *block = {3, action.state[3]};
    action.state[3] = 0;
    EXPECT_TRUE(doc.IsRecordingUndo());
  }
  // Leaving the scope did what Cancel does: the block was replayed with the cancel modes, and the
  // 0 became 40 again.
  EXPECT_EQ(action.state[3], 40);
  EXPECT_EQ(action.Modes(), (std::vector<int>{5, 4, 6}));
  EXPECT_FALSE(doc.IsRecordingUndo());
  EXPECT_EQ(doc.undoCount, 0u);
}

TEST_F(UndoRecordingTest, WithoutADocumentNothingMayChangeAndNoBlockIsGiven) {
  UndoRecording recording(nullptr, &action, "Recorder change");
  EXPECT_FALSE(recording.CanChange());
  EXPECT_EQ(recording.Add<SRecorderBlock>(), nullptr);
  // End and Cancel may still be called without a document and do nothing to the action, so a
  // tool's closing code needs no test of its own.
  recording.End();
  recording.Cancel();
  EXPECT_TRUE(action.calls.empty());
}

// Puts a memory control that can be told to fail in front of the real one. A test sets failing
// just around the call that is to run out of memory, so that nothing else is refused.
class UndoRecordingMemoryTest : public UndoRecordingTest {
 protected:
  void SetUp() override {
    UndoRecordingTest::SetUp();
    saved_ = g_pMemoryControl;
    control_ = std::make_unique<CRefusingMemoryControl>(saved_);
    g_pMemoryControl = control_.get();
  }
  void TearDown() override {
    // control_ is destroyed with the fixture, so the global must point at the old control again
    // before that.
    g_pMemoryControl = saved_;
    UndoRecordingTest::TearDown();
  }
  CMemoryControl* saved_ = nullptr;
  std::unique_ptr<CRefusingMemoryControl> control_;
};

TEST_F(UndoRecordingMemoryTest, ARefusedBeginLetsNothingChange) {
  control_->failing = true;
  // Only the constructor runs while memory fails, so it is the begin of the action that is
  // refused. The recording then exists but is closed from the start.
  UndoRecording recording(&doc, &action, "Recorder change");
  control_->failing = false;
  EXPECT_FALSE(recording.CanChange());
  EXPECT_FALSE(recording.IsOpen());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Insufficient space in the Undo buffer to save this action.");
  EXPECT_EQ(recording.Add<SRecorderBlock>(), nullptr);
  EXPECT_FALSE(doc.IsRecordingUndo());
}

TEST_F(UndoRecordingMemoryTest, AFailedBlockStopsTheToolAndTheDocumentHasCancelledTheAction) {
  UndoRecording recording(&doc, &action, "Recorder change");
  auto* first = recording.Add<SRecorderBlock>(1);
  ASSERT_NE(first, nullptr);
  *first = {0, action.state[0]};
  action.state[0] = 99;
  control_->failing = true;
  // The document cancels inside this very call: the one block already recorded is replayed and 99
  // becomes 10 again before Add returns null. The tool has nothing left to put back.
  EXPECT_EQ(recording.Add<SRecorderBlock>(2), nullptr);
  control_->failing = false;
  EXPECT_TRUE(recording.Failed());
  EXPECT_FALSE(recording.CanChange());
  EXPECT_EQ(action.state[0], 10);  // the document's cancel put it back
  EXPECT_EQ(action.Modes(), (std::vector<int>{5, 4, 6}));
  EXPECT_FALSE(doc.IsRecordingUndo());
  // Must neither replay the blocks a second time nor leave an entry for the cancelled action.
  recording.End();  // nothing left to end
  EXPECT_EQ(doc.undoCount, 0u);
}

TEST_F(UndoRecordingMemoryTest, GoingOnWithoutUndoGivesNoBlockButLetsTheChangeBeMade) {
  // Set before the failure, because the box is answered while Add is still running.
  answer = IDYES;
  UndoRecording recording(&doc, &action, "Recorder change", 0, true);
  ASSERT_TRUE(recording.CanChange());
  control_->failing = true;
  // A null block alone does not tell a tool to stop. Here CanChange stays true and Failed false,
  // so the change may go ahead unrecorded; after the failure in the test above, CanChange is
  // false.
  EXPECT_EQ(recording.Add<SRecorderBlock>(), nullptr);
  control_->failing = false;
  EXPECT_TRUE(recording.CanChange());
  EXPECT_FALSE(recording.Failed());
  recording.End();
  EXPECT_EQ(doc.undoCount, 0u);
  EXPECT_FALSE(doc.IsRecordingUndo());
}

}  // namespace
