/*
 * Passes requests for buildings to the player's worker part and keeps the tactic's saved record in
 * step with its loader. A plain record starts with a kind byte, which Create consumes before it
 * picks the class to build, so the loading constructor starts at the tactic part.
 */
#include "ai/production/AIBuildTactic.h"

#include "ai/objects/AISave.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIWorkers.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"

namespace {
// The creator reads the record's kind byte first.
const CVirtualClassCreator g_AIBuildTacticCreator(CAITactics_Build::AIClassName(), &CAITactics_Build::Create);
}  // namespace

void CAITactics_Build::SaveBase(CXxxMemStream& stream) {
  if (stream.IsSaving()) CAITactics::SerializeState(stream);
}

DWORD CAITactics_Build::RequestFlags(bool checkCost, bool longOrder) {
  // The builder and requirement flags are in each request: 2 + 4 = 6, with checkCost 7, with both
  // options 23.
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

void CAITactics_Build::SerializeState(CXxxMemStream& stream) {
  // A derived tactic with a class type of its own gets no kind byte here, because Create of this
  // class would not read its record.
  if (stream.IsSaving() && GetClassType() == CAITactics_Build::GetClassType()) {
    BYTE kind = GetSaveKind();
    SerializeValue(stream, kind);
  }
  CAITactics::SerializeState(stream);
}

_VirtualStruct* CAITactics_Build::Create(CXxxMemStream& stream) {
  BYTE kind = 0;
  SerializeValue(stream, kind);
  if (kind == kAIBuildKindPlain) return AICreateFromStream<CAITactics_Build>(stream);
  return AICreateBuildOfKind(kind, stream);
}
