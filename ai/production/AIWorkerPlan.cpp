/*
 * Keeps the plan's two parallel arrays in step with one entry count, answers counting and stop
 * queries over the entries in use, and loads a saved plan through a copy.
 */
#include "ai/production/AIWorkerPlan.h"

#include "ai/objects/AISave.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"

bool SAIWorkerPlan::Append(BYTE resource, BYTE condition) {
  if (lCount < 0 || lCount >= kMostEntries) return false;
  aucResource[lCount] = resource;
  aucCondition[lCount] = condition;
  ++lCount;
  return true;
}

// With gold, wood, gold and a limit of 2, gold counts 1; a limit past lCount is cut to it, and a
// negative one gives 0.
LONG SAIWorkerPlan::CountResource(BYTE resource, LONG limit) const {
  const LONG end = limit < lCount ? limit : lCount;
  LONG n = 0;
  for (LONG i = 0; i < end; ++i)
    if (aucResource[i] == resource) ++n;
  return n;
}

bool SAIWorkerPlan::IsClosed() const {
  for (LONG i = 0; i < lCount && i < kMostEntries; ++i)
    if (aucCondition[i] == kConditionStop) return true;
  return false;
}

LONG SAIWorkerPlan::StopIndex() const {
  for (LONG i = 0; i < lCount && i < kMostEntries; ++i)
    if (aucCondition[i] == kConditionStop) return i;
  return lCount;
}

void SAIWorkerPlan::Serialize(CXxxMemStream& stream) {
  SAIWorkerPlan read = *this;
  SerializeValue(stream, read.lCount);
  SerializeValue(stream, read.lAdded);
  SerializeValue(stream, read.aucResource, read.aucResource + kMostEntries);
  SerializeValue(stream, read.aucCondition, read.aucCondition + kMostEntries);
  SerializeValue(stream, read.fWoodShareLimit);
  SerializeValue(stream, read.fGemGoldLimit);
  if (stream.IsSaving()) return;
  // CountResource has lCount as its only upper bound, so a larger count let in here would make it
  // read past the arrays.
  if (read.lCount < 0 || read.lCount > kMostEntries || read.lAdded < 0 || read.lAdded > read.lCount)
    throw CXxxException(XXX_E_BADFORMAT);
  for (BYTE condition : read.aucCondition)
    if (condition > kConditionStop) throw CXxxException(XXX_E_BADFORMAT);
  *this = read;
}
