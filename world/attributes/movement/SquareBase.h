// The SquareBase controller: the footprints of buildings and units on the
// map grid. Every entity whose type has a SquareBaseShell carries a
// square-base part with its footprint shape; the part can switch the
// footprint that the grid's occupancy holds between the normal shape and a
// lifted (one cell larger, moved by one cell) or shrunk variant while the
// entity keeps its own shape and position. The parts never think.
#pragma once

#include "world/attributes/control/AttributeControl.h"
#include "world/attributes/control/AttributeTarget.h"
#include "world/math/WorldIds.h"

class CGridShape;
class CShapeDebugPage;
struct CW3ObjectInstance;
struct SquareBaseShell;

// Footprint states of a square-base part.
inline constexpr BYTE kSquareBaseNormal = 0;
inline constexpr BYTE kSquareBaseLifted = 1;
inline constexpr BYTE kSquareBaseShrunk = 2;
// The state a building's part takes when its construction is finished.
inline constexpr BYTE kSquareBaseBuilt = 3;
// Not a state but a footprint a saved game tells apart: a lifted part whose
// footprint was placed again since the lift (a walker that moved on while
// it attacks), so that the grid holds the part's own shape.
inline constexpr BYTE kSquareBaseLiftedOwnShape = 3;
// Registration bytes that creation writes (no operation reads them).
inline constexpr BYTE kSquareBaseRegisteredWithOwner = 3;
inline constexpr BYTE kSquareBaseSite = 0;
// Frames during which a part that was pushed counts as changed.
inline constexpr DWORD kSquareBaseChangeFrames = 30;
// Bit of the shell's attribute word that asks for the change test.
inline constexpr DWORD kSquareBaseAttribChangeTest = 0x1;

class CSquareBasePart : public CAttributePart {
 public:
  // The footprint of the shell's size id; the shape's centre offset goes to
  // the entity's OnWorld data.
  CSquareBasePart(SEntity* entity, AttributeControl* control, const SquareBaseShell* shell);

  // The part record, the last contact frame and the state. In a game's
  // load (mode 3) a finished building takes its state back, and so does a
  // part the grid holds no footprint of; otherwise a loaded part starts
  // normal, unless the same load has given its footprint back already
  // (RestoreFootprint). A state above 3, or lifted for a shape other than
  // 0 and 1, gives 0x80048811.
  void SerializePart(CWorldStream& stream) override;

  // The footprint the grid holds for the part as a saved game tells it:
  // the state, or kSquareBaseLiftedOwnShape for a lifted part whose grid
  // holds another shape than the lifted one.
  BYTE GetFootprintKind() const;
  // Whether a loaded game can give the part a footprint of the kind: a
  // kind up to 3, and a lifted one (1 or 3) only for shapes 0 and 1.
  bool CanRestoreFootprint(BYTE state) const;
  // A loaded game puts the grid's footprint back as it stood at the save:
  // the footprint of the kind (normal, lifted, shrunk, or lifted with the
  // part's own shape in the grid) at the map position, the entity keeping
  // its own shape pointers as the state leaves them and its own position.
  // The part takes the state (lifted for kind 3); its own record, read
  // later in the same load, keeps it. Pending grid updates are left for the
  // caller's flush.
  void RestoreFootprint(BYTE state, const MapPos& pos);

  // Shapes 0 and 1 only, in state 0 or 2: with regrid the grid holds the
  // lifted footprint (shape + 2, one cell down-left) while the entity keeps
  // its own shape and position.
  void Lift(bool regrid);
  // Back from the lifted footprint (nothing in state 0).
  void Lower(bool regrid);
  // The grid holds shape 0.
  void Shrink();
  // Undoes Lift or Shrink.
  void Restore();

  const SquareBaseShell* GetShell() const { return static_cast<const SquareBaseShell*>(m_pShell); }
  CGridShape* GetShape() const { return m_pShape; }
  BYTE GetSizeX() const;
  BYTE GetSizeY() const;

  CGridShape* m_pShape = nullptr;
  BYTE m_ucHearDistance = 0;
  BYTE m_ucPlaceType = 0;
  WORD m_wShellWord = 0;
  BYTE m_ucRegistration = kSquareBaseRegisteredWithOwner;
  BYTE m_ucState = kSquareBaseNormal;
  LONG m_iShapeNumber = 0;
  DWORD m_dwLastContactFrame = 0;
  // The registration flag of Register (1) and RegisterOther (2); 0 when
  // unregistered.
  BYTE m_ucRegistered = 0;
  // Set by RestoreFootprint until the part's own record is read.
  BYTE m_ucFootprintRestored = 0;

 private:
  // Both footprint shape pointers: the part's and the OnMap data's.
  void SetShapes(CGridShape* shape);
  // Moves the entity by one cell diagonally; without the cell position
  // only the world position and the map position move.
  void Shift(int step, bool cellToo);
  void RemoveFromGrid();
  void InsertIntoGrid();
};

class CASquareBase : public AttributeControl {
 public:
  // With the debug centre, the controller's page is the shape page.
  explicit CASquareBase(AttributeContainer* container);
  ~CASquareBase() override;
  CShapeDebugPage* GetShapePage() const { return m_pShapePage; }
  void MakeCurrent() override;
  void ContainerHook() override {}
  // The parts never think.
  void Think() override {}
  const char* GetStateName(BYTE) const override { return "CASquareBase::NoActionStates!"; }
  void CreateEntityData(SEntity* entity, const SEntityType* type) override;
  void ReleaseEntityData(SEntity* entity) override;
  void* GetEntityData(const SEntity* entity) const override;
  CAttributePart* GetPart(const SEntity* entity) const override;

  CSquareBasePart* GetSquareBasePart(const SEntity* entity) const {
    return static_cast<CSquareBasePart*>(GetPart(entity));
  }

  void Register(SEntity* entity);
  void RegisterOther(SEntity* entity);
  void Unregister(SEntity* entity);
  // Puts a lifted or shrunk footprint back to normal.
  void Refresh(SEntity* entity);
  // The footprint into the map grid at the position (with or without the
  // flush of the pending grid updates).
  void PlaceFootprint(SEntity* entity, const MapPos& pos);
  void PlaceFootprintNoFlush(SEntity* entity, const MapPos& pos);
  // Unregisters the part, then takes the footprint out of the grid.
  void RemoveFootprint(SEntity* entity);
  void RemoveFootprintNoFlush(SEntity* entity);
  // The cancel step: the owner drops the building (unless it is an
  // unfinished site); a footprint of anything but a building leaves the
  // grid.
  void Cancel(SEntity* entity);

  BYTE GetSizeX(const SEntity* entity) const;
  BYTE GetSizeY(const SEntity* entity) const;
  float GetSize(const SEntity* entity) const { return static_cast<float>(GetSizeX(entity)); }
  float GetHalfSizeX(const SEntity* entity) const;
  // True without a part.
  bool IsSquare(const SEntity* entity) const;
  void GetCenterMapPos(MapPos* out, const SEntity* entity) const;
  bool GetCorner(const SEntity* entity, Vec3* out) const;
  // The building's map position moved to its centre plus entrance i's
  // offsets; the building's own position for an index it does not have.
  void GetEntranceMapPos(MapPos* out, const SEntity* building, int index) const;
  float GetEntranceRadius(const SEntity* entity, int index) const;
  // From the entity's outline to entrance i's circle; never negative.
  float DistanceToEntrance(const SEntity* entity, const SEntity* building, int index) const;
  // A point near the footprint's centre, from two synchronised draws.
  void GetRandomPoint(Vec3* out, const SEntity* entity) const;
  bool ChangedRecently(const SEntity* entity) const;
  // The footprint record of one part (its shape and the shape's number)
  // copied into another's; nothing unless both have a part. The grid keeps
  // what it holds until the footprint is placed again.
  void CopyFootprintRecord(const SEntity* from, SEntity* to);
  // The address of the part's footprint record (its shape pointer, whose
  // shape carries the size record); null without a part.
  CGridShape* const* GetFootprintRecord(const SEntity* entity) const;
  // The first visual object of the type's default visual set (null without
  // a type or an object).
  CW3ObjectInstance* GetTypeVisual(const SEntity* entity) const;

 private:
  CShapeDebugPage* m_pShapePage = nullptr;
};
extern CASquareBase* g_pCASquareBase;

// The test of the entity creation: the shell asks to register its square
// base with the owner when one of its three side bytes is above 0.
bool SquareBaseShellAsksRegistration(const SquareBaseShell* shell);
// Creation's square-base step: an entity with a square-base part registers
// it with its owner's player record (with kCreateRegisterIfAsked only when
// the shell asks for it); the part's registration byte becomes 3.
void RegisterSquareBaseWithOwner(SEntity* entity, bool onlyWhenAsked);
// The site's part keeps registration byte 0.
void MarkSquareBaseSite(SEntity* entity);
// Creation of an entity made finished (no site), in its container: the
// square base registers with the owner (see RegisterSquareBaseWithOwner) and
// OnProduce data gets progress 100.
void CompleteCreatedFootprint(SEntity* entity, bool onlyWhenAsked);
