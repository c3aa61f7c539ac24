// The value elements that read the players' state (resources, statistics,
// slots, relations, nations, supply) and the actions that change players
// (trigger teams, resources, relations, colours). Player parameters are
// player codes (triggers/TriggerPlayers.h), read as their low byte.
#pragma once

#include "triggers/TriggerLocation.h"
#include "triggers/elements/VariableValues.h"

// 54: "Player" p, resource index: the amount rounded down (0xFE and 0xFB
// read the local player); an assignment sets the amount (0xFE slots 0 to
// 14, 0xFB every existing slot 0 to 11).
class TrigValueResource : public TriggerOwnValue<54, 8> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  const char* GetName() const override { return "Resource"; }
  void SerializeFields(CXxxMemStream& stream) override;
  void Assign(float x) override;
  float Evaluate() override;
  LONG m_iPlayer = 0;
  LONG m_iResource = 0;
};

// 55: "Player" p, resource index: the harvested amount.
class TrigValueHarvestedResource : public TriggerOwnValue<55, 8> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  const char* GetName() const override { return "HarvestedResource"; }
  void SerializeFields(CXxxMemStream& stream) override;
  float Evaluate() override;
  LONG m_iPlayer = 0;
  LONG m_iResource = 0;
};

// 56 and 61: "Player" p "Type:" id: kills or losses of the type (every
// player: the sum over the existing slots 0 to 11).
template <LONG Id>
class TrigValueTypeCount : public TriggerOwnValue<Id, 12> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  const char* GetName() const override { return Id == 56 ? "KilledEntityAmount" : "LostEntityAmount"; }
  void SerializeFields(CXxxMemStream& stream) override;
  float Evaluate() override;
  LONG m_iPlayer = 0;
  LONG m_iTypeId = 0;
  LONG m_iTypeIndex = 0;
};
using TrigValueKilledEntityAmount = TrigValueTypeCount<56>;
using TrigValueLostEntityAmount = TrigValueTypeCount<61>;

// 63 and 64: "Player" p "Category:" c "TerrainType:" t: the category's kill
// or loss counter that the terrain type selects.
template <LONG Id>
class TrigValueCategoryCount : public TriggerOwnValue<Id, 12> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  const char* GetName() const override { return Id == 63 ? "KilledEntityCategory" : "LostEntityCategory"; }
  void SerializeFields(CXxxMemStream& stream) override;
  float Evaluate() override;
  LONG m_iPlayer = 0;
  LONG m_iCategory = 0;
  LONG m_iTerrain = 0;
};
using TrigValueKilledEntityCategory = TrigValueCategoryCount<63>;
using TrigValueLostEntityCategory = TrigValueCategoryCount<64>;

// 89: "Owner:" p "Category:" c "TerrainType:" t: the entities of the
// category the owner has produced (or had made), counted by their type
// class: 0 the class-0 types, 1 the class-1 types, any other value both
// (every player: the sum over the existing slots 0 to 11).
class TrigValueNumProducedEntityCategory : public TriggerOwnValue<89, 12> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  const char* GetName() const override { return "NumProducedEntityCategory"; }
  void SerializeFields(CXxxMemStream& stream) override;
  float Evaluate() override;
  LONG m_iPlayer = 0;
  LONG m_iCategory = 0;
  LONG m_iTerrain = 0;
};

// 90: "Owner:" p "Type:" id: the entities of the type the owner has
// produced (or had made) in total (every player: the sum over the existing
// slots 0 to 11).
class TrigValueNumProducedEntityType : public TriggerOwnValue<90, 12> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  const char* GetName() const override { return "NumProducedEntityType"; }
  void SerializeFields(CXxxMemStream& stream) override;
  float Evaluate() override;
  LONG m_iPlayer = 0;
  LONG m_iTypeId = 0;
  LONG m_iTypeIndex = 0;
};

// 66: "Player" p "Relation:" r: the other playing slots in that relation
// towards the player.
class TrigValueGetNumPlayers : public TriggerOwnValue<66, 8> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  const char* GetName() const override { return "GetNumPlayers"; }
  void SerializeFields(CXxxMemStream& stream) override;
  float Evaluate() override;
  LONG m_iPlayer = 0;
  LONG m_iRelation = 0;
};

// 67: "to" "Player" p "Type:" id: the collective experience of the type;
// an assignment changes nothing.
class TrigValueCollectiveExperience : public TriggerOwnValue<67, 12> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  const char* GetName() const override { return "CollectiveExperience"; }
  void SerializeFields(CXxxMemStream& stream) override;
  void Assign(float) override {}
  float Evaluate() override;
  LONG m_iPlayer = 0;
  LONG m_iTypeId = 0;
  LONG m_iTypeIndex = 0;
};

// 68: "Nr:" slot "UsedBy" kind "AIDifficulty" level.
class TrigValuePlayerSlotUse : public TriggerOwnValue<68, 12> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  const char* GetName() const override { return "PlayerSlotUse"; }
  void SerializeFields(CXxxMemStream& stream) override;
  void Assign(float) override {}
  float Evaluate() override;
  LONG m_iSlot = 0;
  LONG m_iUsedBy = 0;
  LONG m_iDifficulty = 0;
};

// 69: "Nr:" slot "Status" kind.
class TrigValuePlayerSlotStatus : public TriggerOwnValue<69, 8> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  const char* GetName() const override { return "PlayerSlotStatus"; }
  void SerializeFields(CXxxMemStream& stream) override;
  void Assign(float) override {}
  float Evaluate() override;
  LONG m_iSlot = 0;
  LONG m_iStatus = 0;
};

// 70: "between" "Player" a "and" "Player" b "is" r.
class TrigValueGetPlayerRelation : public TriggerOwnValue<70, 12> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  const char* GetName() const override { return "GetPlayerRelation"; }
  void SerializeFields(CXxxMemStream& stream) override;
  void Assign(float) override {}
  float Evaluate() override;
  LONG m_iPlayerA = 0;
  LONG m_iPlayerB = 0;
  LONG m_iRelation = 0;
};

// 71: "Player" p "is" race.
class TrigValuePlayerNation : public TriggerOwnValue<71, 8> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  const char* GetName() const override { return "PlayerNation"; }
  void SerializeFields(CXxxMemStream& stream) override;
  void Assign(float) override {}
  float Evaluate() override;
  LONG m_iPlayer = 0;
  LONG m_iNation = 0;
};

// 72: "Player" p "Race:" kind: the supply maximum; an assignment sets it
// (truncated) for one existing player.
class TrigValueSupplyMax : public TriggerOwnValue<72, 8> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  const char* GetName() const override { return "SupplyMax"; }
  void SerializeFields(CXxxMemStream& stream) override;
  void Assign(float x) override;
  float Evaluate() override;
  LONG m_iPlayer = 0;
  LONG m_iKind = 0;
};

// 73: "by" "Player:" p "Owner:" o "Indirectattack:" f: always 0.0.
class TrigValueIsEntityAttacked : public TriggerOwnValue<73, 12> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  const char* GetName() const override { return "IsEntityAttacked"; }
  void SerializeFields(CXxxMemStream& stream) override;
  void Assign(float) override {}
  float Evaluate() override { return 0.0f; }
  LONG m_iPlayer = 0;
  LONG m_iOwner = 0;
  LONG m_iIndirect = 0;
};

// ---- Actions.

template <LONG Id, DWORD OwnSize>
class TriggerPlayerAction : public ActionLine {
 public:
  static constexpr LONG kTypeId = Id;
  LONG GetTypeId() const override { return Id; }
  DWORD GetSize() const override { return ActionLine::GetSize() + OwnSize; }
};

// 75 and 76: "Player" p "to"/"from" "Team" t: the player joins or leaves
// the trigger team; codes 251 to 255 do nothing.
template <LONG Id>
class TrigActionTeamMember : public TriggerPlayerAction<Id, 8> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return Id == 75 ? "Assign" : "Remove"; }
  void SerializeFields(CXxxMemStream& stream) override;
  LONG m_iPlayer = 0;
  LONG m_iTeam = 0;
};
using TrigActionAssign = TrigActionTeamMember<75>;
using TrigActionRemove = TrigActionTeamMember<76>;

// 77: "Player" p "Gold:" g "Wood:" w "Gem:" m: sets resources 0, 1 and 3.
class TrigActionSetPlayerResource : public TriggerPlayerAction<77, 16> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "SetPlayerResource"; }
  void SerializeFields(CXxxMemStream& stream) override;
  LONG m_iPlayer = 0;
  LONG m_iGold = 0;
  LONG m_iWood = 0;
  LONG m_iGems = 0;
};

// 78: "Player" a "to" "Player" b "is" r: a→b, then b→a.
class TrigActionSetPlayerRelation : public TriggerPlayerAction<78, 12> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "SetPlayerRelation"; }
  void SerializeFields(CXxxMemStream& stream) override;
  LONG m_iPlayerA = 0;
  LONG m_iPlayerB = 0;
  LONG m_iRelation = 0;
};

// 79: "Team" A "to" "Team" B "is" r: every member of A and every member of
// B (a player with himself aside) get the relation both ways.
class TrigActionSetTeamRelation : public TriggerPlayerAction<79, 12> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "SetTeamRelation"; }
  void SerializeFields(CXxxMemStream& stream) override;
  LONG m_iTeamA = 0;
  LONG m_iTeamB = 0;
  LONG m_iRelation = 0;
};

// 80: "Player" p "Color:" c: the player's colour index.
class TrigActionSetPlayerColor : public TriggerPlayerAction<80, 8> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "SetPlayerColor"; }
  void SerializeFields(CXxxMemStream& stream) override;
  LONG m_iPlayer = 0;
  LONG m_iColor = 0;
};

// 81: "for" "player" p: nothing happens.
class TrigActionSetAgressionRange : public TriggerPlayerAction<81, 4> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override {}
  const char* GetName() const override { return "SetAgressionRange"; }
  void SerializeFields(CXxxMemStream& stream) override;
  LONG m_iPlayer = 0;
};

// 62: "Player" p "Type:" id: the player's completed, living entities of
// the type (any owner for 0xFE and 0xFB).
class TrigValueLiveEntityAmount : public TriggerOwnValue<62, 12> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  const char* GetName() const override { return "LiveEntityAmount"; }
  void SerializeFields(CXxxMemStream& stream) override;
  float Evaluate() override;
  LONG m_iPlayer = 0;
  LONG m_iTypeId = 0;
  LONG m_iTypeIndex = 0;
};

// 65: "Player" p "Category:" c "TerrainType:" t: the player's living
// entities of the category on the terrain class (2: any).
class TrigValueLiveEntityCategory : public TriggerOwnValue<65, 12> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  const char* GetName() const override { return "LiveEntityCategory"; }
  void SerializeFields(CXxxMemStream& stream) override;
  float Evaluate() override;
  LONG m_iPlayer = 0;
  LONG m_iCategory = 0;
  LONG m_iTerrain = 0;
};

// 74: "Player" p "at" 'place' "duration:" seconds "sec": the player sees
// the place for the duration.
class TrigActionGiveVision : public TriggerPlayerAction<74, 52> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "GiveVision"; }
  void SerializeFields(CXxxMemStream& stream) override;
  LONG m_iPlayer = 0;
  TriggerLocation m_Location;
  LONG m_iDuration = 0;
};
