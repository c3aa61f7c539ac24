/*
 * Allocates and frees AI objects in a computer player's memory and implements the base element,
 * the plain data class and the owning chain. The creators registered here take the player from the
 * stream and build through AINew, which calls AIAllocObject and then the constructor. Saving runs
 * the other way: Serialize writes the class id, then the state. The functions that take no
 * explicit owner fall back on g_pAICurrentPlayer, so it should be set before objects are cloned or
 * allocated without a player.
 */
#include "ai/objects/AIChainElement.h"

#include "ai/objects/AIP.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIPlayer.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/memory/BlockMemoryControl.h"
#include "core/memory/MemoryControl.h"
#include "core/memory/MemoryTag.h"
#include "core/objects/XxxMemStream.h"

namespace {
const CVirtualClassCreator g_AIChainElementCreator("CAIChainElement", &CAIChainElement::Create);
const CVirtualClassCreator g_AIClassCreator("CAIClass", &CAIClass::Create);
const CVirtualClassCreator g_AIChainCreator("CAIChain", &CAIChain::Create);
}  // namespace

void* AIAllocObject(CAIPlayer* player, std::size_t size, const char* className) {
  // Checked on the full size_t, before the cast to DWORD below could cut a huge size down to a
  // small one.
  if (size > XXX_MAX_ALLOC_SIZE) throw CXxxException(XXX_E_OUTOFMEMORY);
  if (player == nullptr) player = g_pAICurrentPlayer;
  CMemoryControl* control = player != nullptr ? player->GetMemory() : nullptr;
  CMemoryTag* tag = g_pfnGetMemoryTag != nullptr ? g_pfnGetMemoryTag(className, nullptr, true) : nullptr;
  // Without a tag of its own the block is counted as unknown, as the
  // control would count it, but on the control's lean path (a block without
  // tag takes its measured path, the lock and the timer, every time).
  if (tag == nullptr) tag = &g_MemoryTagUnknown;
  void* block = XxxAlloc(static_cast<DWORD>(size), XXX_ALLOC_ZEROFILL, className, 0, control, tag);
  if (block == nullptr) throw CXxxException(XXX_E_OUTOFMEMORY);
  return block;
}

void AIFreeObject(void* block) { XxxFree(block, FALSE); }

CAIPlayer* AICurrentPlayer() { return g_pAICurrentPlayer; }

CAIPlayer* AIOwnerOf(const CAIChainElement* element) {
  // A null element also ends at the current player, since dynamic_cast of a null pointer gives
  // null.
  const CAIP* object = dynamic_cast<const CAIP*>(element);
  return object != nullptr && object->GetAIPlayer() != nullptr ? object->GetAIPlayer() : g_pAICurrentPlayer;
}

// ---- CAIChainElement

DWORD CAIChainElement::CopyTo(void* destination) const {
  // Builds the copy in the caller's storage, which must hold GetSize() bytes and be aligned for
  // the class; nothing is allocated here.
  new (destination) CAIChainElement(*this);
  return static_cast<DWORD>(sizeof(CAIChainElement));
}

DWORD CAIChainElement::GetSize() const { return static_cast<DWORD>(sizeof(CAIChainElement)); }

const char* CAIChainElement::GetClassName() const { return AIClassName(); }

_VirtualStruct* CAIChainElement::Clone() const { return AINew<CAIChainElement>(AIOwnerOf(this), *this); }

CVirtualClassType* CAIChainElement::GetClassType() const {
  // Looked up by name on the first call only; a null result would be kept as well.
  static CVirtualClassType* const s_pClassType = XxxFindVirtualClassType("CAIChainElement");
  return s_pClassType;
}

void CAIChainElement::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  SerializeState(stream);
}

CAIClassRegistration* CAIChainElement::GetAIClassRegistration() const {
  static CAIClassRegistration* const s_pRegistration = AIFindClassRegistration("CAIChainElement");
  return s_pRegistration;
}

_VirtualStruct* CAIChainElement::Create(CXxxMemStream& stream) {
  return AINew<CAIChainElement>(AIRequireStreamPlayer(stream));
}

// ---- CAIClass

_VirtualStruct* CAIClass::Create(CXxxMemStream& stream) { return AINew<CAIClass>(AIRequireStreamPlayer(stream)); }

// ---- CAIChain

CAIChain::CAIChain(SAILoad, CXxxMemStream& stream) {
  try {
    LoadElements(stream);
  } catch (...) {
    // A constructor that throws never gets its own class's destructor run, so the elements already
    // read are deleted here. AINew then frees the chain's own block.
    DeleteAll();
    throw;
  }
}

DWORD CAIChain::CopyTo(void* destination) const {
  new (destination) CAIChain(*this);
  return static_cast<DWORD>(sizeof(CAIChain));
}

DWORD CAIChain::GetSize() const { return static_cast<DWORD>(sizeof(CAIChain)); }

const char* CAIChain::GetClassName() const { return AIClassName(); }

// The chain is no CAIChainElement, so AIOwnerOf cannot take it and the copy goes to the current
// player's memory.
_VirtualStruct* CAIChain::Clone() const { return AINew<CAIChain>(g_pAICurrentPlayer, *this); }

CVirtualClassType* CAIChain::GetClassType() const {
  static CVirtualClassType* const s_pClassType = XxxFindVirtualClassType("CAIChain");
  return s_pClassType;
}

void CAIChain::Serialize(CXxxMemStream& stream) {
  if (stream.IsSaving()) Save(stream);
}

CAIClassRegistration* CAIChain::GetAIClassRegistration() const {
  static CAIClassRegistration* const s_pRegistration = AIFindClassRegistration("CAIChain");
  return s_pRegistration;
}

_VirtualStruct* CAIChain::Create(CXxxMemStream& stream) {
  // Unlike the element creators above, this one reads its contents from the stream during
  // construction.
  return AINew<CAIChain>(AIRequireStreamPlayer(stream), kAILoad, stream);
}
