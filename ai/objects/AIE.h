// The element base: the object an entity record owns for one role the
// entity plays (builder, gatherer, producer, building, army unit...). An
// element belongs to an owner module of its computer player, waits in that
// module's chain of new elements until the player's next think runs its
// Init once, and answers the geometry of its entity.
#pragma once

#include "ai/objects/AIMassObject.h"

class CAIE;
class CAIP;
class CAIPlayer;
struct CAIOrder;
struct SAIEntity;
struct SEntity;

// The link by which an element sits in its owner's chain of new elements;
// its payload is the element.
class CAIElementLink : public _VElement {
 public:
  explicit CAIElementLink(CAIE* element = nullptr) : m_pElement(element) {}
  CAIElementLink(const CAIElementLink&) = delete;
  CAIElementLink& operator=(const CAIElementLink&) = delete;
  // A member of its element: never copied, saved or deleted alone.
  DWORD CopyTo(void* destination) const override;
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIElementLink)); }
  _VirtualStruct* Clone() const override { return nullptr; }
  void Delete() override {}
  void Serialize(CXxxMemStream& stream) override {}

  CAIE* m_pElement;
  // The chain the link is in; null while it is in none.
  _VElementChain* m_pChain = nullptr;
};

// What a module that keeps elements adds: its chain of new elements and
// its node in the player's chain of element owners (joined when the owner
// is built for a player, left when it is destroyed).
class CAIElementOwner {
 public:
  // The node of the player's chain; its payload is the owner.
  class CNode : public _VElement {
   public:
    explicit CNode(CAIElementOwner* owner) : m_pOwner(owner) {}
    CNode(const CNode&) = delete;
    CNode& operator=(const CNode&) = delete;
    DWORD CopyTo(void* destination) const override;
    DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CNode)); }
    _VirtualStruct* Clone() const override { return nullptr; }
    void Delete() override {}
    void Serialize(CXxxMemStream& stream) override {}
    CAIElementOwner* m_pOwner;
  };

  explicit CAIElementOwner(CAIPlayer* player);
  CAIElementOwner(const CAIElementOwner&) = delete;
  CAIElementOwner& operator=(const CAIElementOwner&) = delete;
  // Leaves the player's chain; the new elements leave the new chain.
  virtual ~CAIElementOwner();

  // Runs Init of every element of the chain of new elements once, in chain
  // order, each taken out of the chain before its Init runs.
  void RunNewElementStep();
  // Appends the element's link to the chain of new elements.
  void AddNewElement(CAIE* element);
  const CAILinkChain& GetNewElements() const { return m_NewElements; }

 private:
  CAIPlayer* m_pPlayer;
  CNode m_Node;
  CAILinkChain m_NewElements;
};

class CAIE : public CAIMassObject {
 public:
  // With an owner the element waits in the owner's chain of new elements.
  explicit CAIE(CAIElementOwner* owner = nullptr);
  CAIE(const CAIE&) = delete;
  CAIE& operator=(const CAIE&) = delete;
  // Takes the link out of the owner's chain when it is still there.
  ~CAIE() override;

  static const char* AIClassName() { return "CAIE"; }
  DWORD CopyTo(void* destination) const override;
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIE)); }
  const char* GetClassName() const override { return "CAIE"; }
  _VirtualStruct* Clone() const override { return nullptr; }
  // Timed under the mass object's record (the AI table names no "CAIE").

  // The mass-object answers from the entity: its map position, its cell
  // (x, y and the word behind them) and the radius of its world data (half
  // its footprint's size), 0.5 without world data or without an entity.
  MapPos* GetMapPos(MapPos* out) const override;
  CellPos* xmGetPos(CellPos* out) const override;
  float xmGetRadius() const override;

  // ---- Slots of the elements, in their order (their answers come with
  // the entity views: none here).
  // Runs once, at the first think of the player after the element was made.
  virtual void Init() {}
  virtual CAIE* GetUnitElement() const { return nullptr; }
  virtual CAIP* GetUnitArmy() const { return nullptr; }
  virtual CAIE* GetUnitSecondElement() const { return nullptr; }
  virtual CAIE* GetUnitSecondAnswer() const { return nullptr; }
  virtual CAIE* GetBaseElement() const { return nullptr; }
  virtual CAIP* GetBase() const { return nullptr; }
  // The answers of the army, job and builder elements (the elements of the
  // tactics answer them): the army of the unit is busy; the element holds
  // a valid job; the builder is locked; its job kind.
  virtual bool IsArmyBusy() const { return false; }
  virtual bool HasValidJob() const { return false; }
  virtual bool IsBuildLocked() const { return false; }
  virtual DWORD GetJobKind() const { return 0; }
  // What the unit element writes before an event of the kind is raised for
  // its unit (kind 1: the harvest byte; 10: the player's clock, and the
  // stop of a busy army; 11: the army data's field cleared).
  virtual void PrepareEvent(BYTE kind, DWORD value) {}
  // A done event the record received (every kind but the group order).
  virtual void OnEventDone(const CAIOrder& event) {}
  // The element's own part of its detach.
  virtual void OnDetach() {}
  // What the element set-up asks of the elements it keeps: the
  // resource-source element's source has changed since it last looked; the
  // refresh of a resource-source or mover element after its step; the
  // mover element's unit is a fighting unit.
  virtual bool HasSourceChanged() const { return false; }
  virtual void Update() {}
  virtual bool IsFightingUnit() const { return false; }

  bool IsNew() const { return m_OwnerLink.m_pChain != nullptr; }

  // ---- What an element answers of its entity.
  SAIEntity* GetRecord() const { return m_pRecord; }
  CAIPlayer* GetAIPlayer() const;
  SEntity* GetEntity() const { return m_pEntity; }
  BYTE GetOwnIndex() const;
  // The entity's owner (0 without an entity).
  BYTE GetOwnerIndex() const;
  bool IsOwn() const;
  // The connected land of the entity's position and the record's land
  // data: the land analysis comes with the map part (0 and null until
  // then).
  DWORD GetLand() const;
  void* GetLandData() const { return nullptr; }
  BYTE GetMapLayer() const;
  // The record no longer matches a live entity.
  bool IsGone() const;
  bool IsFriend() const;
  bool IsEnemy() const;
  bool IsOwnedByNeutral12() const;
  // The player's record of the entity's type (the type records come with
  // their issue: none until then).
  CAIP* GetTypeRecord() const { return nullptr; }

  // Runs OnDetach, then leaves the element chain of the part it is in.
  void Detach();
  // The part whose element chain holds the element; null.
  CAIP* GetPart() const { return m_pPart; }

  CAIElementOwner* m_pOwnerModule;
  CAIElementLink m_OwnerLink;
  SAIEntity* m_pRecord = nullptr;
  SEntity* m_pEntity = nullptr;
  // The link in a part's element chain, the part, and the counter the part
  // raised for it (CAIP::AddElement).
  CAIElementLink m_PartLink;
  CAIP* m_pPart = nullptr;
  BYTE m_ucCountedAs = 0;
};
