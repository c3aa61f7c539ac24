// The actions that create, kill and delete the entities of an owner and a
// type at a place:
//   "Owner:" owner "Type:" type id "at" 'place' "amount:" amount
// Parameters that cannot be read are 0 (owner -1 reads as 0: the local
// player is written 255); a type id of no type gives type index 0.
#pragma once

#include "triggers/TriggerLocation.h"
#include "triggers/elements/TriggerElement.h"

// A location's fields, in order: the map id's kind, slot and unique number,
// the cell, the float position, the size and the any-where flag.
void SerializeTriggerLocation(CXxxMemStream& stream, TriggerLocation& location);

template <LONG Id>
class TrigActionEntityAmount : public ActionLine {
 public:
  static constexpr LONG kTypeId = Id;
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override;
  LONG GetTypeId() const override { return Id; }
  // The four numbers and the location (8 numbers and 3 floats).
  DWORD GetSize() const override { return ActionLine::GetSize() + 16 + 44; }
  void SerializeFields(CXxxMemStream& stream) override;

  LONG m_iOwner = 0;
  LONG m_iTypeId = 0;
  LONG m_iTypeIndex = 0;
  LONG m_iAmount = 0;
  TriggerLocation m_Location;
};
// 57: forced deaths past every protection.
using TrigActionDeleteEntity = TrigActionEntityAmount<57>;
// 100: new entities near random points of the place.
using TrigActionCreateEntity = TrigActionEntityAmount<100>;
// 106: normal deaths, which protected entities survive.
using TrigActionKillEntity = TrigActionEntityAmount<106>;

// 101: "Owner:" o "Type:" id "from" 'place' kind "To" 'place' "Direction:" d:
// every match in the first place gets the order kind towards the second.
class TrigActionControlEntity : public ActionLine {
 public:
  static constexpr LONG kTypeId = 101;
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "ControlEntity"; }
  LONG GetTypeId() const override { return kTypeId; }
  DWORD GetSize() const override { return ActionLine::GetSize() + 20 + 2 * 44; }
  void SerializeFields(CXxxMemStream& stream) override;

  LONG m_iOwner = 0;
  LONG m_iTypeId = 0;
  LONG m_iTypeIndex = 0;
  LONG m_iKind = 0;
  float m_fDirection = 0.0f;
  TriggerLocation m_From;
  TriggerLocation m_To;
};

// 102: "Owner:" o "Category:" c "TerrainType:" t "from" 'place' kind "To"
// 'place' "Direction:" d.
class TrigActionControlEntityCategory : public ActionLine {
 public:
  static constexpr LONG kTypeId = 102;
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "ControlEntityCategory"; }
  LONG GetTypeId() const override { return kTypeId; }
  DWORD GetSize() const override { return ActionLine::GetSize() + 20 + 2 * 44; }
  void SerializeFields(CXxxMemStream& stream) override;

  LONG m_iOwner = 0;
  LONG m_iCategory = 0;
  LONG m_iKind = 0;
  LONG m_iTerrain = 0;
  float m_fDirection = 0.0f;
  TriggerLocation m_From;
  TriggerLocation m_To;
};

// 103 and 104: "Owner:" o "Type:" id "from" 'place' "WeaponId:" w "To"
// 'place': an attack on the first entity in the second place (its point
// when none), or on the ground there.
template <LONG Id>
class TrigActionAttackPlace : public ActionLine {
 public:
  static constexpr LONG kTypeId = Id;
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return Id == 103 ? "AttackEntity" : "AttackGround"; }
  LONG GetTypeId() const override { return Id; }
  DWORD GetSize() const override { return ActionLine::GetSize() + 16 + 2 * 44; }
  void SerializeFields(CXxxMemStream& stream) override;

  LONG m_iOwner = 0;
  LONG m_iTypeId = 0;
  LONG m_iTypeIndex = 0;
  TriggerLocation m_From;
  LONG m_iWeapon = 0;
  TriggerLocation m_To;
};
using TrigActionAttackEntity = TrigActionAttackPlace<103>;
using TrigActionAttackGround = TrigActionAttackPlace<104>;

// 105: "Owner:" o "Type:" id "from" 'place' "Value:" v.
class TrigActionSetAggression : public ActionLine {
 public:
  static constexpr LONG kTypeId = 105;
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "SetAggression"; }
  LONG GetTypeId() const override { return kTypeId; }
  DWORD GetSize() const override { return ActionLine::GetSize() + 16 + 44; }
  void SerializeFields(CXxxMemStream& stream) override;

  LONG m_iOwner = 0;
  LONG m_iTypeId = 0;
  LONG m_iTypeIndex = 0;
  TriggerLocation m_Location;
  LONG m_iValue = 0;
};

// The id of the placed unit with the number (the editor's number of the
// unit); the empty id for 0, a negative number or no such unit.
EntityId FindTriggerUnit(LONG number);

// 142: "Type:" <unit> kind "To" 'place' "Direction:" d: one named unit gets
// the order kind (the group kinds 7, 8 and 9 as 3, 2 and 5).
class TrigActionControlUnit : public ActionLine {
 public:
  static constexpr LONG kTypeId = 142;
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "ControlUnit"; }
  LONG GetTypeId() const override { return kTypeId; }
  // The id (kind, slot, unique number), kind, place, unit number, direction.
  DWORD GetSize() const override { return ActionLine::GetSize() + 12 + 4 + 44 + 4 + 4; }
  void SerializeFields(CXxxMemStream& stream) override;

  EntityId m_Unit;
  LONG m_iKind = 0;
  TriggerLocation m_To;
  LONG m_iUnitNumber = 0;
  float m_fDirection = 0.0f;
};

// 118: "Owner:" o "Type:" produced "at" 'place' "in:" producer "amount:" n.
class TrigActionProduceEntityType : public ActionLine {
 public:
  static constexpr LONG kTypeId = 118;
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "ProduceEntityType"; }
  LONG GetTypeId() const override { return kTypeId; }
  DWORD GetSize() const override { return ActionLine::GetSize() + 24 + 44; }
  void SerializeFields(CXxxMemStream& stream) override;

  LONG m_iOwner = 0;
  LONG m_iProducerTypeId = 0;
  LONG m_iProducerTypeIndex = 0;
  LONG m_iProducedTypeId = 0;
  LONG m_iProducedTypeIndex = 0;
  LONG m_iAmount = 0;
  TriggerLocation m_Location;
};

// 119 and 120: "Owner:" o "Builder:" b "at" 'place' "Building:" t, then
// "to" 'place' (119) or "from" 'place' "to" 'place' (120, a linked
// building between the two points).
template <LONG Id>
class TrigActionBuildEntityType : public ActionLine {
 public:
  static constexpr LONG kTypeId = Id;
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return Id == 119 ? "BuildEntityType" : "BuildLinkedEntity"; }
  LONG GetTypeId() const override { return Id; }
  DWORD GetSize() const override { return ActionLine::GetSize() + 20 + (Id == 119 ? 2 : 3) * 44; }
  void SerializeFields(CXxxMemStream& stream) override;

  LONG m_iOwner = 0;
  LONG m_iBuilderTypeId = 0;
  LONG m_iBuilderTypeIndex = 0;
  LONG m_iBuildingTypeId = 0;
  LONG m_iBuildingTypeIndex = 0;
  TriggerLocation m_At;
  TriggerLocation m_From;  // 120 only
  TriggerLocation m_To;
};
using TrigActionBuildEntityTypeAt = TrigActionBuildEntityType<119>;
using TrigActionBuildLinkedEntity = TrigActionBuildEntityType<120>;

// 144: "Owner:" o "Type:" id "from" 'place' "WeaponId:" w "To" <unit>.
class TrigActionAttackUnit : public ActionLine {
 public:
  static constexpr LONG kTypeId = 144;
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "AttackUnit"; }
  LONG GetTypeId() const override { return kTypeId; }
  DWORD GetSize() const override { return ActionLine::GetSize() + 12 + 12 + 44 + 8; }
  void SerializeFields(CXxxMemStream& stream) override;

  EntityId m_Target;
  LONG m_iOwner = 0;
  LONG m_iTypeId = 0;
  LONG m_iTypeIndex = 0;
  TriggerLocation m_From;
  LONG m_iWeapon = 0;
  LONG m_iUnitNumber = 0;
};

// 145: <unit> "Type:" id "at" 'place': the unit builds the type there.
class TrigActionBuildEntity : public ActionLine {
 public:
  static constexpr LONG kTypeId = 145;
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "BuildEntity"; }
  LONG GetTypeId() const override { return kTypeId; }
  DWORD GetSize() const override { return ActionLine::GetSize() + 12 + 8 + 44 + 4; }
  void SerializeFields(CXxxMemStream& stream) override;

  EntityId m_Builder;
  LONG m_iTypeId = 0;
  LONG m_iTypeIndex = 0;
  TriggerLocation m_Location;
  LONG m_iUnitNumber = 0;
};
