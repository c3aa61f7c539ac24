// The persistent chain of persistent elements. The chain owns its elements:
// it clones them with itself, saves and loads them, and deletes them.
#pragma once

#include "core/objects/VirtualClassType.h"
#include "core/objects/VirtualStruct.h"
#include "platform/win32/Win32Types.h"

// A persistent struct that can sit in an element chain: its first two
// fields are its previous and its next element. A copy starts unlinked.
class _VElement : public _VirtualStruct {
 public:
  _VElement() = default;
  _VElement(const _VElement& other) : _VirtualStruct(other) {}
  _VElement& operator=(const _VElement&) { return *this; }

  _VElement* prev = nullptr;
  _VElement* next = nullptr;
};

class _VElementChain : public _VirtualStruct {
 public:
  _VElementChain() = default;
  // A chain with clones of all elements of other.
  _VElementChain(const _VElementChain& other);
  _VElementChain& operator=(const _VElementChain&) = delete;
  // Deletes all elements.
  ~_VElementChain() override;

  XXX_DECLARE_VIRTUAL_STRUCT(_VElementChain, "_VElementChain")

  // A null element is ignored.
  void AddHead(_VElement* element);
  void AddTail(_VElement* element);
  // In front of before; at the head when before is null or the head.
  void Insert(_VElement* element, _VElement* before);
  // Behind after; at the end when after is the tail or null.
  void InsertAfter(_VElement* element, _VElement* after);
  // Unlinks the element and clears its links.
  void Remove(_VElement* element);
  void RemoveAndDelete(_VElement* element);
  void DeleteAll();
  // Element n from the head, null past the end.
  _VElement* GetAt(int n) const;
  // Appends a clone of every element of other, in order; null clones are
  // skipped.
  void AppendClones(const _VElementChain& other);

  // The chain's class identifier, the count and every element.
  void Save(CXxxMemStream& stream);
  // Skips the chain's class identifier, then reads the count and the
  // elements. Data that does not make a chain of elements throws
  // CXxxException (0x80048005 short, 0x80048811 corrupt); the elements loaded
  // so far stay in the chain.
  void Load(CXxxMemStream& stream);
  // Save in the saving modes, Load otherwise.
  void Serialize(CXxxMemStream& stream) override;
  // The count and the elements (the class identifier already read).
  void LoadElements(CXxxMemStream& stream);

  // The registry's creator: a new chain loaded from the stream.
  static _VirtualStruct* Create(CXxxMemStream& stream);

  _VElement* head = nullptr;
  _VElement* tail = nullptr;
  int count = 0;
};

// The element that lets any persistent object sit in a chain: it is a member
// of its owner, and deleting the element deletes the owner.
class _InternalVCE final : public _VElement {
 public:
  explicit _InternalVCE(_VirtualStruct* owner = nullptr) : owner(owner) {}

  DWORD CopyTo(void* destination) const override;
  DWORD GetSize() const override;
  CVirtualClassType* GetClassType() const override;
  // A clone of the owner; the answer is the element inside the clone.
  _VirtualStruct* Clone() const override;
  // Deletes the owner (which holds this element).
  void Delete() override;
  // Own class identifier, the distance from the owner to this element
  // (32 bits), then the owner object.
  void Serialize(CXxxMemStream& stream) override;
  // Reads the distance and the owner object and answers the element inside
  // the loaded owner, pointed back at it. A distance that does not lead to an
  // element of the owner throws 0x80048811.
  static _VirtualStruct* Create(CXxxMemStream& stream);

  _VirtualStruct* owner;
};
