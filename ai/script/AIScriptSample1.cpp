// The shipped sample script: a computer player that follows it trains
// workers up to a number, keeps room in its supply with cottages, builds a
// barracks and then trains swordsmen. It uses only the script interface.
#include "ai/script/AIServerScript.h"

namespace {

// The sample data's Human types.
constexpr DWORD kSampleWorker = 1001;
constexpr DWORD kSampleSwordsman = 1002;
constexpr DWORD kSampleBarracks = 1003;
constexpr DWORD kSampleCottage = 37;
// The workers it keeps and the free supply below which it builds a cottage.
constexpr WORD kSampleWorkers = 8;
constexpr LONG kSampleLeastRoom = 3;

}  // namespace

DWORD AIScriptSample1Main(CAIServerScript& script) {
  CAIClientScript& s = script;
  // The workers' tactic once, at the first run.
  if (script.GetScriptWord(0) == 0) {
    script.SetScriptWord(0, 1);
    s.SetResourceHarvestRatio(0, 100.0f, 25.0f);
  }
  // Room in the supply first.
  if (s.GetNumFreeHeadroom() < kSampleLeastRoom && s.GetNumEntityComeToBorn(kSampleCottage) == 0 &&
      s.GetSupportedHeadroom() < s.GetNumMaxHeadroom())
    s.BuildEntity(kSampleCottage);
  if (s.GetNumEntity(kSampleWorker) < kSampleWorkers && s.GetNumEntityComeToBorn(kSampleWorker) == 0 &&
      s.GetNumFreeHeadroom() > 0)
    s.ProduceEntity(kSampleWorker, false, false);
  if (s.GetNumEntity(kSampleBarracks) == 0 && s.TimePast(0.0f, 20.0f)) {
    s.BuildEntity(kSampleBarracks);
    return 1;
  }
  if (s.GetNumEntityCompleted(kSampleBarracks) > 0 && s.GetNumEntityComeToBorn(kSampleSwordsman) == 0 &&
      s.GetNumFreeHeadroom() > 0)
    s.ProduceEntity(kSampleSwordsman, false, false);
  return 1;
}
