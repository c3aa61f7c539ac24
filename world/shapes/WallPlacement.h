// The wall a player drags from a start point to an end point, turned into the
// posts and wall segments the game would build. Stretches where no piece can
// stand are left out, so one drag can give several runs of wall.
#pragma once

#include "world/shapes/EntityAreaBox.h"
#include "world/math/WorldIds.h"

class CGridShape;

// A growable array of pieces that keeps its capacity when emptied.
struct SAreaBoxArray {
  CEntityAreaBox* pItems = nullptr;
  int iGrowStep = 32;
  int iCount = 0;
  int iCapacity = 0;

  SAreaBoxArray() = default;
  SAreaBoxArray(const SAreaBoxArray&) = delete;
  SAreaBoxArray& operator=(const SAreaBoxArray&) = delete;
  ~SAreaBoxArray() { delete[] pItems; }
  void Append(const CEntityAreaBox& box);
  void Reserve(int n);
  void Clear() { iCount = 0; }
};

// Wall style records: minimum piece length and minimum first piece.
struct SWallStyle {
  float fMinPiece;
  float fMinFirstPiece;
};
extern const SWallStyle g_WallStyles[2];
// The entity types whose walls take style 0 and style 1.
inline constexpr DWORD kWallStyle0Type = 47;
inline constexpr DWORD kWallStyle1Type = 192580007;

// Fits the point (map cells) of a wall piece of the type for the owner on
// the world, in place. The in-game interface installs its placement finder
// here; while none is installed pieces stand where the layout puts them, so
// the world does not depend on the interface.
using PFN_WALLSITEFIT = void (*)(SWorld* world, Vec3* point, DWORD typeId, BYTE owner);
extern PFN_WALLSITEFIT g_pfnWallSiteFit;

class CShapePlacement {
 public:
  SWorld* pWorld = nullptr;
  BYTE ucPlayer = 0;
  BYTE ucStyle = 0;
  // The wall type the placement was started with.
  DWORD dwTypeId = 0;
  float fpStart[3] = {-1.0f, 0.0f, 0.0f};
  float fpEnd[3] = {-1.0f, 0.0f, 0.0f};
  SAreaBoxArray aSegments;

  void Init(SWorld* world, const Vec3& start, BYTE player, DWORD typeId);
  void SetEnd(float x, float y, float z);
  bool IsActive() const { return fpStart[0] != -1.0f; }
  void Recompute();
  void Clear();
  MapPos SnapMapPos(MapPos* out, const MapPos& pos, BYTE player);

  Vec3 Snap(const Vec3& point);
  void Layout(const Vec3& start, const Vec3& end);
  bool CheckPiece(CGridShape* box, const Vec3& position, const Vec3& p1, const Vec3& p2);
  void BuildRun(const Vec3& a, const Vec3& b, SAreaBoxArray* run);
  void AddPost(SAreaBoxArray* run, const Vec3& point, float angle);
  void AddWallPiece(SAreaBoxArray* run, const Vec3& a, const Vec3& b);
  // A piece's point (map cells) fitted by the installed site fitting.
  Vec3 FitSite(const Vec3& point);

 private:
  SAreaBoxArray m_Run;
};

// 1 for a post, else the length divided by 4 rounded up.
int SegmentCost(const CEntityAreaBox& piece);
