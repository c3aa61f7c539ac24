// The handle lists of the AI objects: lists of other AI objects that may
// die at any time (an army's supply armies, the composition control's
// compositions, the military part's blocks). A list is an element chain of
// CAIPReference nodes in the order they were added, each holding the weak
// handle of one object; a node whose object died stays until it is removed
// or purged. Nodes compare only the id of their handle.
#pragma once

#include "ai/objects/AIChainElement.h"
#include "core/objects/XxxObjectIdTable.h"

class CAIMassObject;
class CAIP;
class CAIPlayer;
class CXxxMemStream;

class CAIPReference : public CAIChainElement {
 public:
  // The node of the object's handle (the null handle for none).
  explicit CAIPReference(const CAIMassObject* object);
  CAIPReference(const CAIPReference& other) = default;
  // The handle's id read from the stream of the loading player and resolved
  // in its object-id table (SerializeWeakReference).
  CAIPReference(SAILoad, CXxxMemStream& stream);

  AI_DECLARE_CLASS(CAIPReference, "CAIPReference")

  // The handle's id (0 for a dead handle).
  void SerializeState(CXxxMemStream& stream) override;

  // The object while its handle is alive, else null.
  CAIP* GetTarget() const;
  // The entry is gone, the id is 0 or no longer the entry's, or no object
  // stands behind the entry.
  bool IsDead() const { return m_hTarget.GetObject() == nullptr; }

  // ---- The list operations.
  // Appends a node of the object taken from the player's memory.
  static CAIPReference* Add(CAIPlayer* player, _VElementChain& list, const CAIMassObject* object);
  // The same in the memory of the object's own computer player.
  static CAIPReference* Add(_VElementChain& list, const CAIP* object);
  // Unlinks and deletes the first node that holds the object's id; false
  // when none does (and for a null object). The handle form takes the id
  // of a handle, also of an object that was deleted since.
  static bool Remove(_VElementChain& list, const CAIMassObject* object);
  static bool Remove(_VElementChain& list, const CXxxObjectHandle& handle);
  // A node holds the object's id (also while the object is dead); false
  // for a null object and for id 0.
  static bool Contains(const _VElementChain& list, const CAIMassObject* object);
  static bool Contains(const _VElementChain& list, const CXxxObjectHandle& handle);
  // False when the list already holds the object; otherwise Add, true.
  static bool AddUnique(_VElementChain& list, const CAIP* object);
  // Unlinks and deletes every dead node; the live ones keep their order.
  static void Purge(_VElementChain& list);
  // Saving: the chain's class id, the count and each node (its class id
  // and its handle's id). Reading (into an empty list of the loading
  // player's object): a chain class id other than the list's own or a node
  // class id other than CAIPReference's throws 0x80048811; bytes that end
  // early (also before a count's last node) throw 0x80048005. After a
  // refusal the list holds what it held before.
  static void SerializeList(CXxxMemStream& stream, _VElementChain& list);

  // The registry's creator: a node read from the loading player's stream.
  static _VirtualStruct* Create(CXxxMemStream& stream);

  CXxxObjectHandle m_hTarget;
};
