// The start of the class library and its run-time classes. AfxWinInit keeps
// the module's instance and command line; AfxRegisterWndClass registers a
// window class for a set of class style, cursor, brush and icon and gives
// the same generated name for the same set. CObject's run-time class names
// the class and links it to its base, so IsKindOf follows the chain.
#pragma once

#include "platform/win32/Win32Types.h"
#include "platform/win32/Win32WindowClass.h"

class CObject;

struct CRuntimeClass {
  LPCSTR m_lpszClassName;
  int m_nObjectSize;
  const CRuntimeClass* m_pBaseClass;
  // Null for a class that cannot be made by name.
  CObject* (*m_pfnCreateObject)();

  BOOL IsDerivedFrom(const CRuntimeClass* base) const;
  CObject* CreateObject() const { return m_pfnCreateObject != nullptr ? m_pfnCreateObject() : nullptr; }
};

class CObject {
 public:
  virtual ~CObject() = default;
  virtual const CRuntimeClass* GetRuntimeClass() const;
  BOOL IsKindOf(const CRuntimeClass* runtimeClass) const;
  static const CRuntimeClass classCObject;

 protected:
  CObject() = default;
};

#define RUNTIME_CLASS(Class) (&Class::class##Class)

#define XXX_DECLARE_RUNTIME_CLASS(Class)                 \
 public:                                                 \
  static const CRuntimeClass class##Class;               \
  const CRuntimeClass* GetRuntimeClass() const override;

#define XXX_DECLARE_CREATABLE_CLASS(Class) \
  XXX_DECLARE_RUNTIME_CLASS(Class)         \
  static CObject* CreateObject();

#define XXX_IMPLEMENT_RUNTIME_CLASS(Class, Base)                                                         \
  const CRuntimeClass Class::class##Class{#Class, static_cast<int>(sizeof(Class)), RUNTIME_CLASS(Base), \
                                          nullptr};                                                     \
  const CRuntimeClass* Class::GetRuntimeClass() const { return RUNTIME_CLASS(Class); }

#define XXX_IMPLEMENT_CREATABLE_CLASS(Class, Base)                                                        \
  CObject* Class::CreateObject() { return new Class; }                                                   \
  const CRuntimeClass Class::class##Class{#Class, static_cast<int>(sizeof(Class)), RUNTIME_CLASS(Base), \
                                          &Class::CreateObject};                                         \
  const CRuntimeClass* Class::GetRuntimeClass() const { return RUNTIME_CLASS(Class); }

// Keeps the instance and the command line; registers nothing. TRUE.
BOOL AfxWinInit(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
// The command line AfxWinInit kept ("" before it).
LPCSTR XxxAfxGetCommandLine();

// The name of a window class of these attributes, registered on first use
// with the library's window procedure (every window of it reaches its
// object, Create binding the object before WM_NCCREATE); one name per
// distinct set. Null with the last error when the registration fails.
LPCSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr, HBRUSH background = nullptr,
                           HICON icon = nullptr);
