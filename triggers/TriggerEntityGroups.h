// Entity groups: units stored under a name in the campaign data items of
// the trigger component, so that a campaign carries them from one scenario
// into a later one, and placed on the map again by name.
//
// A group is one TriggerCampaignDataItem: its name, the count of stored
// units and the bytes of their records, one after the other, each as the
// entity manager's SaveEntity writes it with the controllers' data (the
// 8-byte id, the creation record, the entity's fields). docs/formats.md,
// "Entity group", gives the layout.
#pragma once

#include "platform/win32/Win32Types.h"
#include "triggers/TriggerLocation.h"
#include "triggers/TriggerVariables.h"
#include "triggers/elements/TriggerElement.h"

// The field size of a group name (255 characters and a zero).
inline constexpr int kEntityGroupNameSize = 256;
// The field size of the names of the copy line (254 characters and a zero).
inline constexpr int kEntityGroupCopyNameSize = 255;

// The group of that name in the running game's campaign data; null outside
// a game or when there is none.
TriggerCampaignDataItem* FindEntityGroup(const char* name);

// Stores every living entity of the owner and type (index of the global
// table; 0 or 1 every unit and building) inside the location, of a kind
// other than 0 and 4, under the name: the group is made when missing;
// without append its earlier records go first. The amount does not limit
// the storing, and the entities stay where they are. Answers how many were
// stored.
LONG TriggerSaveEntityGroup(const char* name, BYTE owner, LONG typeIndex, const TriggerLocation& location,
                            LONG amount, bool append);
// Makes the group's units again at the location's point, each moved to the
// nearest free place found for its type; the group stays. Nothing for a
// name without a group or a place on no map. Answers how many were made.
LONG TriggerLoadEntityGroup(const char* name, const TriggerLocation& location);
// The source group's records become the destination's (made when missing);
// nothing without a source.
void TriggerCopyEntityGroup(const char* source, const char* destination);

// Makes the item's stored units again, one record after the other, at the
// point, each then moved to the nearest place free for it that the path
// finder finds. A record that ends early or that the entity
// manager refuses ends the reading: the units made before it stay, nothing
// of the refused one is left behind, and one line is logged. Made units
// carry no unique number from the scenario (the number was another
// scenario's, or is still held by the unit stored). Answers how many were
// made.
LONG LoadEntityGroupRecords(const TriggerCampaignDataItem& item, const MapPos& point);

// 121: "ID:" "name" "Owner:" o "Type:" type id "at" 'place' "amount:" n
// "bAppend:" switch.
class TrigActionSaveEntityGroup : public ActionLine {
 public:
  static constexpr LONG kTypeId = 121;
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "SaveEntityGroup"; }
  LONG GetTypeId() const override { return kTypeId; }
  DWORD GetSize() const override { return ActionLine::GetSize() + kEntityGroupNameSize + 20 + 44; }
  void SerializeFields(CXxxMemStream& stream) override;

  char m_szGroup[kEntityGroupNameSize] = {};
  LONG m_iOwner = 0;
  LONG m_iTypeId = 0;
  LONG m_iTypeIndex = 0;
  LONG m_iAmount = 0;
  LONG m_iAppend = 0;
  TriggerLocation m_Location;
};

// 122 and 157: "name" "To" 'place': the group placed there (122); nothing
// but the place's new point (157).
template <LONG Id>
class TrigActionPlaceEntityGroup : public ActionLine {
 public:
  static constexpr LONG kTypeId = Id;
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return Id == 122 ? "LoadEntityGroup" : "LoadUnit"; }
  LONG GetTypeId() const override { return Id; }
  DWORD GetSize() const override { return ActionLine::GetSize() + kEntityGroupNameSize + 44; }
  void SerializeFields(CXxxMemStream& stream) override;

  char m_szGroup[kEntityGroupNameSize] = {};
  TriggerLocation m_Location;
};
using TrigActionLoadEntityGroup = TrigActionPlaceEntityGroup<122>;
using TrigActionLoadUnit = TrigActionPlaceEntityGroup<157>;

// 123: "Source:" "name" "Dest:" "name".
class TrigActionCopyEntityGroup : public ActionLine {
 public:
  static constexpr LONG kTypeId = 123;
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "CopyEntityGroup"; }
  LONG GetTypeId() const override { return kTypeId; }
  DWORD GetSize() const override { return ActionLine::GetSize() + 2 * kEntityGroupCopyNameSize; }
  void SerializeFields(CXxxMemStream& stream) override;

  char m_szDestination[kEntityGroupCopyNameSize] = {};
  char m_szSource[kEntityGroupCopyNameSize] = {};
};
