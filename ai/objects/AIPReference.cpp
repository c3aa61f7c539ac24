/*
 * Keeps lists of weak references in which a node is found by the id of its handle alone. Remove
 * and Contains share one linear search that stops at the first match, and AddUnique combines
 * Contains with Add. Saving is left to the chain itself, while reading checks the class ids and
 * gathers the nodes in a separate chain before the owner's list is touched.
 */
#include "ai/objects/AIPReference.h"

#include "ai/objects/AIP.h"
#include "ai/objects/AISave.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"

namespace {

// Constructed during static initialization, so the class is registered before SerializeList looks
// up its type.
const CVirtualClassCreator g_AIPReferenceCreator("CAIPReference", &CAIPReference::Create);

CAIPReference* AIFirstReferenceOf(const _VElementChain& list, DWORD id) {
  for (_VElement* element = list.head; element != nullptr; element = element->next) {
    // The cast is unchecked, so these lists may hold nothing but CAIPReference nodes.
    auto* node = static_cast<CAIPReference*>(element);
    if (node->m_hTarget.id == id) return node;
  }
  return nullptr;
}

}  // namespace

CAIPReference::CAIPReference(const CAIMassObject* object) : m_hTarget(::GetHandle(object)) {}

CAIPReference::CAIPReference(SAILoad, CXxxMemStream& stream) { SerializeWeakReference(stream, m_hTarget); }

void CAIPReference::SerializeState(CXxxMemStream& stream) { SerializeWeakReference(stream, m_hTarget); }

CAIP* CAIPReference::GetTarget() const { return AIObjectOf(m_hTarget); }

CAIPReference* CAIPReference::Add(CAIPlayer* player, _VElementChain& list, const CAIMassObject* object) {
  auto* node = AINew<CAIPReference>(player, object);
  list.AddTail(node);
  return node;
}

CAIPReference* CAIPReference::Add(_VElementChain& list, const CAIP* object) {
  return Add(object != nullptr ? object->GetAIPlayer() : nullptr, list, object);
}

bool CAIPReference::Remove(_VElementChain& list, const CAIMassObject* object) {
  return Remove(list, ::GetHandle(object));
}

bool CAIPReference::Remove(_VElementChain& list, const CXxxObjectHandle& handle) {
  // Id 0 is sorted out first because a node loaded from a dead reference also holds 0 and would
  // match.
  CAIPReference* node = handle.id != 0 ? AIFirstReferenceOf(list, handle.id) : nullptr;
  if (node == nullptr) return false;
  list.RemoveAndDelete(node);
  return true;
}

bool CAIPReference::Contains(const _VElementChain& list, const CAIMassObject* object) {
  return Contains(list, ::GetHandle(object));
}

bool CAIPReference::Contains(const _VElementChain& list, const CXxxObjectHandle& handle) {
  return handle.id != 0 && AIFirstReferenceOf(list, handle.id) != nullptr;
}

bool CAIPReference::AddUnique(_VElementChain& list, const CAIP* object) {
  if (Contains(list, object)) return false;
  Add(list, object);
  return true;
}

void CAIPReference::Purge(_VElementChain& list) {
  _VElement* element = list.head;
  while (element != nullptr) {
    // The successor is fetched before the element may be deleted.
    _VElement* next = element->next;
    if (static_cast<CAIPReference*>(element)->IsDead()) list.RemoveAndDelete(element);
    element = next;
  }
}

void CAIPReference::SerializeList(CXxxMemStream& stream, _VElementChain& list) {
  if (stream.IsSaving()) {
    list.Save(stream);
    return;
  }
  CAIPlayer* player = AIRequireStreamPlayer(stream);
  CVirtualClassType* chainType = list.GetClassType();
  if (chainType == nullptr || XxxReadDword(stream) != chainType->GetIndex())
    throw CXxxException(XXX_E_BADFORMAT);
  // Each node takes its bytes or ends the read: a count past the bytes
  // ends early.
  const DWORD count = XxxReadDword(stream);
  static CVirtualClassType* const s_pNodeType = XxxFindVirtualClassType(AIClassName());
  const DWORD nodeId = s_pNodeType->GetIndex();
  // Read apart first: a refused list deletes what it read and leaves the
  // owner's list as it was.
  _VElementChain read;
  // Each node takes two DWORDs, its class id and its handle's id, so a count of 3 needs 24 bytes.
  for (DWORD i = 0; i < count; ++i) {
    if (XxxReadDword(stream) != nodeId) throw CXxxException(XXX_E_BADFORMAT);
    read.AddTail(AINew<CAIPReference>(player, kAILoad, stream));
  }
  // A node has to leave one chain before it joins the other, as it carries a single set of links.
  // Taking the head each time keeps the saved order, and the emptied chain has nothing left to
  // delete when it goes out of scope.
  while (read.head != nullptr) {
    _VElement* node = read.head;
    read.Remove(node);
    list.AddTail(node);
  }
}

// The node is made in the memory of the stream's player, so an unbound stream is refused with an
// exception.
_VirtualStruct* CAIPReference::Create(CXxxMemStream& stream) {
  return AINew<CAIPReference>(AIRequireStreamPlayer(stream), kAILoad, stream);
}
