// The trigger actions with which a campaign scenario steers its computer
// players: set-up (campaign general, nation, military ratios, research
// times, attack parameters, army composition), the places and compositions
// collected into the pending lists (TriggerAIPending.h), the standing tasks
// handed to a player's computer player and the end of a task bound to a
// trigger variable.
//
// Every action that names a player resolves the code first (every-player
// codes do nothing), looks its variable up, draws new points of its places
// and then takes the slot's computer player (CAIPlayerHolder); a slot
// without one is reported ("AI trigger: %d player not an AI player!", the
// slot + 1) to the log and the HUD notice board, and nothing more happens:
// the pending lists keep their entries. The report never stops the frame.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"
#include "triggers/TriggerLocation.h"
#include "triggers/elements/TriggerElement.h"

class CAIPlayerHolder;
struct SAILocationEntry;

// The field size of a job or variable name (511 characters and a zero);
// a longer name is cut.
inline constexpr int kTriggerAIJobNameSize = 512;
// How long the HUD notice of an AI trigger report stays.
inline constexpr DWORD kTriggerAIReportMs = 8000;

// The report of an AI trigger: one log line and a HUD notice.
void ReportAITrigger(const std::string& text);
// The AI word of the variable slot (kNoTriggerVariable: the reserved word
// after the 255 AI slots); null outside a game or for another slot.
DWORD* TriggerAIVariableWord(LONG slot);
// The slot's computer player for a player code; null for an every-player
// code (nothing reported) or a slot without one (reported when `report`).
// *slot receives the resolved slot.
CAIPlayerHolder* TriggerAIHolderOf(LONG player, bool report, int* slot);
// A pending or task place from a trigger location.
SAILocationEntry TriggerAILocationEntry(const TriggerLocation& location, LONG waitMs, LONG hold);
// minutes × 60,000 + seconds × 1,000, held within 0 to 0xFFFFFFFF.
DWORD TriggerAITimeMs(LONG minutes, LONG seconds);

// 159: "Type:" id "Num:" n "Ratio:" f.
class TrigActionAddAIArmyComposition : public ActionLine {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "AddAIArmyComposition"; }
  LONG GetTypeId() const override { return 159; }
  DWORD GetSize() const override { return ActionLine::GetSize() + 16; }
  void SerializeFields(CXxxMemStream& stream) override;

  LONG m_iTypeIndex = 0;
  LONG m_iTypeId = 0;
  LONG m_iNumber = 0;
  float m_fRatio = 0.0f;
};

// 160 (defend list) and 161 (location list 1): 'place' "WaitTime:" n "ms".
template <LONG Id>
class TrigActionAddAILocation : public ActionLine {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return Id == 160 ? "AddAIDefendLocation" : "AddAIAttackLocation"; }
  LONG GetTypeId() const override { return Id; }
  DWORD GetSize() const override { return ActionLine::GetSize() + 4 + 44; }
  void SerializeFields(CXxxMemStream& stream) override;

  LONG m_iWaitMs = 0;
  TriggerLocation m_Location;
};
using TrigActionAddAIDefendLocation = TrigActionAddAILocation<160>;
using TrigActionAddAIAttackLocation = TrigActionAddAILocation<161>;

// 162 to 164 (location lists 1 to 3): 'place' "WaitTime:" n "ms" "Hold:" n.
template <LONG Id>
class TrigActionAddAIPatrolLocation : public ActionLine {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override;
  LONG GetTypeId() const override { return Id; }
  DWORD GetSize() const override { return ActionLine::GetSize() + 8 + 44; }
  void SerializeFields(CXxxMemStream& stream) override;

  LONG m_iWaitMs = 0;
  LONG m_iHold = 0;
  TriggerLocation m_Location;
};
using TrigActionAddAIPatrolLocation1 = TrigActionAddAIPatrolLocation<162>;
using TrigActionAddAIPatrolLocation2 = TrigActionAddAIPatrolLocation<163>;
using TrigActionAddAIPatrolLocation3 = TrigActionAddAIPatrolLocation<164>;

// 165: "to" "Player" p variant "ProduceStyle:" n "secFirstRes:" n
// "secResWait:" n "secAttackIntervall:" n "dwArmyStrength:" n
// "secResBaseL2:" n "secResBaseL3:" n.
class TrigActionAssignCampaignAI1 : public ActionLine {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "AssignCampaignAI1"; }
  LONG GetTypeId() const override { return 165; }
  DWORD GetSize() const override { return ActionLine::GetSize() + 36; }
  void SerializeFields(CXxxMemStream& stream) override;

  LONG m_iPlayer = 0;
  LONG m_iVariant = 0;
  LONG m_iProduceStyle = 0;
  LONG m_aiTimes[6] = {};
};

// 166: "to" "Player" p "Nation:" n.
class TrigActionAssignCampaignAI2 : public ActionLine {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "AssignCampaignAI2"; }
  LONG GetTypeId() const override { return 166; }
  DWORD GetSize() const override { return ActionLine::GetSize() + 8; }
  void SerializeFields(CXxxMemStream& stream) override;

  LONG m_iPlayer = 0;
  LONG m_iNation = 0;
};

// 167: "Player" p "Type" id "Ratio:" f.
class TrigActionSetAiMilitaryUnitRatio : public ActionLine {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "SetAiMilitaryUnitRatio"; }
  LONG GetTypeId() const override { return 167; }
  DWORD GetSize() const override { return ActionLine::GetSize() + 16; }
  void SerializeFields(CXxxMemStream& stream) override;

  LONG m_iPlayer = 0;
  LONG m_iTypeId = 0;
  LONG m_iTypeIndex = 0;
  float m_fRatio = 0.0f;
};

// 168: "Player" p "Type" id "Time:" m "min" s "sec".
class TrigActionSetAiMinResearchTime : public ActionLine {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "SetAiMinResearchTime"; }
  LONG GetTypeId() const override { return 168; }
  DWORD GetSize() const override { return ActionLine::GetSize() + 20; }
  void SerializeFields(CXxxMemStream& stream) override;

  LONG m_iPlayer = 0;
  LONG m_iTypeId = 0;
  LONG m_iTypeIndex = 0;
  LONG m_iMinutes = 0;
  LONG m_iSeconds = 0;
};

// 169: "Player" p "FirstAttackTime:" m "min" s "sec" "AttackInterval" m
// "min" s "sec" "ArmyResourceStrength" f "ArmyResourceStrengthModify" f.
class TrigActionSetAIAttackParameters : public ActionLine {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "SetAIAttackParameters"; }
  LONG GetTypeId() const override { return 169; }
  DWORD GetSize() const override { return ActionLine::GetSize() + 28; }
  void SerializeFields(CXxxMemStream& stream) override;

  LONG m_iPlayer = 0;
  LONG m_iFirstMinutes = 0;
  LONG m_iFirstSeconds = 0;
  LONG m_iIntervalMinutes = 0;
  LONG m_iIntervalSeconds = 0;
  float m_fStrength = 0.0f;
  float m_fStrengthModify = 0.0f;
};

// 170: "MaxResourceValue" f "Priority" f.
class TrigActionSetAIArmyComposition : public ActionLine {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "SetAIArmyComposition"; }
  LONG GetTypeId() const override { return 170; }
  DWORD GetSize() const override { return ActionLine::GetSize() + 8; }
  void SerializeFields(CXxxMemStream& stream) override;

  float m_fMaxResourceValue = 0.0f;
  float m_fPriority = 0.0f;
};

// 171: "Player" p 'place' "NumTower:" n "NumMaxGoldWorker:" n
// "NumMaxWoodWorker:" n "NumMaxGemWorker:" n "ID:" name.
class TrigActionMaintainBase : public ActionLine {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "MaintainBase"; }
  LONG GetTypeId() const override { return 171; }
  DWORD GetSize() const override { return ActionLine::GetSize() + 20 + 44 + kTriggerAIJobNameSize; }
  void SerializeFields(CXxxMemStream& stream) override;

  LONG m_iPlayer = 0;
  LONG m_iTowers = 0;
  LONG m_iGoldWorkers = 0;
  LONG m_iWoodWorkers = 0;
  LONG m_iGemWorkers = 0;
  TriggerLocation m_Location;
  char m_szJob[kTriggerAIJobNameSize] = {};
};

// 172: "Player" p 'place' "[AIArmyCompositionList]" "Defend:"
// "[AIDefendLocationList]" "ID:" name.
class TrigActionMaintainDefendArmy : public ActionLine {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "MaintainDefendArmy"; }
  LONG GetTypeId() const override { return 172; }
  DWORD GetSize() const override { return ActionLine::GetSize() + 4 + 44 + kTriggerAIJobNameSize; }
  void SerializeFields(CXxxMemStream& stream) override;

  LONG m_iPlayer = 0;
  TriggerLocation m_Location;
  char m_szJob[kTriggerAIJobNameSize] = {};
};

// 173: "Player" p 'place' "Patrol" "[AILocationList]"
// "[AIArmyCompositionList]" "bTransport:" n "ID:" name.
class TrigActionMaintainPatrolArmy : public ActionLine {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "MaintainPatrolArmy"; }
  LONG GetTypeId() const override { return 173; }
  DWORD GetSize() const override { return ActionLine::GetSize() + 8 + 44 + kTriggerAIJobNameSize; }
  void SerializeFields(CXxxMemStream& stream) override;

  LONG m_iPlayer = 0;
  TriggerLocation m_Location;
  LONG m_iTransport = 0;
  char m_szJob[kTriggerAIJobNameSize] = {};
};

// 174: "Player" p 'place' "[AIArmyCompositionList]" "Defend:"
// "[AIDefendLocationList]" "Attack:" "[AIAttackLocationList]"
// "AttackTimeInterval:" n "sec" "fResourceAdd:" f "bTransport:" n
// "bTransport2:" n "bDimensionGate:" n "ID:" name.
class TrigActionMaintainAttackArmy : public ActionLine {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "MaintainAttackArmy"; }
  LONG GetTypeId() const override { return 174; }
  DWORD GetSize() const override { return ActionLine::GetSize() + 20 + 44 + 4 + kTriggerAIJobNameSize; }
  void SerializeFields(CXxxMemStream& stream) override;

  LONG m_iPlayer = 0;
  LONG m_iInterval = 0;
  LONG m_iTransport = 0;
  LONG m_iTransport2 = 0;
  LONG m_iDimensionGate = 0;
  TriggerLocation m_Location;
  float m_fResourceAdd = 0.0f;
  char m_szJob[kTriggerAIJobNameSize] = {};
};

// 175: "Player" p 'place' "[AIArmyCompositionList]" "Protect:" 'place'
// "Radius:" f "ID:" name.
class TrigActionMaintainProtectArmy : public ActionLine {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "MaintainProtectArmy"; }
  LONG GetTypeId() const override { return 175; }
  DWORD GetSize() const override { return ActionLine::GetSize() + 8 + 2 * 44 + kTriggerAIJobNameSize; }
  void SerializeFields(CXxxMemStream& stream) override;

  LONG m_iPlayer = 0;
  float m_fRadius = 0.0f;
  TriggerLocation m_Location;
  TriggerLocation m_Protect;
  char m_szJob[kTriggerAIJobNameSize] = {};
};

// 176: "Player" p "Type:" id "at" 'place'.
class TrigActionAIBuildEntity : public ActionLine {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "AIBuildEntity"; }
  LONG GetTypeId() const override { return 176; }
  DWORD GetSize() const override { return ActionLine::GetSize() + 12 + 44; }
  void SerializeFields(CXxxMemStream& stream) override;

  LONG m_iPlayer = 0;
  LONG m_iTypeId = 0;
  LONG m_iTypeIndex = 0;
  TriggerLocation m_Location;
};

// 177: "Player" p "at" 'place' "amount:" n "ID:" name.
class TrigActionMaintainHeadRoomBase : public ActionLine {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "MaintainHeadRoomBase"; }
  LONG GetTypeId() const override { return 177; }
  DWORD GetSize() const override { return ActionLine::GetSize() + 8 + 44 + kTriggerAIJobNameSize; }
  void SerializeFields(CXxxMemStream& stream) override;

  LONG m_iPlayer = 0;
  LONG m_iAmount = 0;
  TriggerLocation m_Location;
  char m_szJob[kTriggerAIJobNameSize] = {};
};

// 178: "Player" p "VariableName:" name.
class TrigActionDestructAITrigger : public ActionLine {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "DestructAITrigger"; }
  LONG GetTypeId() const override { return 178; }
  DWORD GetSize() const override { return ActionLine::GetSize() + 4 + kTriggerAIJobNameSize; }
  void SerializeFields(CXxxMemStream& stream) override;

  LONG m_iPlayer = 0;
  char m_szVariable[kTriggerAIJobNameSize] = {};
};

// 179 (protected group) and 180 (protector group): "ID:" name "Player" p
// 'place'.
template <LONG Id>
class TrigActionAISetGroup : public ActionLine {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return Id == 179 ? "AISetProtectGroup" : "AISetProtectorGroup"; }
  LONG GetTypeId() const override { return Id; }
  DWORD GetSize() const override { return ActionLine::GetSize() + 4 + 44 + kTriggerAIJobNameSize; }
  void SerializeFields(CXxxMemStream& stream) override;

  LONG m_iPlayer = 0;
  TriggerLocation m_Location;
  char m_szJob[kTriggerAIJobNameSize] = {};
};
using TrigActionAISetProtectGroup = TrigActionAISetGroup<179>;
using TrigActionAISetProtectorGroup = TrigActionAISetGroup<180>;
