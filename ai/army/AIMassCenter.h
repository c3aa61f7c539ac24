// The centre of a group of AI unit elements (an army's members, a block's
// members): the middle of their bounds in xm cells, the member nearest it
// with its map position, and the group's radius, recomputed when its timer
// is due. The centre is a value inside its group; the group hands it the
// chain of its members and the way from a chain node to the member's
// element.
#pragma once

#include "ai/entities/AIEntityIdHeap.h"
#include "ai/objects/AITimer.h"
#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CAIE;
class CAIPlayer;
class CXxxMemStream;
class _VElement;
class _VElementChain;

class CAIMassCenter {
 public:
  // The member element of a node of the chain (null: the node is passed
  // over).
  using PFN_MEMBER = CAIE* (*)(const _VElement* node);

  // Binds the centre to the members and starts its timer.
  void Bind(CAIPlayer* player, const _VElementChain* members, PFN_MEMBER member, DWORD interval);
  // Recomputes when the timer is due (or always with force); whether it
  // did.
  bool Refresh(bool force = false);
  // Recomputes now from the members (also outside the player's think).
  void Recompute();

  // The answers (refreshed first when due).
  MapPos* GetMapPos(MapPos* out);
  CellPos* xmGetPos(CellPos* out);
  float xmGetRadius();
  // The member nearest the centre; null when it no longer resolves.
  SAIEntity* GetNearest() const { return m_hNearest.Resolve(); }

  // The timer, the centre, the nearest member's map position and entity,
  // the radius and the bounds, field by field; a count past the bytes left
  // throws the stream's code.
  void Serialize(CXxxMemStream& stream);

  CellPos m_Center;
  MapPos m_NearestPos;
  CAIEntityHandle m_hNearest;
  float m_fRadius = 0;
  LONG m_lMinX = 0;
  LONG m_lMaxX = 0;
  LONG m_lMinY = 0;
  LONG m_lMaxY = 0;
  CAITimer m_Timer;

 private:
  const _VElementChain* m_pMembers = nullptr;
  PFN_MEMBER m_pfnMember = nullptr;
};

// The 28 bytes of a map position: the map's 8-byte entity id, cell x, y
// and level (16 bits each), 2 zero bytes, the three floats.
void AISerializeMapPosition(CXxxMemStream& stream, MapPos& pos);
