// The landing action: brings a flying unit down onto its landing place so
// that it can take a ground form. It flies to the place, stops, sinks to the
// ground there and then reports itself landed; a marker entity stands at the
// place meanwhile.
#pragma once
// Installs the builder of row 10225 (a landing without a place).
void XxxRegisterLandingBuilder();

#include "spells/context/SpellBases.h"
#include "world/math/WorldIds.h"

class CWorldStream;
class CXxxMemStream;
struct SEntity;
struct SEntityType;

// The marker's type and owner, and the creation kind it is made with.
inline constexpr DWORD kLandingMarkerTypeId = 167230022;
inline constexpr BYTE kLandingMarkerOwner = 12;
inline constexpr BYTE kLandingMarkerCreateKind = 5;
// How far a landing place is searched for (the free-place search looks
// within twice this distance), the sink rate (height a frame) and how near
// the ground counts as landed.
inline constexpr float kLandingSearchDistance = 33.0f;
inline constexpr float kLandingSinkRate = 0.2f;
inline constexpr float kLandingHeightTolerance = 0.05f;
// The saved element after its class id: state, place, height, marker.
inline constexpr DWORD kLandingRecordBytes = 4 + 28 + 4 + 8;

class CSpellAction_Landing : public CSpellAction {
 public:
  enum : DWORD { kStateMove = 0, kStateArrive = 1, kStateDescend = 2, kStateLanded = 3 };

  CSpellAction_Landing() = default;
  CSpellAction_Landing(const CSpellAction_Landing& other) = default;
  CSpellAction_Landing& operator=(const CSpellAction_Landing&) = delete;
  ~CSpellAction_Landing() override = default;

  XXX_DECLARE_VIRTUAL_STRUCT(CSpellAction_Landing, "CSpellAction_Landing")
  const char* GetClassName() const override { return "CSpellAction_Landing"; }

  // One run on the context's caster.
  void Apply(SActionContext* pContext) override;
  // The marker goes with the action.
  void Delete() override;
  // Class id, state (u32), place (the map position's 26 bytes and two zero
  // bytes), ground height (float), the marker's id (8 bytes). Reading
  // refuses (CXxxException 0x80048811) a state above 3 or a height that is
  // not a finite number; a short record throws the stream's 0x80048005.
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);
  // One run on the landing unit: one state a run. Without a valid landing
  // place the unit is killed.
  void Run(SEntity* caster);
  // The place (its float part made from its cell), the ground height there
  // and a marker entity standing on it.
  void SetLandingPlace(const MapPos& place);
  // A free place for the type near the given one (the free-place search
  // with kLandingSearchDistance); the answer tells whether one was found.
  static bool FindLandingPlace(MapPos* place, const SEntityType* type);
  // Removes the marker entity when it still exists.
  void RemoveMarker();

  // The landing's state in a saved game: state (u32), place (map position,
  // 26 bytes), ground height (float), the marker's id (8 bytes). Reading
  // refuses (CXxxException 0x80048811) a state above 3 or a height that is
  // not a finite number, and changes nothing then.
  void SerializeState(CWorldStream& stream);

  void SetState(DWORD state) { m_dwState = state; }
  DWORD GetState() const { return m_dwState; }
  const MapPos& GetPlace() const { return m_Place; }
  float GetHeight() const { return m_fHeight; }
  const EntityId& GetMarker() const { return m_Marker; }

 private:
  // The state in the bytes of a world stream, in either direction.
  static void SerializeFields(CWorldStream& stream, DWORD& state, MapPos& place, float& height, EntityId& marker,
                              bool padded);

  DWORD m_dwState = kStateMove;
  MapPos m_Place;
  float m_fHeight = 0.0f;
  EntityId m_Marker;
};
