// The think nodes that strategies and tactics make by class name only.
//
// Their makers used to be registered by static objects beside each class.
// The game is linked from a static library, which takes a source only when
// a symbol of it is named elsewhere; a class made by name alone, with
// nothing else naming it, was then left out of the program together with
// its maker (so a computer player of the shipped game never produced for
// its army compositions, while the test programs, built in batches, had
// it). Naming every maker in this table, which AICreateThinkNode reads,
// links each such class wherever the look-up is linked.
#include <cstring>

#include "ai/AIComponent.h"
#include "ai/army/AIArmyCompositionControl.h"
#include "ai/army/AITacticsDropControl.h"
#include "ai/army/AITacticsGuideCritters.h"
#include "ai/army/AITacticsHealTemple.h"
#include "ai/army/AITacticsMilitarySkirmish.h"
#include "ai/objects/AIChainElement.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AITacticsResource.h"
#include "ai/strategy/AIArmyComposition.h"
#include "ai/strategy/AISkirmishTactic.h"
#include "ai/tactics/AIAutoCast.h"
#include "ai/tactics/AIHeadroomTactic.h"

namespace {
struct SAIThinkNodeMaker {
  const char* pszClassName;
  PFN_AINEWTHINKNODE pfnCreate;
};

CAIThink* AINewResourceTactic(CAIPlayer* player) { return AINew<CAITactics_Resource1>(player, player); }
CAIThink* AINewCompositionControl(CAIPlayer* player) {
  return AINew<CAITactics_ArmyCompositionControl>(player, player);
}

const SAIThinkNodeMaker* AIThinkNodeMakers(std::size_t& count) {
  static const SAIThinkNodeMaker s_aMakers[] = {
      {kAICompositionControlClass, &AINewCompositionControl},
      {CAITactics_AutoCast::AIClassName(), &CAITactics_AutoCast::New},
      {CAITactics_Army_HealTemple::AIClassName(), &CAITactics_Army_HealTemple::New},
      {CAITactics_Daravezaz_HeadRoom::AIClassName(), &CAITactics_Daravezaz_HeadRoom::New},
      {CAITactics_DropControl::AIClassName(), &CAITactics_DropControl::New},
      {CAITactics_GuideCritters::AIClassName(), &CAITactics_GuideCritters::New},
      {CAITactics_Military_Skirmish2::AIClassName(), &CAITactics_Military_Skirmish2::New},
      {CAITactics_Resource1::AIClassName(), &AINewResourceTactic},
      {CAITactics_Skirmish::AIClassName(), &CAITactics_Skirmish::New},
  };
  count = sizeof(s_aMakers) / sizeof(s_aMakers[0]);
  return s_aMakers;
}
}  // namespace

PFN_AINEWTHINKNODE AIFindBuiltInThinkNodeMaker(const char* className) {
  if (className == nullptr) return nullptr;
  std::size_t count = 0;
  const SAIThinkNodeMaker* makers = AIThinkNodeMakers(count);
  for (std::size_t i = 0; i < count; ++i)
    if (std::strcmp(makers[i].pszClassName, className) == 0) return makers[i].pfnCreate;
  return nullptr;
}
