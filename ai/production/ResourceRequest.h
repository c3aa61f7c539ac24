// A computer player's reservation of amounts of its four resources for
// something it will pay for later (an expansion, a cooperative spell). The
// request lists itself in the player's resource manager; its owner asks it
// whether it can be served now and pays by its own means. Deleting the
// request withdraws the reservation. Requests only rank against each other:
// they neither take nor give resources.
#pragma once

#include "ai/objects/AIP.h"
#include "ai/production/AIResMgr.h"

class CResourceRequest : public CAIP, public IAIResourceReservation {
 public:
  static constexpr int kAmounts = 4;

  // Attached to the player; copies the four amounts (in the order of the
  // player's stock) and joins the end of the manager's request list (the
  // manager is made when the player has none).
  CResourceRequest(CAIPlayer* player, const float* amounts, float priority);
  // A copy with a handle of its own, listed as well.
  CResourceRequest(const CResourceRequest& other);
  // The handle, then the record. The manager that reads its request chain
  // lists the request itself.
  CResourceRequest(SAILoad, CXxxMemStream& stream);
  // Leaves the manager's list when it is in it.
  ~CResourceRequest() override;

  AI_DECLARE_CLASS(CResourceRequest, "CResourceRequest")
  // Saving: the handle; both ways: the four amounts (16 raw bytes), the
  // reserved word and the priority.
  void SerializeState(CXxxMemStream& stream) override;

  // From the player's stock, the amounts of every other listed request
  // that ranks ahead (a higher priority, or an equal one and a handle id
  // not greater than this one's) are taken; true when what is left covers
  // each of this request's four amounts.
  bool CanBeServed() const;
  // Whether the other request ranks ahead of this one.
  bool RanksBehind(const CResourceRequest& other) const;

  const float* GetReservedAmounts() const override { return m_afAmount; }
  float GetPriority() const { return m_fPriority; }
  DWORD GetHandleId() const { return m_hSelf.IsValid() ? m_hSelf.id : 0; }

  static _VirtualStruct* Create(CXxxMemStream& stream);

  float m_afAmount[kAmounts] = {0.0f, 0.0f, 0.0f, 0.0f};
  LONG m_nReserved = 0;
  float m_fPriority = 0.0f;

 private:
  void List();
};
