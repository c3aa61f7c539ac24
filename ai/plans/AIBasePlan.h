// A base plan of the computer player: a layout of buildings around an
// anchor cell (the first placement is the anchor building), with the map
// features near the place (resource sites) it must keep its distance from.
// A plan is checked against the map (Fits), turned or mirrored into a new
// plan (Transform), laid into a footprint mask (ApplyToPlace) and asked
// where the next building of a type goes (GetPlacementPosition).
#pragma once

#include <string>

#include "ai/analysis/AIBitGrid.h"
#include "ai/objects/AIChainElement.h"
#include "ai/objects/AIP.h"
#include "world/math/WorldIds.h"

class CAIP_BaseStd;
class CGridShape;
struct SEntity;
struct SEntityType;

// The game's answers a plan asks for (the game's own by default, a test's
// when set).
struct SAIBasePlanFacts {
  // The footprint of a type on the grid; null for none (one cell).
  CGridShape* (*pfnFootprint)(const SEntityType* type) = nullptr;
  // The type's shell data tells base plans to ignore it as a feature.
  bool (*pfnIgnoredByPlans)(const SEntityType* type) = nullptr;
  // The player's placement test of the type at the position (its first
  // option set).
  bool (*pfnCanPlace)(const SEntityType* type, const MapPos& pos, BYTE slot) = nullptr;
  // Every entity within the radius of the position.
  void (*pfnForEachNear)(const MapPos& pos, float radius, void (*visit)(SEntity* entity, void* context),
                         void* context) = nullptr;
  // The resource kind of an entity (-1 for none).
  LONG (*pfnResourceKind)(const SEntity* entity) = nullptr;
  // The buildings of the type that the base already has.
  DWORD (*pfnBaseCount)(const CAIP_BaseStd* base, const SEntityType* type) = nullptr;
};
const SAIBasePlanFacts& AIGetBasePlanFacts();
void AISetBasePlanFacts(const SAIBasePlanFacts* facts);
// The bit of a square base's attribute word that keeps a type out of base
// plans' feature tests.
inline constexpr DWORD kSquareBaseAttribPlanIgnore = 0x2;

// Where a plan is to be put: the anchor cell and map level, the place and
// the values the caller passes on.
struct SAIBasePlanPlace {
  SHORT sAnchorX = 0;
  SHORT sAnchorY = 0;
  SHORT sLevel = 0;
  MapPos mpPlace;
  WORD awParam[3] = {0, 0, 0};
  DWORD adwParam[3] = {0, 0, 0};
};

class CAIBasePlan : public CAIP {
 public:
  // The smallest footprint distance between a building and a feature.
  static constexpr float kFeatureSpacing = 6.0f;
  // The reach of CollectFeatures.
  static constexpr float kFeatureReach = 12.0f;
  static constexpr DWORD kFlagTemplate = 1;

  class CNode : public CAIChainElement {
   public:
    CNode(const SEntityType* type, SHORT x, SHORT y) : m_pType(type), m_sX(x), m_sY(y) {}
    CNode(const CNode& other) = default;
    AI_DECLARE_CLASS(CNode, "CAIBasePlan::CNode")

    const SEntityType* m_pType = nullptr;
    SHORT m_sX = 0;
    SHORT m_sY = 0;
    float m_fValue = 0.0f;
  };

  // Empty lists, flag word 0, an empty mask.
  explicit CAIBasePlan(CAIPlayer* player);
  CAIBasePlan(const CAIBasePlan&) = delete;
  ~CAIBasePlan() override = default;

  static const char* AIClassName() { return "CAIBasePlan"; }
  DWORD CopyTo(void* destination) const override { return 0; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIBasePlan)); }
  const char* GetClassName() const override { return AIClassName(); }
  _VirtualStruct* Clone() const override { return nullptr; }
  CAIClassRegistration* GetAIClassRegistration() const override;

  bool IsTemplate() const { return (m_dwFlags & kFlagTemplate) != 0; }
  void AddPlacement(SHORT x, SHORT y, const SEntityType* type);
  void AddFeature(SHORT x, SHORT y, const SEntityType* type);
  // The features again from the map: every entity within 12.0 of the
  // place whose resource kind is 0 or 3, at its cell less the anchor.
  void CollectFeatures();
  // Each placement's mean footprint distance to the features and the
  // plan's average (0 without features).
  void Finalise();
  // Every placement but the first keeps 6.0 from every feature that is not
  // ignored, lies on the grid at its first and far corner and passes the
  // placement test for the player (-1: the AI player's own) at origin +
  // anchor + offset on the map of the place.
  bool Fits(LONG player, const CellPos& origin, const EntityId& map) const;
  // The footprint mask of the placements but the first, shifted so that the
  // smallest offsets are column and row 0.
  void ApplyToPlace();
  // A new plan (in the player's memory, appended to list when given) with
  // the name, anchor, place and parameters, every placement turned a
  // quarter about the first one's centre (mirrored in y with mirror), and
  // its features collected again.
  CAIBasePlan* Transform(bool mirror, CAIChain* list) const;
  // Where the next building of the type goes for the base: the (n + 1)-th
  // placement of the type, n the base's buildings of it, on the base's map
  // at anchor + offset; true when the placement test accepts it.
  bool GetPlacementPosition(const CAIP_BaseStd* base, const SEntityType* type, MapPos* out) const;

  // The new offsets of a placement (x, y) of footprint w x d turned a
  // quarter (or mirrored) about the centre of a first placement of
  // footprint w0 x d0. widthOnly takes the placement's width for both
  // of its half sizes (its depth for neither), as a plain square would.
  static void TransformOffset(SHORT x, SHORT y, LONG w, LONG d, LONG w0, LONG d0, bool mirror, bool widthOnly,
                              SHORT* outX, SHORT* outY);
  // The width and depth of the type's footprint (1 x 1 without one).
  static void FootprintSize(const SEntityType* type, LONG* width, LONG* depth);

  DWORD CountPlacements() const { return static_cast<DWORD>(m_Placements.count); }
  const CNode* FirstPlacement() const { return static_cast<const CNode*>(m_Placements.head); }
  const CNode* FirstFeature() const { return static_cast<const CNode*>(m_Features.head); }
  void SetPlace(const SAIBasePlanPlace& place);
  SAIBasePlanPlace GetPlace() const;

  DWORD m_dwFlags = 0;
  std::string m_sName;
  BYTE m_bKind = 0;
  CAIChain m_Features;
  DWORD m_dwFeatureCount = 0;
  CAIChain m_Placements;
  SHORT m_sAnchorX = 0;
  SHORT m_sAnchorY = 0;
  SHORT m_sAnchorLevel = 0;
  MapPos m_Place;
  WORD m_awParam[3] = {0, 0, 0};
  DWORD m_adwParam[3] = {0, 0, 0};
  float m_fAverageDistance = 0.0f;
  CAIBitGrid m_Mask;
};
