// What a saved game keeps of a moving unit's area record and of the order
// in which the areas and their lists step their records, and how a loaded
// game puts both back. The area record of a walking unit holds state that
// nothing else keeps (its velocity, its goal, its stop counters), and the
// order of the lists and of the active areas decides which unit sees which
// other one moved first: a loaded game that did not restore them would part
// from the uninterrupted one within a frame.
#pragma once

#include <unordered_map>

#include "platform/win32/Win32Types.h"

class CThinker;
class CWorldStream;
class CWorldArea;
class CXxxLinkChain;
class CXxxLinkItem;
class AreaEntityList;
class ThinkerControl;
struct AreaEntity;
struct SEntity;

// The bytes of the saved fields of an area record.
inline constexpr std::size_t kAreaRecordFieldsSize = 150;
// No known place (a rank or an index).
inline constexpr DWORD kAreaNoPlace = 0xFFFFFFFFu;

// Writes the record's values, or reads them into it (the pointers are left
// as they are). A kind above 2, a state above 9, a value that is not a
// number or a position beyond +-32,767 is refused with 0x80048811, and so is
// a frame (the body's start, the last step, the goal, the move back) after
// the save's frame in a game's load; a cut record gives 0x80048005. The
// record is written only when the whole read succeeded.
void SerializeAreaRecordFields(CWorldStream& stream, AreaEntity& record);

// The entity's record takes the saved values; it moves into the list of the
// saved kind of the area (without one, of its own area) when it stands
// elsewhere. Nothing without a record.
void RestoreAreaRecord(SEntity* entity, const AreaEntity& saved, CWorldArea* area);

// The record's place in its area's list of its kind, or kAreaNoPlace.
DWORD AreaRecordListIndex(const AreaEntity& record);

// Puts the items of the chain that have a rank in the order of their ranks,
// in the places those items hold; items without a rank keep their places.
void OrderChainByRanks(CXxxLinkChain& chain, const std::unordered_map<const CXxxLinkItem*, DWORD>& ranks);

// The places of the thinkers of one or more thinker controls, taken when a
// block is saved: each awake or sleeping thinker's place in its chain (the
// active chain or its slot of the sleep wheel) and the frames the wheel
// takes to reach that slot (0 for the active chain). Idle and waiting
// thinkers have no place.
struct SThinkerPlaces {
  struct SPlace {
    DWORD rank = kAreaNoPlace;
    BYTE framesLeft = 0;
  };

  std::unordered_map<const CThinker*, SPlace> thinkers;

  // Adds the thinkers of the control's active chain and sleep wheel.
  void TakeThinkers(ThinkerControl& control);
  // The thinker's place; no place (kAreaNoPlace) for one not taken.
  SPlace PlaceOf(const CThinker* thinker) const;
};

// The stepping order of a block of parts that are their controller's only
// thinkers. Writing: the places of the controller's thinkers. Reading: the
// rank each part read, applied once the block is read.
struct SThinkerRanks : SThinkerPlaces {
  std::unordered_map<const CXxxLinkItem*, DWORD> ranks;
};

// The thinker's place among the control's thinkers, 4 bytes (kAreaNoPlace
// for none). Writing, it comes from the block's order, or (a thinker saved
// on its own, order null) from the control's places taken at once; a rank
// read goes into the block's order (none: it is read and dropped).
// Answers the rank written or read.
DWORD SerializeThinkerRank(CWorldStream& stream, ThinkerControl& control, SThinkerRanks* order, CThinker* thinker);

// Points a controller's block order at the order while a block is read or
// written, and back at none when the block ends (also when it throws).
template <typename T>
class CBlockOrderScope {
 public:
  CBlockOrderScope(T*& slot, T& order) : m_Slot(slot) { m_Slot = &order; }
  ~CBlockOrderScope() { m_Slot = nullptr; }
  CBlockOrderScope(const CBlockOrderScope&) = delete;
  CBlockOrderScope& operator=(const CBlockOrderScope&) = delete;

 private:
  T*& m_Slot;
};

// Orders the control's active chain and every slot of its sleep wheel by
// the ranks (OrderChainByRanks on each).
void OrderControlByRanks(ThinkerControl& control, const std::unordered_map<const CXxxLinkItem*, DWORD>& ranks);

// The same for the records of a unit list, by the indices given for their
// entities.
void OrderUnitListByIndices(AreaEntityList& list, const std::unordered_map<const SEntity*, DWORD>& indices);
