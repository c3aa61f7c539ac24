// The values that count entities in a place (triggers/TriggerCountValues.h
// measures them), whether a named unit stands in a place, and the two
// values that create or order entities when a number is assigned to them.
// Parameters that cannot be read are 0; a type id of no type gives type
// index 0 (every unit and building). Owner and player codes are read as
// written (255 the local player, 254 and 251 every player).
#pragma once

#include "triggers/TriggerLocation.h"
#include "triggers/elements/TriggerElement.h"
#include "triggers/elements/VariableValues.h"
#include "world/math/WorldIds.h"

// A measured value: reading measures afresh and keeps the result in the
// storage; an assignment measures again (or does nothing, for the values
// that say so); the value a save stores is the last result, so that saving
// measures nothing and draws no random point; restoring puts the saved
// result back without measuring.
template <LONG Id, DWORD OwnSize>
class TriggerMeasuredValue : public TriggerOwnValue<Id, OwnSize> {
 public:
  void Assign(float x) override;
  float Evaluate() override;
  float Compute(float) override { return Measure(); }
  float GetSavedValue() override;

 protected:
  virtual float Measure() = 0;
  virtual bool MeasuresOnAssign() const { return true; }
};

template <LONG Id, DWORD OwnSize>
void TriggerMeasuredValue<Id, OwnSize>::Assign(float x) {
  if (this->m_pStorage == nullptr) this->BindStorage();
  // A saved or copied value comes back as it was measured: measuring again
  // here would draw random points the original run did not draw.
  if (IsRestoringTriggerValue()) {
    *this->m_pStorage = x;
    return;
  }
  if (MeasuresOnAssign()) *this->m_pStorage = Measure();
}

template <LONG Id, DWORD OwnSize>
float TriggerMeasuredValue<Id, OwnSize>::Evaluate() {
  if (this->m_pStorage == nullptr) this->BindStorage();
  const float value = Measure();
  *this->m_pStorage = value;
  return value;
}

template <LONG Id, DWORD OwnSize>
float TriggerMeasuredValue<Id, OwnSize>::GetSavedValue() {
  if (this->m_pStorage == nullptr) this->BindStorage();
  return *this->m_pStorage;
}

// 50: "Player" p "Type:" id "at" 'place': units of the type in the place in
// the player's selection; an assignment does nothing.
class TrigValueNumSelectedUnit : public TriggerMeasuredValue<50, 12 + 44> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  const char* GetName() const override { return "NumSelectedUnit"; }
  void SerializeFields(CXxxMemStream& stream) override;

  LONG m_iPlayer = 0;
  LONG m_iTypeId = 0;
  LONG m_iTypeIndex = 0;
  TriggerLocation m_Location;

 protected:
  float Measure() override;
  bool MeasuresOnAssign() const override { return false; }
};

// 82: "Owner:" o "Type:" id "at" 'place' "Level:" relation level: finished
// entities whose level passes the relation (0 at least, 1 exactly, 2 at
// most).
class TrigValueNumEntityTypeInArea : public TriggerMeasuredValue<82, 20 + 44> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  const char* GetName() const override { return "NumEntityTypeInArea"; }
  void SerializeFields(CXxxMemStream& stream) override;

  LONG m_iOwner = 0;
  LONG m_iTypeId = 0;
  LONG m_iTypeIndex = 0;
  LONG m_iLevelMode = 0;
  LONG m_iLevel = 0;
  TriggerLocation m_Location;

 protected:
  float Measure() override;
};

// 83: "Owner:" o "Category:" c "TerrainType:" t "at" 'place'.
class TrigValueNumEntityCategoryInArea : public TriggerMeasuredValue<83, 12 + 44> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  const char* GetName() const override { return "NumEntityCategoryInArea"; }
  void SerializeFields(CXxxMemStream& stream) override;

  LONG m_iOwner = 0;
  LONG m_iCategory = 0;
  LONG m_iTerrain = 0;
  TriggerLocation m_Location;

 protected:
  float Measure() override;
};

// "Owner:" o "Type:" id "at" 'place':
//   84 entities under construction whose building has begun
//   93 entities in a group a super group lists (an assignment does nothing)
template <LONG Id>
class TrigValueOwnerTypeCount : public TriggerMeasuredValue<Id, 12 + 44> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  const char* GetName() const override;
  void SerializeFields(CXxxMemStream& stream) override;

  LONG m_iOwner = 0;
  LONG m_iTypeId = 0;
  LONG m_iTypeIndex = 0;
  TriggerLocation m_Location;

 protected:
  float Measure() override;
  bool MeasuresOnAssign() const override { return Id != 93; }
};
using TrigValueNumEntityNotCompleted = TrigValueOwnerTypeCount<84>;
using TrigValueNumSelectedSuperGroupEntity = TrigValueOwnerTypeCount<93>;

// 85, 86, 87: "Player:" p "Owner:" o "Type:" id "at" 'place': entities the
// player sees, has under fog, or has never explored.
template <LONG Id>
class TrigValueVisibilityCount : public TriggerMeasuredValue<Id, 16 + 44> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  const char* GetName() const override;
  void SerializeFields(CXxxMemStream& stream) override;

  LONG m_iPlayer = 0;
  LONG m_iOwner = 0;
  LONG m_iTypeId = 0;
  LONG m_iTypeIndex = 0;
  TriggerLocation m_Location;

 protected:
  float Measure() override;
};
using TrigValueNumEntityTypeVisibleToPlayer = TrigValueVisibilityCount<85>;
using TrigValueNumEntityFoggedToPlayer = TrigValueVisibilityCount<86>;
using TrigValueNumEntityShroudedToPlayer = TrigValueVisibilityCount<87>;

// "Owner:" o "Type:" id "at" 'place' and a number behind a key:
//   88 "Action:" the activity code
//   92 "Group:" the control group (signed; an assignment does nothing)
template <LONG Id>
class TrigValueOwnerTypeNumberCount : public TriggerMeasuredValue<Id, 16 + 44> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  const char* GetName() const override;
  void SerializeFields(CXxxMemStream& stream) override;

  LONG m_iOwner = 0;
  LONG m_iTypeId = 0;
  LONG m_iTypeIndex = 0;
  LONG m_iNumber = 0;
  TriggerLocation m_Location;

 protected:
  float Measure() override;
  bool MeasuresOnAssign() const override { return Id != 92; }
};
using TrigValueNumEntityPerformesAction = TrigValueOwnerTypeNumberCount<88>;
using TrigValueNumSelectedGroupEntity = TrigValueOwnerTypeNumberCount<92>;

// 91: "Owner:" o "Type:" product "at" 'place': the queued items of the
// product's type id (0: all) in the owner's producers there. The place is
// used as read.
class TrigValueNumOnProducedEntityType : public TriggerMeasuredValue<91, 8 + 44> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  const char* GetName() const override { return "NumOnProducedEntityType"; }
  void SerializeFields(CXxxMemStream& stream) override;

  LONG m_iOwner = 0;
  LONG m_iTypeId = 0;
  TriggerLocation m_Location;

 protected:
  float Measure() override;
};

// Two types:
//   94 "Owner:" o "Type:" id "Item:" item "at" 'place': the items carried
//      (an assignment does nothing)
//   95 "Owner:" o "in:" host "at" 'place' "is" "Type:" occupant: the
//      occupants of the hosts there (the place used as read)
template <LONG Id>
class TrigValueTwoTypeCount : public TriggerMeasuredValue<Id, 20 + 44> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  const char* GetName() const override;
  void SerializeFields(CXxxMemStream& stream) override;

  LONG m_iOwner = 0;
  LONG m_iTypeId = 0;
  LONG m_iTypeIndex = 0;
  LONG m_iOtherTypeId = 0;
  LONG m_iOtherTypeIndex = 0;
  TriggerLocation m_Location;

 protected:
  float Measure() override;
  bool MeasuresOnAssign() const override { return Id != 94; }
};
using TrigValueNumItemOnEntitiesInArea = TrigValueTwoTypeCount<94>;
using TrigValueNumEntityGarrisoned = TrigValueTwoTypeCount<95>;

// The whole number an assigned value stands for: cut towards zero, NaN as
// 0, beyond the range of a LONG its end.
LONG TriggerAssignedAmount(float x);

// 98: "Owner:" o "Type:" id "at" 'place': reads 0; assigning x creates x
// entities (cut towards zero) there, only while the game runs.
class TrigValueCreateEntityAmount : public TriggerOwnValue<98, 12 + 44> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  const char* GetName() const override { return "CreateEntityAmount"; }
  void SerializeFields(CXxxMemStream& stream) override;
  void Assign(float x) override;
  float Evaluate() override { return 0.0f; }

  LONG m_iOwner = 0;
  LONG m_iTypeId = 0;
  LONG m_iTypeIndex = 0;
  TriggerLocation m_Location;
};

// 99: "Owner:" o "Type:" id "from" 'place' kind "To" 'place' "Direction:"
// d: reads 0; assigning x gives the order to the first x matches (0: all),
// only while the game runs; a negative x orders none.
class TrigValueControlEntityAmount : public TriggerOwnValue<99, 16 + 4 + 2 * 44> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  const char* GetName() const override { return "ControlEntityAmount"; }
  void SerializeFields(CXxxMemStream& stream) override;
  void Assign(float x) override;
  float Evaluate() override { return 0.0f; }

  LONG m_iOwner = 0;
  LONG m_iTypeId = 0;
  LONG m_iTypeIndex = 0;
  LONG m_iKind = 0;
  float m_fDirection = 0.0f;
  TriggerLocation m_From;
  TriggerLocation m_To;
};

// 136: "Type:" <unit> 'place': 1 while the named unit stands in the place,
// else 0 (also for a reference that names no unit). After a load the unit
// is found again by its number.
class TrigValueIsUnitInLocation : public TriggerMeasuredValue<136, 12 + 4 + 44> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  const char* GetName() const override { return "IsUnitInLocation"; }
  void SerializeFields(CXxxMemStream& stream) override;

  EntityId m_Unit;
  LONG m_iUnitNumber = 0;
  TriggerLocation m_Location;

 protected:
  float Measure() override;
};
