/*
 * Supplies the default behaviour of the persistent classes. Clone goes through XxxNewStruct, so a
 * copy sits in a block that Delete can give back. The stored class identity comes from the virtual
 * GetClassType: SaveClassId writes its index, and SkipClassId moves past those four bytes on
 * loading.
 */
#include "core/objects/VirtualStruct.h"

#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/objects/VirtualClassType.h"
#include "core/memory/XxxContainerAlloc.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"

void* XxxStructAlloc(std::size_t size, int line) {
  return XxxContainerAlloc(size, XXX_ALLOC_ZEROFILL, line, true);
}

void XxxStructFree(void* block) { XxxFree(block, FALSE); }

DWORD _PreVirtualStruct::CopyTo(void* destination) const {
  new (destination) _PreVirtualStruct(*this);
  return GetSize();
}

DWORD _PreVirtualStruct::GetSize() const { return static_cast<DWORD>(sizeof(_PreVirtualStruct)); }

const char* _PreVirtualStruct::GetClassName() const { return "_PreVirtualStruct"; }

_PreVirtualStruct* _PreVirtualStruct::Clone() const { return nullptr; }

void _PreVirtualStruct::Release() {}

DWORD _PreVirtualStruct::GetVersion() const { return 0; }

DWORD _VirtualStruct::CopyTo(void* destination) const {
  new (destination) _VirtualStruct(*this);
  return GetSize();
}

DWORD _VirtualStruct::GetSize() const { return static_cast<DWORD>(sizeof(_VirtualStruct)); }

const char* _VirtualStruct::GetClassName() const {
  CVirtualClassType* type = GetClassType();
  // An unregistered class falls back to the literal, so the result is not null for want of a
  // registration.
  return type != nullptr ? type->name : "_VirtualStruct";
}

_VirtualStruct* _VirtualStruct::Clone() const { return XxxNewStruct<_VirtualStruct>(0, *this); }

void _VirtualStruct::Release() { Delete(); }

DWORD _VirtualStruct::GetVersion() const { return kVersion; }

void _VirtualStruct::Delete() {
  // The cast to void yields the start of the most derived object, which is the block's address. It
  // must come before the destructor call, which ends the object's dynamic type.
  void* block = dynamic_cast<void*>(this);
  this->~_VirtualStruct();
  XxxStructFree(block);
}

void _VirtualStruct::SaveClassId(CXxxMemStream& stream) const {
  CVirtualClassType* type = GetClassType();
  XxxWriteDword(stream, type != nullptr ? type->GetIndex() : XXX_NULL_CLASS_ID);
}

CVirtualClassType* _VirtualStruct::GetClassType() const {
  // The lookup runs on the first call only; a null result is kept as well.
  static CVirtualClassType* const s_pClassType = XxxFindVirtualClassType("_VirtualStruct");
  return s_pClassType;
}

void _VirtualStruct::Serialize(CXxxMemStream& stream) {
  // Loading reads nothing here, not even the identifier that saving writes.
  if (stream.IsSaving()) XxxWriteDword(stream, XXX_NULL_CLASS_ID);
}

_VirtualStruct* _VirtualStruct::GetThis() { return this; }

void* _VirtualStruct::GetData() { return reinterpret_cast<BYTE*>(this) + sizeof(void*); }

void _VirtualStruct::SkipClassId(CXxxMemStream& stream) { XxxReadDword(stream); }
