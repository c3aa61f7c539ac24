// The shipped sample script: a computer player that follows it trains
// peasants up to a number, sends its idle peasants to the gold of their
// base, builds a barracks and then trains swordsmen. It uses only the
// script interface and its own words.
#include "ai/script/AIServerScript.h"

namespace {

// The sample data's Human types.
constexpr DWORD kSampleWorker = 1001;
constexpr DWORD kSampleSwordsman = 12;
constexpr DWORD kSampleBarracks = 40;
// The peasants it keeps, and the runs between two looks at idle peasants.
constexpr WORD kSampleWorkers = 8;
constexpr DWORD kSampleJobPeriod = 10;
// The script's words: the runs so far.
constexpr std::size_t kRunsWord = 0;

// Every idle peasant of every base goes to that base's gold.
void SendIdleWorkers(CAIServerScript& script) {
  CAIScriptBase& base = *script.GetBase();
  CAIScriptUnit& unit = *script.GetUnit();
  SAIScriptCursor bases = script.BaseQuery_Ini();
  while (CAIP_Base* next = script.BaseQuery_GetNext(&bases)) {
    base.Set(next);
    SAIEntity* gold = base.GetHarvestSite(kAIScriptGold, 1);
    if (gold == nullptr) continue;
    SAIScriptCursor units = base.FirstUnit();
    while (SAIEntity* worker = base.NextUnit(&units)) {
      unit.Set(worker);
      if (unit.IsFree()) unit.Harvest(gold);
    }
  }
  unit.Set(nullptr);
  base.Set(nullptr);
}

}  // namespace

DWORD AIScriptSample1Main(CAIServerScript& script) {
  const DWORD runs = script.GetScriptWord(kRunsWord);
  script.SetScriptWord(kRunsWord, runs + 1);
  if (runs % kSampleJobPeriod == 0) SendIdleWorkers(script);
  const bool room = script.GetNumFreeHeadroom() > 0;
  if (room && script.GetNumEntity(kSampleWorker) < kSampleWorkers && script.GetNumEntityComeToBorn(kSampleWorker) == 0)
    script.ProduceEntity(kSampleWorker, false, false);
  if (script.GetNumEntity(kSampleBarracks) == 0) {
    if (script.HasEnoughtResourceToBuild(kSampleBarracks)) script.BuildEntity(kSampleBarracks);
    return 1;
  }
  if (room && script.GetNumEntityCompleted(kSampleBarracks) > 0 && script.GetNumEntityComeToBorn(kSampleSwordsman) == 0)
    script.ProduceEntity(kSampleSwordsman, true, true);
  return 1;
}
