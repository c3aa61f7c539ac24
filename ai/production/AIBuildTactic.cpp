#include "ai/production/AIBuildTactic.h"

#include "ai/player/AIPlayer.h"
#include "ai/production/AIWorkers.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"

namespace {
AI_DEFINE_CREATOR(g_AIBuildTacticCreator, CAITactics_Build);
}  // namespace

void CAITactics_Build::SaveBase(CXxxMemStream& stream) {
  if (stream.IsSaving()) CAITactics::SerializeState(stream);
}

DWORD CAITactics_Build::RequestFlags(bool checkCost, bool longOrder) {
  DWORD flags = CAIP_Workers::kFlagIdleBuilder | CAIP_Workers::kFlagRequirements;
  if (checkCost) flags |= CAIP_Workers::kFlagAfford;
  if (longOrder) flags |= CAIP_Workers::kFlagLongOrder;
  return flags;
}

bool CAITactics_Build::RequestBuilding(const SEntityType* type, bool checkCost, const MapPos* position,
                                       bool longOrder) {
  CAIP_Workers* workers = AIGetWorkers(m_pAIPlayer);
  if (workers == nullptr) return false;
  SAIBuildingRequest request;
  request.pType = type;
  request.dwFlags = RequestFlags(checkCost, longOrder);
  request.pPosition = position;
  return workers->PlanBuilding(request);
}

_VirtualStruct* CAITactics_Build::Create(CXxxMemStream& stream) { return AICreateFromStream<CAITactics_Build>(stream); }
