// A module's subscription to one of its computer player's eight event
// lists: the link sits in the list while it is linked and the player calls
// its owner's event operation (or, on list 7, its callback) for each event
// of the list.
#pragma once

#include "core/containers/VElementChain.h"
#include "platform/win32/Win32Types.h"

class CAIEventLink;
class CAIThink;
class CXxxMemStream;

// The callback of a list-7 link: (the link, the event's data, 0).
using PFN_AIEVENTCALLBACK = void (*)(CAIEventLink* link, void* data, DWORD value);

class CAIEventLink : public _VElement {
 public:
  static constexpr int kLists = 8;

  CAIEventLink() = default;
  // A copy starts unsubscribed.
  CAIEventLink(const CAIEventLink& other) : _VElement(other) {}
  CAIEventLink& operator=(const CAIEventLink&) = delete;
  // Unsubscribes.
  ~CAIEventLink() override;

  // The link is a member of its owner: it is never saved or copied alone.
  DWORD CopyTo(void* destination) const override;
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIEventLink)); }
  _VirtualStruct* Clone() const override { return nullptr; }
  void Delete() override {}
  void Serialize(CXxxMemStream& stream) override {}

  // Nothing when linked; else stores owner, list (0 to 7; another list
  // links nowhere) and callback and joins that list of the owner's player.
  void Subscribe(int list, CAIThink* owner, PFN_AIEVENTCALLBACK callback);
  // Nothing when not linked; with no owner only the linked byte is
  // cleared; else the link leaves its list and forgets its owner.
  void Unsubscribe();
  // The linked byte; a read link that was linked subscribes again with the
  // list, owner and callback given (not a saved list number).
  void Serialize(CXxxMemStream& stream, int list, CAIThink* owner, PFN_AIEVENTCALLBACK callback);

  bool IsLinked() const { return m_bLinked != 0; }

  CAIThink* m_pOwner = nullptr;
  BYTE m_bLinked = 0;
  int m_nList = 0;
  PFN_AIEVENTCALLBACK m_pfnCallback = nullptr;
};
