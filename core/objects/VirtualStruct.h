// The two base classes of the persistent classes. `_PreVirtualStruct` is the
// root with the copy and size protocol; `_VirtualStruct` adds the class
// identity (through the class-type registry), the version and the
// serialisation slots. An object is saved as the identifier of its class
// followed by what its Serialize writes.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

#include "platform/win32/Win32Types.h"

class CXxxMemStream;
class CVirtualClassType;
class _VirtualStruct;

// The class identifier of the null object and of a name that is not
// registered.
inline constexpr DWORD XXX_NULL_CLASS_ID = 999999u;

// Blocks of persistent objects: taken from the default memory control with
// the allocation site's line number, zero-filled; given back with
// XxxStructFree. Throw CXxxException 0x80048008 when no memory is left.
void* XxxStructAlloc(std::size_t size, int line);
void XxxStructFree(void* block);

// Builds a T in a block of the default memory control.
template <typename T, typename... Args>
T* XxxNewStruct(int line, Args&&... args) {
  void* block = XxxStructAlloc(sizeof(T), line);
  try {
    return new (block) T(std::forward<Args>(args)...);
  } catch (...) {
    XxxStructFree(block);
    throw;
  }
}

class _PreVirtualStruct {
 public:
  _PreVirtualStruct() = default;
  _PreVirtualStruct(const _PreVirtualStruct&) = default;
  _PreVirtualStruct& operator=(const _PreVirtualStruct&) = default;
  virtual ~_PreVirtualStruct() = default;

  // Builds a copy of this object in the GetSize bytes at destination and
  // returns the size.
  virtual DWORD CopyTo(void* destination) const;
  virtual DWORD GetSize() const;
  virtual const char* GetClassName() const;
  // The root makes no copies.
  virtual _PreVirtualStruct* Clone() const;
  virtual void Release();
  virtual DWORD GetVersion() const;
};

class _VirtualStruct : public _PreVirtualStruct {
 public:
  static constexpr DWORD kVersion = 1000;

  DWORD CopyTo(void* destination) const override;
  DWORD GetSize() const override;
  // The name held by the class's registration.
  const char* GetClassName() const override;
  // A copy in a new block of the default memory control.
  _VirtualStruct* Clone() const override;
  // Same as Delete.
  void Release() override;
  DWORD GetVersion() const override;

  // Destroys the object and gives its block back; the object must have been
  // built with XxxNewStruct.
  virtual void Delete();
  // Writes the identifier of the object's class as four bytes.
  virtual void SaveClassId(CXxxMemStream& stream) const;
  // The class's registration (null for a class that has none).
  virtual CVirtualClassType* GetClassType() const;
  // Saves or loads the fields by the stream's mode; the saving modes start
  // with the class identifier. The base writes the null identifier alone.
  virtual void Serialize(CXxxMemStream& stream);
  virtual _VirtualStruct* GetThis();
  // The address of the first field behind the virtual table.
  virtual void* GetData();

  // Reads the four-byte class identifier that SaveClassId wrote and drops it.
  static void SkipClassId(CXxxMemStream& stream);
};

// The registration of the class named name, found once and kept.
CVirtualClassType* XxxFindVirtualClassType(const char* name);

// The per-class part of the protocol of a persistent class: its size, copy,
// clone and registration. Put it in the public part of the class.
#define XXX_DECLARE_VIRTUAL_STRUCT(Class, Name)                                   \
  DWORD CopyTo(void* destination) const override {                                \
    new (destination) Class(*this);                                               \
    return static_cast<DWORD>(sizeof(Class));                                     \
  }                                                                               \
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(Class)); }   \
  _VirtualStruct* Clone() const override { return XxxNewStruct<Class>(0, *this); } \
  CVirtualClassType* GetClassType() const override {                              \
    static CVirtualClassType* const s_pClassType = XxxFindVirtualClassType(Name); \
    return s_pClassType;                                                          \
  }

// A creator for the class-type registry: builds a T and loads its fields from
// the stream; the object is deleted again when loading throws.
template <typename T>
_VirtualStruct* XxxCreateVirtualStruct(CXxxMemStream& stream) {
  T* object = XxxNewStruct<T>(0);
  try {
    object->Serialize(stream);
  } catch (...) {
    object->Delete();
    throw;
  }
  return object;
}
