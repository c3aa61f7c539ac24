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
  CAIClassRegistration* GetAIClassRegistration() const override;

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

  bool IsNew() const { return m_OwnerLink.m_pChain != nullptr; }

  CAIElementOwner* m_pOwnerModule;
  CAIElementLink m_OwnerLink;
  SAIEntity* m_pRecord = nullptr;
  SEntity* m_pEntity = nullptr;
};
