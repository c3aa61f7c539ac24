// The base plans of a computer player: the templates it starts with (the
// three "AllAir" layouts), the plans made from them for places, and the
// search that turns a template into the best fitting of its eight
// orientations for a place.
#pragma once

#include "ai/objects/AIChainElement.h"
#include "ai/objects/AIP.h"
#include "ai/plans/AIBasePlan.h"

class CAIPBasePlan : public CAIP {
 public:
  // The score of no orientation.
  static constexpr float kNoScore = 999999.0f;
  // The name of the built-in templates.
  static constexpr const char* kAirTemplateName = "AllAir";

  // Builds the templates.
  explicit CAIPBasePlan(CAIPlayer* player);
  CAIPBasePlan(const CAIPBasePlan&) = delete;
  // Deletes the plans of all three lists.
  ~CAIPBasePlan() override = default;

  static const char* AIClassName() { return "CAIPBasePlan"; }
  DWORD CopyTo(void* destination) const override { return 0; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIPBasePlan)); }
  const char* GetClassName() const override { return AIClassName(); }
  _VirtualStruct* Clone() const override { return nullptr; }
  CAIClassRegistration* GetAIClassRegistration() const override;

  // The three templates of the air bases, in table order, each finalised;
  // a type id the player's table lacks leaves its node out (one log line).
  void BuildAirTemplates();
  // A plan for the place: a placed plan of the kind (and name) at its
  // anchor that fits, else the first template of the kind (and name) that
  // Instantiate turns into one; null.
  CAIBasePlan* FindPlan(const SAIBasePlanPlace& place, BYTE kind, const char* name);
  // The best fitting orientation of the template for the place, moved to
  // m_Placed; null (and nothing kept) when none fits. The template keeps
  // its own anchor and parameters.
  CAIBasePlan* Instantiate(CAIBasePlan* templ, const SAIBasePlanPlace& place);
  // The sum over the placements taken pairwise in order of the absolute
  // differences of their values (up to the shorter list).
  static float Score(const CAIBasePlan& templ, const CAIBasePlan& variant);
  // The type of the unique id in the player's table (the global table
  // without a slot); null.
  const SEntityType* GetPlayerEntityType(DWORD uniqueId) const;

  CAIChain m_Plans;
  CAIChain m_Placed;
  CAIChain m_Variants;
};

// One node of a built-in template: offsets and the type's unique id.
struct SAIPlanTemplateNode {
  SHORT sX;
  SHORT sY;
  DWORD dwTypeId;
};
struct SAIPlanTemplate {
  BYTE bKind;
  SHORT sAnchorX;
  SHORT sAnchorY;
  SHORT sLevel;
  const SAIPlanTemplateNode* pFeatures;
  DWORD dwFeatureCount;
  const SAIPlanTemplateNode* pPlacements;
  DWORD dwPlacementCount;
};
// The three air templates, in their order.
const SAIPlanTemplate* AIAirPlanTemplates(DWORD* count);
