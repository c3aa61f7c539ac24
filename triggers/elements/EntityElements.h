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
