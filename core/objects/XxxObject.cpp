/*
 * Answers class questions by following parent pointers between static descriptors, and threads
 * those descriptors into one doubly linked list that starts at the root. Registration objects call
 * Link during static initialisation, and Link pulls in unlinked ancestors first.
 */
#include "core/objects/XxxObject.h"

#include <cstring>

// Constant initialisation makes the root usable before any registration runs.
constinit CXxxClassType CXxxObject::s_ClassType{"CXxxObject", sizeof(CXxxObject), XXX_CLASS_VERSION,
                                                nullptr, nullptr, nullptr};

bool CXxxClassType::IsDerivedFrom(const CXxxClassType* ancestor) const {
  for (const CXxxClassType* type = this; type != nullptr; type = type->parent) {
    if (type == ancestor) return true;
  }
  return false;
}

CXxxObject* CXxxClassType::CreateObject() const {
  return create != nullptr ? create(this) : nullptr;
}

CXxxObject* CXxxClassType::CloneObject(const CXxxObject* object) const {
  if (clone == nullptr) return nullptr;
  try {
    return clone(object);
  } catch (...) {
    return nullptr;
  }
}

CXxxClassType* CXxxClassType::GetFirst() { return &CXxxObject::s_ClassType; }

// The root has no predecessor either, so a null prev alone would not tell it from an unlinked
// descriptor.
bool CXxxClassType::IsLinked() const { return prev != nullptr || this == GetFirst(); }

void CXxxClassType::Link() {
  if (IsLinked()) return;
  // A descriptor without a parent other than the root hangs below the root.
  CXxxClassType* after = parent != nullptr ? parent : GetFirst();
  after->Link();
  prev = after;
  // Insertion is directly behind the parent, so linking children B and then C gives parent, C, B.
  next = after->next;
  if (next != nullptr) next->prev = this;
  after->next = this;
}

int CXxxObject::Compare(const CXxxObject* other, int hint) const {
  const char* mine = name != nullptr ? name : "";
  const char* theirs = (other != nullptr && other->name != nullptr) ? other->name : "";
  const int result = std::strcmp(mine, theirs);  // compares as unsigned bytes
  return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

bool CXxxObject::IsKindOf(const CXxxClassType* type) const {
  return GetClassType()->IsDerivedFrom(type);
}
