// The base of the tactics that place buildings: one way to ask the worker
// part for a building, and the save step of the tactic base that the
// derived tactics take first in their own saves. It adds no fields.
#pragma once

#include "ai/objects/AIThink.h"

struct MapPos;
struct SEntityType;

class CAITactics_Build : public CAITactics {
 public:
  CAITactics_Build() = default;
  CAITactics_Build(const CAITactics_Build& other) = default;
  CAITactics_Build(SAILoad, CXxxMemStream& stream) : CAITactics(kAILoad, stream) {}

  AI_DECLARE_CLASS(CAITactics_Build, "CAITactics_Build")
  // Saving under this class's id: the kind byte (GetSaveKind); then the
  // tactic part.
  void SerializeState(CXxxMemStream& stream) override;

  // When the stream is saving, the tactic base's state (its think part).
  void SaveBase(CXxxMemStream& stream);
  // The worker part's PlanBuilding of the type at the position (none: the
  // worker part finds the place) with no base: an idle builder must be able
  // to start it and its requirements be met (flags 2 and 4), with checkCost
  // its cost be affordable (1), with longOrder the longer order (16).
  bool RequestBuilding(const SEntityType* type, bool checkCost, const MapPos* position, bool longOrder);
  // The flags RequestBuilding plans with.
  static DWORD RequestFlags(bool checkCost, bool longOrder);

  static _VirtualStruct* Create(CXxxMemStream& stream);
};
