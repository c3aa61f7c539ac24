#include "core/containers/VElementChain.h"

#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"

namespace {
// Allocation line of a chain that the registry creates for loading.
constexpr int kLoadChainAllocLine = 272;

const CVirtualClassCreator g_ChainCreator("_VElementChain", &_VElementChain::Create);
const CVirtualClassCreator g_InternalElementCreator("_InternalVCE", &_InternalVCE::Create);
}  // namespace

_VElementChain::_VElementChain(const _VElementChain& other) : _VirtualStruct(other) {
  try {
    AppendClones(other);
  } catch (...) {
    DeleteAll();
    throw;
  }
}

_VElementChain::~_VElementChain() { DeleteAll(); }

void _VElementChain::AddHead(_VElement* element) { Insert(element, nullptr); }

void _VElementChain::AddTail(_VElement* element) { InsertAfter(element, nullptr); }

void _VElementChain::Insert(_VElement* element, _VElement* before) {
  if (element == nullptr) return;
  if (before == nullptr) before = head;
  element->next = before;
  element->prev = before != nullptr ? before->prev : nullptr;
  if (element->prev != nullptr) {
    element->prev->next = element;
  } else {
    head = element;
  }
  if (before != nullptr) {
    before->prev = element;
  } else {
    tail = element;
  }
  ++count;
}

void _VElementChain::InsertAfter(_VElement* element, _VElement* after) {
  if (element == nullptr) return;
  if (after == nullptr) after = tail;
  element->prev = after;
  element->next = after != nullptr ? after->next : nullptr;
  if (element->next != nullptr) {
    element->next->prev = element;
  } else {
    tail = element;
  }
  if (after != nullptr) {
    after->next = element;
  } else {
    head = element;
  }
  ++count;
}

void _VElementChain::Remove(_VElement* element) {
  if (element == nullptr) return;
  if (element->prev != nullptr) {
    element->prev->next = element->next;
  } else {
    head = element->next;
  }
  if (element->next != nullptr) {
    element->next->prev = element->prev;
  } else {
    tail = element->prev;
  }
  element->prev = nullptr;
  element->next = nullptr;
  --count;
}

void _VElementChain::RemoveAndDelete(_VElement* element) {
  if (element == nullptr) return;
  Remove(element);
  element->Delete();
}

void _VElementChain::DeleteAll() {
  while (head != nullptr) RemoveAndDelete(head);
  head = tail = nullptr;
  count = 0;
}

_VElement* _VElementChain::GetAt(int n) const {
  if (n < 0) return nullptr;
  _VElement* element = head;
  for (int i = 0; i < n && element != nullptr; ++i) element = element->next;
  return element;
}

void _VElementChain::AppendClones(const _VElementChain& other) {
  for (_VElement* element = other.head; element != nullptr; element = element->next) {
    _VirtualStruct* copy = element->Clone();
    if (copy == nullptr) continue;
    auto* copiedElement = dynamic_cast<_VElement*>(copy);
    if (copiedElement == nullptr) {
      copy->Delete();
      continue;
    }
    AddTail(copiedElement);
  }
}

void _VElementChain::Save(CXxxMemStream& stream) {
  SaveClassId(stream);
  XxxWriteDword(stream, static_cast<DWORD>(count));
  for (_VElement* element = head; element != nullptr; element = element->next) {
    element->Serialize(stream);
  }
}

void _VElementChain::Load(CXxxMemStream& stream) {
  SkipClassId(stream);
  LoadElements(stream);
}

void _VElementChain::LoadElements(CXxxMemStream& stream) {
  const DWORD total = XxxReadDword(stream);
  // Every entry takes at least its four-byte class identifier.
  if (total > stream.GetRemaining() / 4) throw CXxxException(XXX_E_BADFORMAT);
  for (DWORD i = 0; i < total; ++i) {
    AddTail(CVirtualClassType::LoadObjectAs<_VElement>(stream));
  }
}

void _VElementChain::Serialize(CXxxMemStream& stream) {
  if (stream.IsSaving()) {
    Save(stream);
  } else {
    Load(stream);
  }
}

_VirtualStruct* _VElementChain::Create(CXxxMemStream& stream) {
  _VElementChain* chain = XxxNewStruct<_VElementChain>(kLoadChainAllocLine);
  try {
    chain->LoadElements(stream);
  } catch (...) {
    chain->Delete();
    throw;
  }
  return chain;
}

DWORD _InternalVCE::CopyTo(void* destination) const {
  new (destination) _InternalVCE(*this);
  return GetSize();
}

DWORD _InternalVCE::GetSize() const { return static_cast<DWORD>(sizeof(_InternalVCE)); }

CVirtualClassType* _InternalVCE::GetClassType() const {
  static CVirtualClassType* const s_pClassType = XxxFindVirtualClassType("_InternalVCE");
  return s_pClassType;
}

namespace {

// The distance from the owner to an element inside it.
DWORD DistanceInOwner(const _VirtualStruct* owner, const _InternalVCE* element) {
  const BYTE* ownerStart = static_cast<const BYTE*>(dynamic_cast<const void*>(owner));
  return static_cast<DWORD>(reinterpret_cast<const BYTE*>(element) - ownerStart);
}

// The element at distance inside owner, or null when no _InternalVCE starts
// there.
_InternalVCE* ElementInOwner(_VirtualStruct* owner, DWORD distance) {
  BYTE* ownerStart = static_cast<BYTE*>(dynamic_cast<void*>(owner));
  const DWORD ownerSize = owner->GetSize();
  if (ownerSize < sizeof(_InternalVCE) || distance > ownerSize - sizeof(_InternalVCE)) return nullptr;
  if (distance % alignof(_InternalVCE) != 0) return nullptr;
  // An element starts with the virtual table of its class.
  static const _InternalVCE s_Model;
  void* expected = nullptr;
  void* found = nullptr;
  std::memcpy(&expected, static_cast<const void*>(&s_Model), sizeof(void*));
  std::memcpy(&found, ownerStart + distance, sizeof(void*));
  if (found != expected) return nullptr;
  return reinterpret_cast<_InternalVCE*>(ownerStart + distance);
}

}  // namespace

_VirtualStruct* _InternalVCE::Clone() const {
  if (owner == nullptr) return nullptr;
  _VirtualStruct* ownerCopy = owner->Clone();
  if (ownerCopy == nullptr) return nullptr;
  _InternalVCE* element = ElementInOwner(ownerCopy, DistanceInOwner(owner, this));
  if (element == nullptr) {
    ownerCopy->Delete();
    return nullptr;
  }
  element->prev = element->next = nullptr;
  element->owner = ownerCopy;
  return element;
}

void _InternalVCE::Delete() {
  if (owner != nullptr) owner->Delete();
}

void _InternalVCE::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  XxxWriteDword(stream, owner != nullptr ? DistanceInOwner(owner, this) : 0);
  CVirtualClassType::SaveObject(owner, stream);
}

_VirtualStruct* _InternalVCE::Create(CXxxMemStream& stream) {
  const DWORD distance = XxxReadDword(stream);
  _VirtualStruct* loadedOwner = CVirtualClassType::LoadObjectStrict(stream);
  if (loadedOwner == nullptr) throw CXxxException(XXX_E_BADFORMAT);
  _InternalVCE* element = ElementInOwner(loadedOwner, distance);
  if (element == nullptr) {
    loadedOwner->Delete();
    throw CXxxException(XXX_E_BADFORMAT);
  }
  element->owner = loadedOwner;
  return element;
}
