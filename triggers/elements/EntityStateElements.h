// The actions that change the entities of an owner and a type at a place
// without orders, the minimap signal, the effect and animation lines, and
// the two attribute values. Parameters that cannot be read are 0; a type
// id of no type gives type index 0 (every unit and building).
#pragma once

#include "triggers/TriggerLocation.h"
#include "triggers/elements/CountElements.h"
#include "triggers/elements/TriggerElement.h"
#include "triggers/elements/VariableValues.h"

// Names of the effect and animation lines: one word, cut to 127 characters.
inline constexpr int kTriggerEffectNameSize = 128;

// One number after the place:
//   58 "Owner:" o "Type:" id "at" 'place' "level:" "Set" "To" level
//   59 "Owner:" o "Type:" id "at" 'place' "invulnerable:" switch (0 or 1)
//   125 "Owner:" o "Type:" id "at" 'place' "WeaponId:" index
//   127 "Owner:" o "Type:" id "at" 'place' "Color:" index (signed)
template <LONG Id>
class TrigActionEntityState : public ActionLine {
 public:
  static constexpr LONG kTypeId = Id;
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override;
  LONG GetTypeId() const override { return Id; }
  DWORD GetSize() const override { return ActionLine::GetSize() + 16 + 44; }
  void SerializeFields(CXxxMemStream& stream) override;

  LONG m_iOwner = 0;
  LONG m_iTypeId = 0;
  LONG m_iTypeIndex = 0;
  LONG m_iValue = 0;
  TriggerLocation m_Location;
};
using TrigActionSetEntityLevel = TrigActionEntityState<58>;
using TrigActionSetEntityInvulnerability = TrigActionEntityState<59>;
using TrigActionActivateWeaponEntityType = TrigActionEntityState<125>;
using TrigActionSetEntityColor = TrigActionEntityState<127>;

// 60: "Owner:" o index "Type:" id "at" 'place' operation value.
class TrigActionSetEntityAttribute : public ActionLine {
 public:
  static constexpr LONG kTypeId = 60;
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "SetEntityAttribute"; }
  LONG GetTypeId() const override { return kTypeId; }
  DWORD GetSize() const override { return ActionLine::GetSize() + 24 + 44; }
  void SerializeFields(CXxxMemStream& stream) override;

  LONG m_iOwner = 0;
  LONG m_iIndex = 0;
  LONG m_iTypeId = 0;
  LONG m_iTypeIndex = 0;
  LONG m_iOperation = 0;
  float m_fValue = 0.0f;
  TriggerLocation m_Location;
};

// 107: "from:" o "to:" p "Type:" id "at" 'place' "default_color:" switch.
class TrigActionChangeOwner : public ActionLine {
 public:
  static constexpr LONG kTypeId = 107;
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "ChangeOwner"; }
  LONG GetTypeId() const override { return kTypeId; }
  DWORD GetSize() const override { return ActionLine::GetSize() + 20 + 44; }
  void SerializeFields(CXxxMemStream& stream) override;

  LONG m_iFrom = 0;
  LONG m_iTo = 0;
  LONG m_iTypeId = 0;
  LONG m_iTypeIndex = 0;
  LONG m_iDefaultColour = 0;
  TriggerLocation m_Location;
};

// A second type after the first:
//   116, 117 "Owner:" o "Type:" id "Item:" item "at" 'place'
//   126 "Owner:" o "Type:" id "at" 'place' "to:" type
template <LONG Id>
class TrigActionEntityTwoTypes : public ActionLine {
 public:
  static constexpr LONG kTypeId = Id;
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override;
  LONG GetTypeId() const override { return Id; }
  DWORD GetSize() const override { return ActionLine::GetSize() + 20 + 44; }
  void SerializeFields(CXxxMemStream& stream) override;

  LONG m_iOwner = 0;
  LONG m_iTypeId = 0;
  LONG m_iTypeIndex = 0;
  LONG m_iOtherTypeId = 0;
  LONG m_iOtherTypeIndex = 0;
  TriggerLocation m_Location;
};
using TrigActionAddItemToEntity = TrigActionEntityTwoTypes<116>;
using TrigActionRemoveItemFromEntity = TrigActionEntityTwoTypes<117>;
using TrigActionEntityMorph = TrigActionEntityTwoTypes<126>;

// 124: "Owner:" o "Type:" id "at" 'place' "num:" n "put" "signal:" s
// "blinking:" b (the switches as 0 or 1).
class TrigActionHighlightObject : public ActionLine {
 public:
  static constexpr LONG kTypeId = 124;
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "HighlightObject"; }
  LONG GetTypeId() const override { return kTypeId; }
  DWORD GetSize() const override { return ActionLine::GetSize() + 24 + 44; }
  void SerializeFields(CXxxMemStream& stream) override;

  LONG m_iOwner = 0;
  LONG m_iTypeId = 0;
  LONG m_iTypeIndex = 0;
  LONG m_iNum = 0;
  LONG m_iSignal = 0;
  LONG m_iBlinking = 0;
  TriggerLocation m_Location;
};

// 52: "to" player "Type:" signal kind "at" 'place'.
class TrigActionSendMinimapSignal : public ActionLine {
 public:
  static constexpr LONG kTypeId = 52;
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "SendMinimapSignal"; }
  LONG GetTypeId() const override { return kTypeId; }
  DWORD GetSize() const override { return ActionLine::GetSize() + 8 + 44; }
  void SerializeFields(CXxxMemStream& stream) override;

  LONG m_iPlayer = 0;
  LONG m_iKind = 0;
  TriggerLocation m_Location;
};

// 110: name "Owner:" o "Type:" id "at" 'place' "repeat:" r: selects the
// entities and changes nothing.
class TrigActionPlayAnimOnEntity : public ActionLine {
 public:
  static constexpr LONG kTypeId = 110;
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "PlayAnimOnEntity"; }
  LONG GetTypeId() const override { return kTypeId; }
  DWORD GetSize() const override { return ActionLine::GetSize() + kTriggerEffectNameSize + 12 + 44 + 4; }
  void SerializeFields(CXxxMemStream& stream) override;

  char m_szName[kTriggerEffectNameSize] = {};
  LONG m_iOwner = 0;
  LONG m_iTypeId = 0;
  LONG m_iTypeIndex = 0;
  TriggerLocation m_Location;
  float m_fRepeat = 0.0f;
};

// 32: name "at" 'place': picks the place's point and shows nothing.
class TrigActionPlayEffect : public ActionLine {
 public:
  static constexpr LONG kTypeId = 32;
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "PlayEffect"; }
  LONG GetTypeId() const override { return kTypeId; }
  DWORD GetSize() const override { return ActionLine::GetSize() + kTriggerEffectNameSize + 44; }
  void SerializeFields(CXxxMemStream& stream) override;

  char m_szName[kTriggerEffectNameSize] = {};
  TriggerLocation m_Location;
};

// 96: "Owner:" o index "Type:" id "at" 'place' relation x: 1 when one
// selected entity's attribute relates to x (0 at least, 1 exactly, 2 at
// most); an assignment measures again.
class TrigValueGetEntityAttribute : public TriggerMeasuredValue<96, 24 + 44> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  const char* GetName() const override { return "GetEntityAttribute"; }
  void SerializeFields(CXxxMemStream& stream) override;

  LONG m_iOwner = 0;
  LONG m_iIndex = 0;
  LONG m_iTypeId = 0;
  LONG m_iTypeIndex = 0;
  LONG m_iRelation = 0;
  float m_fX = 0.0f;
  TriggerLocation m_Location;

 protected:
  float Measure() override;
};

// 97: "Owner:" o index "Type:" id: the type attribute of the owner's
// entities of the type on the current map; an assignment writes it (only
// while the game runs).
class TrigValueEntityTypeAttribute : public TriggerOwnValue<97, 16> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  const char* GetName() const override { return "EntityTypeAttribute"; }
  void SerializeFields(CXxxMemStream& stream) override;
  void Assign(float x) override;
  float Evaluate() override;

  LONG m_iOwner = 0;
  LONG m_iIndex = 0;
  LONG m_iTypeId = 0;
  LONG m_iTypeIndex = 0;
};
