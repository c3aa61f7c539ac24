// The core's own run-time types: every class of the family derives from
// CXxxObject and answers its static class descriptor, so that an object can
// tell whether it is of a class or of one derived from it.
#pragma once

#include "platform/win32/Win32Types.h"

class CXxxObject;
class CXxxClassType;
class CXxxMemStream;

using PFN_XXXCREATEOBJECT = CXxxObject* (*)(const CXxxClassType* type);
using PFN_XXXCLONEOBJECT = CXxxObject* (*)(const CXxxObject* object);

// The library version that every class registration carries.
struct SXxxClassVersion {
  DWORD dwLow;
  DWORD dwHigh;
};
inline constexpr SXxxClassVersion XXX_CLASS_VERSION = {0x00000000u, 0x01000000u};

// One static descriptor per class. Descriptors are constant-initialised and
// join the list of all descriptors right after their parent's, whatever order
// the static initialisers of the program run in.
class CXxxClassType {
 public:
  constexpr CXxxClassType(const char* name, DWORD size, SXxxClassVersion classVersion,
                          PFN_XXXCREATEOBJECT createFn, PFN_XXXCLONEOBJECT cloneFn,
                          CXxxClassType* parentType)
      : className(name), objectSize(size), version(classVersion), create(createFn), clone(cloneFn),
        parent(parentType) {}
  CXxxClassType(const CXxxClassType&) = delete;
  CXxxClassType& operator=(const CXxxClassType&) = delete;

  // True when this descriptor is ancestor or has it among its parents.
  bool IsDerivedFrom(const CXxxClassType* ancestor) const;
  // A new empty object of the class; none without a create function.
  CXxxObject* CreateObject() const;
  // A copy of object; none without a clone function or when cloning throws.
  CXxxObject* CloneObject(const CXxxObject* object) const;

  // Links the descriptor after its parent's (the parent first, when it is
  // not linked yet). Linking twice does nothing.
  void Link();
  bool IsLinked() const;
  // The first descriptor of the list: the root class.
  static CXxxClassType* GetFirst();

  CXxxClassType* prev = nullptr;
  CXxxClassType* next = nullptr;
  const char* className;
  DWORD objectSize;
  SXxxClassVersion version;
  PFN_XXXCREATEOBJECT create;
  PFN_XXXCLONEOBJECT clone;
  CXxxClassType* parent;
};

// A static object whose construction links a descriptor into the list.
struct CXxxClassRegistration {
  explicit CXxxClassRegistration(CXxxClassType* type) { type->Link(); }
};

// Declares the descriptor of a class of the family (inside the class).
#define XXX_DECLARE_CLASS_TYPE()                                                 \
 public:                                                                         \
  static CXxxClassType s_ClassType;                                              \
  CXxxClassType* GetClassType() const override { return &s_ClassType; }

// Defines the descriptor of cls, derived from the class of parentType (in one
// source file).
#define XXX_IMPLEMENT_CLASS_TYPE(cls, parentType)                                        \
  constinit CXxxClassType cls::s_ClassType{#cls, sizeof(cls), XXX_CLASS_VERSION, nullptr, \
                                           nullptr, parentType};                          \
  static const CXxxClassRegistration s_Registration_##cls(&cls::s_ClassType)

// A static object that links a descriptor only when `registered` holds (a
// class that one build of the shared code leaves out of the list).
struct CXxxOptionalClassRegistration {
  CXxxOptionalClassRegistration(CXxxClassType* type, bool registered) {
    if (registered) type->Link();
  }
};
// The same as XXX_IMPLEMENT_CLASS_TYPE, listed only when registered holds.
#define XXX_IMPLEMENT_CLASS_TYPE_IF(cls, parentType, registered)                         \
  constinit CXxxClassType cls::s_ClassType{#cls, sizeof(cls), XXX_CLASS_VERSION, nullptr, \
                                           nullptr, parentType};                          \
  static const CXxxOptionalClassRegistration s_Registration_##cls(&cls::s_ClassType, registered)

class CXxxObject {
 public:
  constexpr CXxxObject() = default;
  explicit constexpr CXxxObject(const char* objectName) : name(objectName) {}
  CXxxObject(const CXxxObject&) = default;
  CXxxObject& operator=(const CXxxObject&) = default;
  virtual ~CXxxObject() = default;

  // The descriptor of the object's dynamic class.
  virtual CXxxClassType* GetClassType() const { return &s_ClassType; }
  // Whether the object's internal links are consistent.
  virtual bool IsValid() const { return true; }
  // Releases what the object owns without freeing the object.
  virtual void Destroy() {}
  // Orders two objects by name as unsigned byte strings: -1, 0 or 1. A
  // missing name counts as the empty one.
  virtual int Compare(const CXxxObject* other, int hint) const;
  // Writes the object's data; the base writes nothing.
  virtual void Save(CXxxMemStream* stream) const {}

  bool IsKindOf(const CXxxClassType* type) const;

  static CXxxClassType s_ClassType;

  const char* name = nullptr;
};
