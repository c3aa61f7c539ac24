// A computer player's reservation of amounts of its four resources for
// something it pays for later (an expansion's main building, a spell). The
// request lists itself with the player's resource manager, whose reserved
// amounts the production checks leave aside; its owner asks whether it can
// be served now and pays by its own means. Deleting it withdraws it.
#pragma once

#include "ai/objects/AIP.h"
#include "ai/production/AIResMgr.h"

class CResourceRequest : public CAIP, public IAIResourceReservation {
 public:
  // Joins the player's resource manager's request list (none: no list).
  CResourceRequest(CAIPlayer* player, const float amounts[4], float priority);
  CResourceRequest(SAILoad, CXxxMemStream& stream);
  CResourceRequest(const CResourceRequest&) = delete;
  // Leaves the request list.
  ~CResourceRequest() override;

  static const char* AIClassName() { return "CResourceRequest"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CResourceRequest)); }
  const char* GetClassName() const override { return AIClassName(); }
  // Never copied: a request is made new or read.
  DWORD CopyTo(void* destination) const override { return 0; }
  _VirtualStruct* Clone() const override { return nullptr; }
  CAIClassRegistration* GetAIClassRegistration() const override;
  CVirtualClassType* GetClassType() const override;
  // Saving: the handle; both ways: the four amounts, the reserved word and
  // the priority.
  void SerializeState(CXxxMemStream& stream) override;

  const float* GetReservedAmounts() const override { return m_afAmount; }
  float GetPriority() const { return m_fPriority; }
  // The player's stock less what the requests ahead of this one reserve
  // (a higher priority, or an equal one with a handle id not above this
  // one's) covers each of the four amounts.
  bool CanBeServed() const;

  static _VirtualStruct* Create(CXxxMemStream& stream);

  float m_afAmount[4] = {};
  LONG m_nReserved = 0;
  float m_fPriority = 0.0f;
};
