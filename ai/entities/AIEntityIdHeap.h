// A computer player's safe names of its entity records and its sets of
// units: the record handle, valid while the record is still bound to the
// entity it was taken of, and the unit set with a value per unit, its
// centre and its spread.
#pragma once

#include "ai/player/AIEntityRecord.h"
#include <vector>

#include "core/containers/VElementChain.h"
#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CAIPlayer;
class CGridShape;
class CXxxMemStream;
struct SEntityType;

class CAIEntityHandle {
 public:
  CAIEntityHandle() = default;
  explicit CAIEntityHandle(SAIEntity* record) { SetFrom(record); }

  // The record is set and still holds the unique number taken with it.
  bool IsValid() const { return m_pRecord != nullptr && m_dwUnique != 0 && m_pRecord->eid.uqId == m_dwUnique; }
  bool IsStale() const { return !IsValid(); }
  bool Equals(const CAIEntityHandle& other) const {
    return m_pRecord == other.m_pRecord && m_dwUnique == other.m_dwUnique;
  }
  void SetFrom(SAIEntity* record);
  void Clear() { *this = CAIEntityHandle(); }
  // The record while it is valid, bound to its entity and the entity is
  // alive; null otherwise.
  SAIEntity* Resolve() const;
  SAIEntity* GetRecord() const { return m_pRecord; }
  DWORD GetUnique() const { return m_dwUnique; }
  // The entity's 8-byte id, or 8 zero bytes for a record that does not
  // resolve. Read: the id (through the load's remap table) names the
  // record of its slot in the stream's player; an id of slot 0 or past the
  // entity table, or a stream of no player, reads as a stale handle.
  void Serialize(CXxxMemStream& stream);

 private:
  SAIEntity* m_pRecord = nullptr;
  DWORD m_dwUnique = 0;
};

// The record's unit is dead (dead time set) or gone.
bool AIRecordIsDead(const SAIEntity* record);
// The grid shape of the record's type (its square base, else its world
// footprint); null without one.
CGridShape* AIRecordFootprintShape(const SAIEntity* record);

// The cell distance between the record's footprint placed at the cell and
// the single cell at the target (the straight distance without the shape
// table).
float AICellDistanceToFootprint(const SAIEntity* record, const CellPos& cell, const CellPos& target);
// The same with the single cell's shape given (null: none).
float AICellDistanceToFootprint(const SAIEntity* record, const CellPos& cell, const CellPos& target,
                                CGridShape* single);

// An entry of a unit set: the handle and the value.
class CAIEntityIdHeapEntry : public _VElement {
 public:
  CAIEntityIdHeapEntry() = default;
  CAIEntityIdHeapEntry(const CAIEntityIdHeapEntry& other) : _VElement(other), m_Handle(other.m_Handle), m_dwValue(other.m_dwValue) {}
  static const char* AIClassName() { return "CAIEntityIdHeapEntry"; }
  DWORD CopyTo(void* destination) const override;
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIEntityIdHeapEntry)); }
  const char* GetClassName() const override { return AIClassName(); }
  // Entries are copied by CopyFrom and saved by their set.
  _VirtualStruct* Clone() const override { return nullptr; }
  void Delete() override;
  void Serialize(CXxxMemStream& stream) override {}

  CAIEntityHandle m_Handle;
  DWORD m_dwValue = 0;
};

class CAIEntityIdHeap {
 public:
  explicit CAIEntityIdHeap(CAIPlayer* player) : m_pPlayer(player) {}
  // A set holding that one unit (value 0).
  explicit CAIEntityIdHeap(SAIEntity* record);
  // Reads a saved set for the stream's player (see Serialize).
  explicit CAIEntityIdHeap(CXxxMemStream& stream);
  CAIEntityIdHeap(const CAIEntityIdHeap&) = delete;
  CAIEntityIdHeap& operator=(const CAIEntityIdHeap&) = delete;
  ~CAIEntityIdHeap() { Clear(); }

  // Appends an entry (from the player's memory); a null record adds none.
  void Add(SAIEntity* record, DWORD value);
  // The first entry of the record's entity id goes; false when none.
  bool Remove(SAIEntity* record);
  bool Contains(const SAIEntity* record) const;
  // Valid, living entries of that type.
  DWORD CountOfType(const SEntityType* type) const;
  DWORD SumValues() const;
  void CopyFrom(const CAIEntityIdHeap& other);
  // Every entry whose handle is stale or whose unit is dead goes.
  void PurgeDead();
  void Clear();
  DWORD GetCount() const { return static_cast<DWORD>(m_Entries.count); }

  // The summary, refreshed once per pass of the player (Add and Remove
  // force the next one) over the living units: the world of the centre
  // unit, its position (cleared when none lives) and the spread + 1.
  SWorld* GetWorldOn();
  MapPos GetMapPos();
  float GetRadius();
  // The mean cell of the last refresh.
  LONG GetMeanX() const { return m_lMeanX; }
  LONG GetMeanY() const { return m_lMeanY; }
  bool HasPosition() const { return m_bHasPosition != 0; }

  // Between two check words: writing purges the dead
  // first, then the count (4 bytes) and per entry the 8-byte entity id and
  // the 4-byte value. Reading adds each entry again for the record of its
  // slot. A count past the bytes left throws 0x80048005 before anything is
  // read.
  void Serialize(CXxxMemStream& stream);

  CAIEntityIdHeapEntry* Begin() const { return static_cast<CAIEntityIdHeapEntry*>(m_Entries.head); }
  static CAIEntityIdHeapEntry* Next(const CAIEntityIdHeapEntry* entry) {
    return entry != nullptr ? static_cast<CAIEntityIdHeapEntry*>(entry->next) : nullptr;
  }
  // Appends the entity id of every valid entry.
  void CollectIds(std::vector<EntityId>& out) const;
  CAIPlayer* GetPlayer() const { return m_pPlayer; }

 private:
  void Refresh();
  void RefreshIfStale();
  // The handles again from the chain.
  void SyncHandles();
  void AddHandle(const CAIEntityHandle& handle, DWORD value);

  _VElementChain m_Entries;
  DWORD m_dwStamp = 0;
  LONG m_lMeanX = 0;
  LONG m_lMeanY = 0;
  MapPos m_Pos;
  float m_fSpread = 0;
  BYTE m_bHasPosition = 0;
  CAIPlayer* m_pPlayer = nullptr;
  // The handles of the entries in chain order, kept with the chain by every
  // change of it: the refresh reads them from here rather than walking the
  // chain, whose entries lie apart.
  std::vector<CAIEntityHandle> m_Handles;
  // The living units of the last refresh with their cells (it keeps its
  // room).
  struct SScratch {
    const SAIEntity* pRecord;
    CellPos Cell;
    CGridShape* pShape;
  };
  std::vector<SScratch> m_Scratch;
};
