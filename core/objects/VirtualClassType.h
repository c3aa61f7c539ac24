// The class-type registry of the persistent classes. Every persistent class
// has a registration; its identifier is the position of its name among all
// registered names sorted by byte value. Saved data stores that identifier,
// so the set of names is fixed: it is one table (VirtualClassType.cpp), and
// modules bind the creators of their classes to it by name.
#pragma once

#include "core/objects/VirtualStruct.h"
#include "platform/win32/Win32Types.h"

class CXxxMemStream;

// Builds a new object of a class from the stream (its fields, behind the
// class identifier that was already read).
using PFN_VIRTUALCREATOR = _VirtualStruct* (*)(CXxxMemStream& stream);

class CVirtualClassType {
 public:
  struct SControl {
    int count;
    CVirtualClassType* first;
    CVirtualClassType* last;
    bool sorted;

    // Sorts the registrations by name (byte order, signed characters; a
    // prefix sorts first; equal names keep their order) and binds the
    // creators that modules registered by name.
    void Sort();
    // The position of the first registration with exactly that name, or
    // XXX_NULL_CLASS_ID.
    DWORD FindIndex(const char* name);
    // The registration at that position, or null past the end.
    CVirtualClassType* GetByIndex(DWORD index);
    // The first registration with that name, or null.
    CVirtualClassType* Find(const char* name);
    void Append(CVirtualClassType* type);
    void Remove(CVirtualClassType* type);
  };

  // Fills the record and appends it to the registry.
  CVirtualClassType(const char* name, PFN_VIRTUALCREATOR creator);
  CVirtualClassType(const CVirtualClassType&) = delete;
  CVirtualClassType& operator=(const CVirtualClassType&) = delete;

  // The position of this registration's name.
  DWORD GetIndex();
  // Writes the class identifier as four bytes.
  void SaveId(CXxxMemStream& stream);
  PFN_VIRTUALCREATOR SetCreator(PFN_VIRTUALCREATOR newCreator);

  // Reads a four-byte identifier and builds that class's object from the
  // stream. The null identifier gives null; so do an identifier past the end
  // of the registry and a class without creator.
  static _VirtualStruct* LoadObject(CXxxMemStream& stream);
  // Like LoadObject, but an identifier past the end, a class without creator
  // or an object that is not a T throws CXxxException 0x80048811 (corrupt
  // data); the null identifier still gives null.
  template <typename T>
  static T* LoadObjectAs(CXxxMemStream& stream);
  // Reads an identifier and builds the object; throws 0x80048811 for an
  // identifier that names no creatable class. The null identifier gives null.
  static _VirtualStruct* LoadObjectStrict(CXxxMemStream& stream);
  // Mode 3: object = LoadObject (stream). Other modes: the object's own
  // Serialize (which writes the class identifier when saving). In modes 0, 1
  // and 2 a null object is refused with 0x80048001.
  static void SerializeObject(_VirtualStruct*& object, CXxxMemStream& stream);
  // Writes an object pointer: its class identifier and fields, or the null
  // identifier alone for null.
  static void SaveObject(_VirtualStruct* object, CXxxMemStream& stream);

  CVirtualClassType* next;
  CVirtualClassType* prev;
  const char* name;
  PFN_VIRTUALCREATOR creator;
};

// The one registry of the process.
extern constinit CVirtualClassType::SControl g_VirtualClassTypes;

// A module's creator for one of the registered names. Static objects of this
// type may be built in any order against the name table: the registry binds
// them when it sorts (or at once, when it has already sorted).
class CVirtualClassCreator {
 public:
  CVirtualClassCreator(const char* name, PFN_VIRTUALCREATOR creator);
  CVirtualClassCreator(const CVirtualClassCreator&) = delete;
  CVirtualClassCreator& operator=(const CVirtualClassCreator&) = delete;

  const char* name;
  PFN_VIRTUALCREATOR creator;
  CVirtualClassCreator* next;
};

// The number of names in the fixed table, and the table itself in sorted
// order.
inline constexpr int kXxxVirtualClassNameCount = 206;
extern const char* const g_apszVirtualClassNames[kXxxVirtualClassNameCount];

// Throws CXxxException 0x80048811 when object is not null and not a T; the
// object is deleted first.
void XxxRejectObjectOfWrongKind(_VirtualStruct* object);

template <typename T>
T* CVirtualClassType::LoadObjectAs(CXxxMemStream& stream) {
  _VirtualStruct* object = LoadObjectStrict(stream);
  if (object == nullptr) return nullptr;
  T* typed = dynamic_cast<T*>(object);
  if (typed == nullptr) XxxRejectObjectOfWrongKind(object);
  return typed;
}
