// The actions for in-game animations and what the players see around
// them: unit portraits, flashing HUD controls, pictures, and the quest
// window with its quests, objectives and icons.
#pragma once

#include "triggers/TriggerTextActions.h"

inline constexpr int kTriggerQuestNameSize = 255;
inline constexpr int kTriggerAnimationNameSize = 128;

// 26: the unit portrait of a face type for a time, at a position.
class TrigActionShowUnitPortrait : public TriggerPresentationAction<26, kTriggerLookedUpTextSize + 24> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "ShowUnitPortrait"; }
  void SerializeFields(CXxxMemStream& stream) override;
  char m_szShown[kTriggerLookedUpTextSize] = {};
  LONG m_iFaceId = 0;
  // The face's entity-type index, looked up when the line is read.
  LONG m_iFaceType = 0;
  LONG m_iDuration = 0;
  LONG m_iPosition = 0;
  LONG m_iIdle = 0;
  LONG m_iAnimationOnly = 0;
};

// 27: plays an animation on the in-game portrait.
class TrigActionAmimateUnitPortrait : public TriggerPresentationAction<27, 8> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "AmimateUnitPortrait"; }
  void SerializeFields(CXxxMemStream& stream) override;
  LONG m_iPosition = 0;
  LONG m_iDuration = 0;
};

// 30: starts an in-game animation; the trigger time stands still while it
// plays.
class TrigActionPlayInGameAnim : public TriggerPresentationAction<30, kTriggerAnimationNameSize + 4> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "PlayInGameAnim"; }
  void SerializeFields(CXxxMemStream& stream) override;
  char m_szAnimation[kTriggerAnimationNameSize] = {};
  LONG m_iLast = 0;
};

// 31: whether the player may skip in-game animations.
class TrigActionIngameAnimSkip : public TriggerPresentationAction<31, 4> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "IngameAnimSkip"; }
  void SerializeFields(CXxxMemStream& stream) override;
  LONG m_iSkip = 0;
};

// 195: flashes the HUD control a kind and position name.
class TrigActionHighlightIconPositon : public TriggerPresentationAction<195, 8> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "HighlightIconPositon"; }
  void SerializeFields(CXxxMemStream& stream) override;
  LONG m_iKind = 0;
  LONG m_iPosition = 0;
};

// 196: reads a picture line; showing pictures does nothing.
class TrigActionShowIngamePicture : public TriggerPresentationAction<196, kTriggerAnimationNameSize + 16> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "ShowIngamePicture"; }
  void SerializeFields(CXxxMemStream& stream) override;
  char m_szPicture[kTriggerAnimationNameSize] = {};
  LONG m_iDuration = 0;
  LONG m_iRed = 0;
  LONG m_iGreen = 0;
  LONG m_iBlue = 0;
};

// 197: reads a picture line; hiding pictures does nothing.
class TrigActionHideIngamePicture : public TriggerPresentationAction<197, 16> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "HideIngamePicture"; }
  void SerializeFields(CXxxMemStream& stream) override;
  LONG m_iDuration = 0;
  LONG m_iRed = 0;
  LONG m_iGreen = 0;
  LONG m_iBlue = 0;
};

// 216: a quest with its number and its looked-up title and description.
class TrigActionCreateQuest
    : public TriggerPresentationAction<216, 4 + kTriggerQuestNameSize + 2 * kTriggerLookedUpTextSize> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "CreateQuest"; }
  void SerializeFields(CXxxMemStream& stream) override;
  LONG m_iNumber = 0;
  char m_szQuest[kTriggerQuestNameSize] = {};
  char m_szTitle[kTriggerLookedUpTextSize] = {};
  char m_szDescription[kTriggerLookedUpTextSize] = {};
};

// 217: a quest's status.
class TrigActionModifyQuest : public TriggerPresentationAction<217, 4 + kTriggerQuestNameSize + 1> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "ModifyQuest"; }
  void SerializeFields(CXxxMemStream& stream) override;
  LONG m_iStatus = 0;
  char m_szQuest[kTriggerQuestNameSize + 1] = {};
};

// 218: an objective of a quest.
class TrigActionAddObjective
    : public TriggerPresentationAction<218, 2 * kTriggerQuestNameSize + kTriggerLookedUpTextSize> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "AddObjective"; }
  void SerializeFields(CXxxMemStream& stream) override;
  char m_szObjective[kTriggerQuestNameSize] = {};
  char m_szQuest[kTriggerQuestNameSize] = {};
  char m_szDescription[kTriggerLookedUpTextSize] = {};
};

// 219: an objective's status and, when not empty, its description.
class TrigActionModifyObjective
    : public TriggerPresentationAction<219, 4 + kTriggerQuestNameSize + kTriggerLookedUpTextSize> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "ModifyObjective"; }
  void SerializeFields(CXxxMemStream& stream) override;
  LONG m_iStatus = 0;
  char m_szObjective[kTriggerQuestNameSize] = {};
  char m_szDescription[kTriggerLookedUpTextSize] = {};
};

// 220: the quest the quest window shows.
class TrigActionShowQuest : public TriggerPresentationAction<220, kTriggerQuestNameSize + 1> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "ShowQuest"; }
  void SerializeFields(CXxxMemStream& stream) override;
  char m_szQuest[kTriggerQuestNameSize + 1] = {};
};

// 221: the quest window icon of an entity type.
class TrigActionQuestWindowIcons : public TriggerPresentationAction<221, 24> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "QuestWindowIcons"; }
  void SerializeFields(CXxxMemStream& stream) override;
  LONG m_iTypeId = 0;
  LONG m_iTypeIndex = 0;
  LONG m_iCategory = 0;
  LONG m_iPriority = 0;
  LONG m_iAction = 0;
  LONG m_iState = 0;
};
