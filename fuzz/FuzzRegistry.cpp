/*
 * Collects the targets in one process-wide map that registration calls fill by name, and keeps two
 * flags: the accepted mark, cleared whenever it is taken, and the alone mark, which stays set once
 * a selection succeeds.
 */
#include <algorithm>
#include <map>

#include "fuzz/FuzzTarget.h"

namespace {

// Built on first use, because registrations run from other files' static initialisers, whose order
// across files is not fixed.
std::map<std::string, SFuzzTarget>& Targets() {
  static std::map<std::string, SFuzzTarget> targets;
  return targets;
}

bool g_bAccepted = false;
bool g_bAlone = false;

}  // namespace

bool RegisterFuzzEntry(const char* pszName, PFN_FUZZENTRY pfnEntry) {
  // Entry and seeds arrive in either order; whichever comes first creates the record.
  SFuzzTarget& target = Targets()[pszName];
  target.strName = pszName;
  target.pfnEntry = pfnEntry;
  return true;
}

bool RegisterFuzzSeeds(const char* pszName, PFN_FUZZSEEDS pfnSeeds) {
  SFuzzTarget& target = Targets()[pszName];
  target.strName = pszName;
  target.pfnSeeds = pfnSeeds;
  return true;
}

std::vector<SFuzzTarget> GetFuzzTargets() {
  std::vector<SFuzzTarget> all;
  for (const auto& [name, target] : Targets()) all.push_back(target);
  return all;
}

void FuzzNoteAccepted() { g_bAccepted = true; }

bool FuzzTakeAccepted() {
  const bool bAccepted = g_bAccepted;
  g_bAccepted = false;
  return bAccepted;
}

PFN_FUZZENTRY FuzzSelectTarget(const char* pszName) {
  const auto found = Targets().find(pszName);
  // A name that registered only seeds is refused too, leaving the alone mark unset.
  if (found == Targets().end() || found->second.pfnEntry == nullptr) return nullptr;
  g_bAlone = true;
  return found->second.pfnEntry;
}

bool FuzzRunsAlone() { return g_bAlone; }
