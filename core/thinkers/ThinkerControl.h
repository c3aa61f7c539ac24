// The owner of a group of thinkers: their active and idle chains, the
// 30-slot sleep wheel and the list of all of them. A control is itself a
// thinker of its parent control, so the controls form a tree.
#pragma once

#include "core/thinkers/Thinker.h"

class CMeasure;
class CXxxTreeNode;

class ThinkerControl : public CThinker {
 public:
  static constexpr int kWheelSlots = 30;

  // The name is kept by pointer. With a parent, the control is a thinker at
  // the tail of the parent's active chain and gets a measure named after it
  // under the parent's measure.
  ThinkerControl(const char* controlName, ThinkerControl* parent, void* controlOwner);
  // Deletes every thinker of the control and its measure.
  ~ThinkerControl() override;

  void Serialize(CXxxMemStream& stream) override;
  // Steps the thinkers of the active chain.
  virtual void Think() = 0;

  // One frame: turns the wheel one slot (its sleepers join the end of the
  // active chain), then thinks under the control's measure.
  void Run();
  // Deletes every thinker, the most recently added first.
  void DeleteAll();
  void Dump(CXxxString& sink);
  // The sleeping thinkers, over all slots of the wheel.
  DWORD CountSleeping() const;
  // The chain a thinker belongs in for the wheel position p; null for an
  // unknown state.
  CXxxLinkChain* GetChain(const CThinker* thinker, DWORD p);

  const char* GetName() const { return name; }
  void* GetOwner() const { return owner; }
  CXxxLinkChain& GetActiveChain() { return ActiveChain; }
  CXxxLinkChain& GetIdleChain() { return IdleChain; }
  CXxxLinkChain& GetSleepSlot(int slot) { return sleepWheel[slot]; }
  DWORD GetThinkerCount() const { return thinkerCount; }
  DWORD GetWheelPos() const { return wheelPos; }
  CMeasure* GetMeasureNode() const { return measureNode; }
  CThinker* GetFirstThinker() const { return firstThinker; }
  // Makes a thinker of this control the newest of its list of all thinkers
  // (the list keeps creation order, newest first); one of another control
  // is left alone.
  void MoveThinkerToNewest(CThinker* thinker);

 protected:
  const char* name;
  void* owner;
  CXxxLinkChain ActiveChain;
  CXxxLinkChain IdleChain;
  CXxxLinkChain sleepWheel[kWheelSlots];
  DWORD thinkerCount = 0;
  CMeasure* measureNode = nullptr;
  CXxxTreeNode* debugNode = nullptr;
  CThinker* firstThinker = nullptr;
  CThinker* lastThinker = nullptr;
  DWORD wheelPos = 0;

 private:
  friend class CThinker;
  void AddThinker(CThinker* thinker);
  void RemoveThinker(CThinker* thinker);
};
