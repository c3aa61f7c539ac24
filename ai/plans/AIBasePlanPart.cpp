/*
 * Keeps three built-in base layouts as tables, turns them into template plans when the part is
 * constructed, and later answers requests for a plan at a place. A request first goes through the
 * plans already made; when none fits, templates of the wanted kind are handed to Instantiate in
 * turn. That fills the scratch list m_Variants with orientations, compares the fitting ones with
 * the template by feature distance and moves the winner to m_Placed. The templates stay in
 * m_Plans, and m_Variants is empty again when a search ends.
 */
#include "ai/plans/AIBasePlanPart.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "ai/player/AIPlayer.h"
#include "core/errors/XxxLog.h"
#include "world/entities/EntityTypes.h"

namespace {

constexpr SAIPlanTemplateNode kAir1Features[] = {
    {-12, -16, 145550121}, {-12, 12, 163791455}, {-14, 6, 163791455}, {-16, 2, 163791455}, {-12, -4, 163791455}};
// The node at (0, 0) must stay first: the fit test takes the first placement as the anchor
// building and does not test it.
constexpr SAIPlanTemplateNode kAir1Placements[] = {{0, 0, 98},    {10, -5, 40},         {6, -4, 42},
                                                   {2, -4, 42},   {4, -10, 41},         {0, -8, 145550142},
                                                   {10, -11, 37}, {10, 3, 41},          {16, 3, 37}};
constexpr SAIPlanTemplateNode kAir2Features[] = {
    {-12, -12, 145550121}, {-12, -4, 163791455}, {-16, 2, 163791455}, {-14, 6, 163791455}, {-12, 12, 163791455}};
constexpr SAIPlanTemplateNode kAir2Placements[] = {{0, 0, 50},   {9, -3, 52},   {9, 5, 103320018}, {9, -11, 51},
                                                   {7, -5, 55},  {1, -11, 57},  {3, 10, 57},       {0, 9, 55}};
// The rows of kAir2Features with x replaced by 6 - x, so -12 becomes 18 and -16 becomes 22; the
// features lie on the anchor's other side.
constexpr SAIPlanTemplateNode kAir3Features[] = {
    {18, -12, 145550121}, {18, -4, 163791455}, {22, 2, 163791455}, {20, 6, 163791455}, {18, 12, 163791455}};
constexpr SAIPlanTemplateNode kAir3Placements[] = {{0, 0, 50},   {-8, 0, 52},   {-9, 8, 103320018}, {-10, -8, 51},
                                                   {-1, 9, 55},  {0, 12, 57},   {-2, -10, 57},      {-3, -3, 55}};

template <typename T, std::size_t N>
constexpr DWORD CountOf(const T (&)[N]) {
  return static_cast<DWORD>(N);
}

// The order decides which template FindPlan tries first: for kind 1 the row anchored at (50, 158)
// comes before the one at (276, 164).
constexpr SAIPlanTemplate kAirTemplates[] = {
    {0, 34, 158, 0, kAir1Features, CountOf(kAir1Features), kAir1Placements, CountOf(kAir1Placements)},
    {1, 50, 158, 0, kAir2Features, CountOf(kAir2Features), kAir2Placements, CountOf(kAir2Placements)},
    {1, 276, 164, 0, kAir3Features, CountOf(kAir3Features), kAir3Placements, CountOf(kAir3Placements)},
};

bool NameMatches(const CAIBasePlan& plan, const char* name) { return name == nullptr || plan.m_sName == name; }

}  // namespace

const SAIPlanTemplate* AIAirPlanTemplates(DWORD* count) {
  if (count != nullptr) *count = CountOf(kAirTemplates);
  return kAirTemplates;
}

// Init comes first because building the templates reads m_pAIPlayer, both to allocate the plans
// and to pick the type table.
CAIPBasePlan::CAIPBasePlan(CAIPlayer* player) {
  Init(player);
  BuildAirTemplates();
}

CAIClassRegistration* CAIPBasePlan::GetAIClassRegistration() const {
  static CAIClassRegistration* const s_pRegistration = AIFindClassRegistration(AIClassName());
  return s_pRegistration;
}

const SEntityType* CAIPBasePlan::GetPlayerEntityType(DWORD uniqueId) const {
  // Index 0 stands for no type, so an id of 0 and an unknown id both end in null.
  const WORD index = uniqueId != 0 ? GetEntityTypeIndexByUniqueId(uniqueId) : 0;
  if (index == 0) return nullptr;
  const int slot = m_pAIPlayer != nullptr ? m_pAIPlayer->GetSlot() : kGlobalTypePlayer;
  return ::GetPlayerEntityType(index, slot);
}

void CAIPBasePlan::BuildAirTemplates() {
  DWORD count = 0;
  const SAIPlanTemplate* templates = AIAirPlanTemplates(&count);
  for (DWORD t = 0; t < count; ++t) {
    const SAIPlanTemplate& source = templates[t];
    CAIBasePlan* plan = AINew<CAIBasePlan>(m_pAIPlayer, m_pAIPlayer);
    m_Plans.AddTail(plan);
    plan->m_dwFlags = CAIBasePlan::kFlagTemplate;
    plan->m_sName = kAirTemplateName;
    plan->m_bKind = source.bKind;
    plan->m_sAnchorX = source.sAnchorX;
    plan->m_sAnchorY = source.sAnchorY;
    plan->m_sAnchorLevel = source.sLevel;
    // Resolves the id before adding, so a plan's node lists hold no null type; the log counts
    // templates from 1.
    const auto add = [&](const SAIPlanTemplateNode& node, bool feature) {
      const SEntityType* type = GetPlayerEntityType(node.dwTypeId);
      if (type == nullptr) {
        XxxLog("AI base plan: template %u has no entity type of unique id %u; node left out", t + 1, node.dwTypeId);
        return;
      }
      if (feature)
        plan->AddFeature(node.sX, node.sY, type);
      else
        plan->AddPlacement(node.sX, node.sY, type);
    };
    for (DWORD i = 0; i < source.dwFeatureCount; ++i) add(source.pFeatures[i], true);
    for (DWORD i = 0; i < source.dwPlacementCount; ++i) add(source.pPlacements[i], false);
  }
  // Finalising waits until the nodes are in, since a placement's value is its mean distance to the
  // plan's features.
  for (_VElement* e = m_Plans.head; e != nullptr; e = e->next) static_cast<CAIBasePlan*>(e)->Finalise();
}

// Lower is better: values 8 and 10 against 9 and 13 score 1 + 3 = 4. The pairing is by position,
// so variants must keep the template's placement order.
float CAIPBasePlan::Score(const CAIBasePlan& templ, const CAIBasePlan& variant) {
  float score = 0.0f;
  const _VElement* a = templ.m_Placements.head;
  const _VElement* b = variant.m_Placements.head;
  for (; a != nullptr && b != nullptr; a = a->next, b = b->next)
    score += std::fabs(static_cast<const CAIBasePlan::CNode*>(a)->m_fValue -
                       static_cast<const CAIBasePlan::CNode*>(b)->m_fValue);
  return score;
}

CAIBasePlan* CAIPBasePlan::Instantiate(CAIBasePlan* templ, const SAIBasePlanPlace& place) {
  if (templ == nullptr) return nullptr;
  m_Variants.DeleteAll();
  // The template carries the requested place only during the search; both the normal and the
  // throwing exit put this one back.
  const SAIBasePlanPlace kept = templ->GetPlace();
  templ->SetPlace(place);
  const CellPos origin{0, 0, place.sLevel};
  const EntityId map = place.mpPlace.eidMap;
  CAIBasePlan* best = nullptr;
  float bestScore = kNoScore;
  // Finalise must precede Score, which reads the values it sets. The strict comparison keeps the
  // earlier variant on a tie, and a variant that does not fit stays listed until the clean-up.
  const auto consider = [&](CAIBasePlan* variant) {
    variant->Finalise();
    if (!variant->Fits(-1, origin, map)) return;
    variant->ApplyToPlace();
    const float score = Score(*templ, *variant);
    if (best == nullptr || score < bestScore) {
      best = variant;
      bestScore = score;
    }
  };
  try {
    // The template as it stands.
    CAIBasePlan* copy = AINew<CAIBasePlan>(m_pAIPlayer, m_pAIPlayer);
    // Listed before it is filled, so the handler's DeleteAll also frees it if a later step throws.
    m_Variants.AddTail(copy);
    copy->m_sName = templ->m_sName;
    copy->m_bKind = templ->m_bKind;
    copy->SetPlace(place);
    for (const _VElement* p = templ->m_Placements.head; p != nullptr; p = p->next) {
      const auto* node = static_cast<const CAIBasePlan::CNode*>(p);
      copy->AddPlacement(node->m_sX, node->m_sY, node->m_pType);
    }
    // Features are gathered around the place, not copied from the template, so the score compares
    // the layout's intended distances with the real ones. The place must already be set.
    copy->CollectFeatures();
    consider(copy);
    // Three quarter turns, then the mirrored plan and its three turns.
    CAIBasePlan* turned = copy;
    for (int i = 0; i < 3; ++i) {
      turned = turned->Transform(false, &m_Variants);
      consider(turned);
    }
    // Starts from the unturned copy again, not from the last quarter turn.
    turned = copy->Transform(true, &m_Variants);
    consider(turned);
    for (int i = 0; i < 3; ++i) {
      turned = turned->Transform(false, &m_Variants);
      consider(turned);
    }
  } catch (...) {
    templ->SetPlace(kept);
    m_Variants.DeleteAll();
    throw;
  }
  templ->SetPlace(kept);
  if (best != nullptr) {
    // Unlinked first, or the DeleteAll below would destroy the plan being returned.
    m_Variants.Remove(best);
    m_Placed.AddTail(best);
  }
  m_Variants.DeleteAll();
  return best;
}

CAIBasePlan* CAIPBasePlan::FindPlan(const SAIBasePlanPlace& place, BYTE kind, const char* name) {
  const CellPos origin{0, 0, place.sLevel};
  // A plan made before for this anchor (the known plans, then those made
  // from templates) that still fits is used again.
  for (CAIChain* list : {&m_Plans, &m_Placed})
    for (_VElement* e = list->head; e != nullptr; e = e->next) {
      auto* plan = static_cast<CAIBasePlan*>(e);
      if (plan->IsTemplate() || plan->m_bKind != kind || !NameMatches(*plan, name)) continue;
      if (plan->m_sAnchorX != place.sAnchorX || plan->m_sAnchorY != place.sAnchorY ||
          plan->m_sAnchorLevel != place.sLevel)
        continue;
      // A plan that no longer fits stays in its list, and the search goes on.
      if (plan->Fits(-1, origin, place.mpPlace.eidMap)) return plan;
    }
  for (_VElement* e = m_Plans.head; e != nullptr; e = e->next) {
    auto* plan = static_cast<CAIBasePlan*>(e);
    if (!plan->IsTemplate() || plan->m_bKind != kind || !NameMatches(*plan, name)) continue;
    // The first template that yields a plan wins; scores are not compared between templates.
    if (CAIBasePlan* made = Instantiate(plan, place)) return made;
  }
  return nullptr;
}
