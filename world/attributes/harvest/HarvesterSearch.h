// What a worker looks for: its home (the nearest own building that takes the
// resource it carries), a resource of a kind, and the least crowded gold
// mine. Each search spreads from the worker over the cells its move type
// reaches (the path finder's reachable-area query) and shows a routine every
// entity it meets, in order of path distance; the routine keeps the best and
// may stop the search.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"
#include "world/entities/EntityQuery.h"

class CAttackPath;
class WaypointList;
struct SEntity;

// The query kinds and modes of the three searches.
inline constexpr BYTE kHomeSearchKind = 13;
inline constexpr BYTE kResourceSearchKind = 7;
inline constexpr BYTE kGoldSearchKind = 11;
inline constexpr BYTE kHomeSearchMode = 3;
inline constexpr BYTE kGoldSearchMode = 2;
inline constexpr float kGoldSearchDistance = 45.0f;
// How far a gold search spreads beyond the first mine it meets.
inline constexpr float kGoldSearchSpread = 12.0f;
// A resource search's best distance before any candidate.
inline constexpr float kResourceSearchNoBest = 99999.0f;
inline constexpr float kResourceSearchNoneMet = -1.0f;
// The banner of a home search that failed.
inline constexpr const char* kCalcHomeCrashText = "CHarvest::CalcHome()  crash";
inline constexpr int kCalcHomeBannerWidth = 85;

// The searches made, counted for the game server's statistics.
extern DWORD g_dwCalcHomeCalls;
extern DWORD g_dwFindResourceCalls;

struct SHomeSearch {
  SEntity* pFound = nullptr;
  float fStep = 0.0f;
  BYTE ucOwner = 0;
  BYTE ucKind = 0;
};

struct SResourceSearch {
  SQueryMarkBuffer* pMarks = nullptr;
  SEntity* pFound = nullptr;
  float fStep = 0.0f;
  BYTE ucKind = 0;
  BYTE bReference = 0;
  SEntity* pReference = nullptr;
  float fBest = kResourceSearchNoBest;
  SEntity* pBest = nullptr;
  float fLimit = 0.0f;
  float fFirstMet = kResourceSearchNoneMet;
  float fBestStep = 0.0f;
};

struct SGoldSearch {
  SQueryMarkBuffer* pMarks = nullptr;
  SEntity* pFound = nullptr;
  float fStep = 0.0f;
};

// What a running search tells its routine and what the routine may change:
// the distance reached, the maximum distance, and the stop.
class IHarvestQuery {
 public:
  virtual ~IHarvestQuery() = default;
  virtual float GetStep() const = 0;
  virtual void SetMaxDistance(float distance) = 0;
  virtual void Stop() = 0;
};

// The routines, one call per entity met; each may stop the query.
void VisitHomeCandidate(SHomeSearch& search, IHarvestQuery& query, SEntity* entity);
void VisitResourceCandidate(SResourceSearch& search, IHarvestQuery& query, SEntity* entity);
void VisitGoldCandidate(SGoldSearch& search, IHarvestQuery& query, SEntity* entity);
// After the query: the best entity of a search with a reference becomes the
// result when the far flag is set or the best is within the limit.
void FinishResourceSearch(SResourceSearch& search, BYTE acceptFar);
// The path of a search that stopped at what it found, into a part's path
// record: the query's own aim (a point on no map, after the last cell) is
// dropped, and the record leads to the found entity when it holds a cell.
void HandOverSearchPath(CAttackPath* record, WaypointList& path);

// The three banner lines of a home search that failed (each with its line
// end), and their writing to the log.
std::string CalcHomeCrashBanner();
void LogCalcHomeCrash();
