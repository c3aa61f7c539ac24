// Loading a GUI object tree from a layout file and writing it back.
#include "gui/GuiLayout.h"

#include <libxml/tree.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "core/containers/Utf8Decode.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "files/TextTable.h"
#include "files/XmlDocument.h"
#include "gui/Gui.h"
#include "gui/GuiClassFactory.h"
#include "gui/GuiObject.h"
#include "gui/GuiWindow.h"

namespace {

// The code of a layout that cannot be written.
constexpr DWORD kLayoutSaveFailed = 0x8004880Du;

// The running load: set by the top-level LoadXmlText for its whole run;
// pCurrent is the element the next nested LoadXmlText loads.
struct SLayoutLoad {
  bool bRunning = false;
  xmlNodePtr pCurrent = nullptr;
};
SLayoutLoad g_LayoutLoad;
SGuiLayoutError g_LayoutError;

void SetLayoutError(DWORD code, const char* text) {
  g_LayoutError.dwCode = code;
  g_LayoutError.text = text != nullptr ? text : "";
}

// Records the exception being handled (call inside a catch block).
void SetLayoutErrorFromCurrentException(DWORD fallbackCode) {
  try {
    throw;
  } catch (CXxxException& e) {
    SetLayoutError(e.GetCode(), e.GetText());
  } catch (const std::bad_alloc&) {
    SetLayoutError(XXX_E_OUTOFMEMORY, "out of memory");
  } catch (...) {
    SetLayoutError(fallbackCode, "");
  }
}

bool IsElementNode(xmlNodePtr node) { return node != nullptr && node->type == XML_ELEMENT_NODE; }

// Whether the object's class is the one the element names: the full class
// name always, the short one for an element below the document's root.
bool NamesClassOf(const CGuiObject& object, xmlNodePtr element, const char* className) {
  const INT type = object.GetClassType();
  if (std::strcmp(className, CGuiObject::GetClassName(type)) == 0) return true;
  const bool root = element->parent == nullptr || element->parent->type != XML_ELEMENT_NODE;
  if (root) return false;
  const char* shortName = GuiGetShortClassName(type);
  return shortName != nullptr && std::strcmp(className, shortName) == 0;
}

// Up to four numbers separated by white space; the ones missing read 0.
SRect ScanChildRect(const char* text) {
  INT values[4] = {};
  const char* p = text;
  for (INT& value : values) {
    const char* end = p;
    const INT read = GuiScanInt(p, &end);
    if (end == p) break;
    value = read;
    p = end;
  }
  return SRect{values[0], values[1], values[2], values[3]};
}

bool EqualsIgnoringAsciiCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    const char ca = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a + 32) : *a;
    const char cb = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b + 32) : *b;
    if (ca != cb) return false;
  }
  return *a == *b;
}

// The localisation table's text for the key, the value without one.
std::string TranslateLayoutText(const CGuiString& key, const CGuiString& value) {
  if (g_pGui == nullptr || g_pGui->m_pLocalization == nullptr) return std::string(value.GetText(), value.GetLength());
  CXxxString out;
  GuiTranslateText(out, key.GetText(), value.GetText());
  return std::string(out.GetText(), out.GetLength());
}

// A "Property" element: the property of that exact name set from the
// element's text; the shown texts translated first.
void LoadLayoutProperty(CGuiObject& object, xmlNodePtr element) {
  const CGuiString name = CXmlDocument::GetProp(element, "Name");
  const INT index = object.FindPropertyIndex(name.GetText());
  if (index < 0) return;
  const CGuiString content = CXmlDocument::GetContent(element);
  const bool toolTip = EqualsIgnoringAsciiCase(name.GetText(), "Tooltip");
  if (!toolTip && !EqualsIgnoringAsciiCase(name.GetText(), "Text") && !EqualsIgnoringAsciiCase(name.GetText(), "Items")) {
    object.SetPropertyFromText(index, content.GetText());
    return;
  }
  CGuiString key = object.GetFullName();
  key.Append(".", 1);
  key.Append(name.GetText(), name.GetLength());
  std::string text = TranslateLayoutText(key, content);
  for (std::size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 1)) {
    text.replace(at, 2, "\n");
  }
  if (toolTip) text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
  object.SetPropertyFromText(index, text.c_str());
}

// Refuses a text that a layout file cannot carry as it is.
void CheckLayoutText(const CGuiObject& object, const char* what, const CGuiString& text) {
  if (GuiIsLayoutText(text.GetText(), text.GetLength())) return;
  std::string message = "The layout text ";
  message += what;
  message += " of \"";
  message += object.GetFullName().GetText();
  message += "\" holds a control character or a byte that is not UTF-8, which a layout file cannot carry";
  throw lxmlw::CException(kLayoutSaveFailed, message.c_str());
}

}  // namespace

const SGuiLayoutError& GuiGetLayoutError() { return g_LayoutError; }

bool GuiIsLayoutLoading() { return g_LayoutLoad.bRunning; }

bool GuiIsLayoutText(const char* text, int length) {
  if (text == nullptr) return true;
  for (int i = 0; i < length;) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      if (lead < 0x20 && lead != '\t' && lead != '\n' && lead != '\r') return false;
      ++i;
      continue;
    }
    // A byte the decoder takes alone is no character of a UTF-8 text; nor
    // are the two non-characters XML leaves out.
    DWORD code = 0;
    const int n = DecodeUtf8Sequence(text + i, length - i, code);
    if (n < 2 || code == 0xFFFE || code == 0xFFFF) return false;
    i += n;
  }
  return true;
}

// ---- loading ---------------------------------------------------------------

bool CGuiObject::LoadLayout(const char* fileName) {
  CXxxString text;
  GuiReadFile(fileName, text);
  return LoadXmlText(text.GetText());
}

bool CGuiObject::LoadXmlText(const char* text) {
  if (g_LayoutLoad.bRunning) return LoadXml(g_LayoutLoad.pCurrent);
  g_LayoutLoad.bRunning = true;
  SetLayoutError(0, "");
  bool loaded = true;
  {
    CXmlDocument document;
    try {
      const std::size_t length = text != nullptr ? std::strlen(text) : 0;
      document.ParseMemory(text, length > INT_MAX ? INT_MAX : static_cast<int>(length));
      g_LayoutLoad.pCurrent = document.GetRoot();
      // A child's own result does not decide the load's.
      LoadXml(document.GetRoot());
    } catch (...) {
      SetLayoutErrorFromCurrentException(XXX_E_BADFORMAT);
      loaded = false;
    }
    g_LayoutLoad.pCurrent = nullptr;
  }
  // The popup by its name; an empty name or one that names no object
  // leaves none.
  CGuiObject* popup = m_Popup.IsEmpty() ? nullptr : FindChild(m_Popup.GetText(), true);
  SetPopup(popup);
  g_LayoutLoad.bRunning = false;
  return loaded;
}

bool CGuiObject::LoadXml(xmlNodePtr element) {
  if (!IsElementNode(element)) throw CXxxException(XXX_E_BADROOTKEY);
  m_Name = CXmlDocument::GetProp(element, "Name");
  const CGuiString className = CXmlDocument::GetProp(element, "Class");
  if (!NamesClassOf(*this, element, className.GetText())) {
    std::string message = "The layout names the class \"";
    message += className.GetText();
    message += "\" for \"";
    message += GetFullName().GetText();
    message += "\", a ";
    message += GetClassName(GetClassType());
    throw lxmlw::CException(XXX_E_BADROOTKEY, message.c_str());
  }
  const CGuiString rect = CXmlDocument::GetProp(element, "ObjectRect");
  if (!rect.IsEmpty()) SetPropertyFromText(m_nPropObjectRect, rect.GetText());

  bool result = true;
  for (xmlNodePtr node = element->children; node != nullptr; node = node->next) {
    if (!IsElementNode(node)) continue;
    if (CXmlDocument::IsElement(node, "Children")) {
      for (xmlNodePtr item = node->children; item != nullptr; item = item->next) {
        if (!IsElementNode(item)) continue;
        const CGuiString childName = CXmlDocument::GetProp(item, "Name");
        CGuiObject* child = FindChild(childName.GetText(), false);
        if (child == nullptr) {
          const CGuiString childRect = CXmlDocument::GetProp(item, "ObjectRect");
          const CGuiString childClass = CXmlDocument::GetProp(item, "Class");
          child = GuiCreateObject(childClass.GetText(), childName.GetText(), ScanChildRect(childRect.GetText()));
          // A class the factory does not make: the element is skipped.
          if (child == nullptr) continue;
          AddChild(child);
        }
        g_LayoutLoad.pCurrent = item;
        if (!child->LoadXmlText("")) result = false;
        BringChildToTop(child);
      }
    } else if (CXmlDocument::IsElement(node, "Property")) {
      LoadLayoutProperty(*this, node);
    }
  }
  return result;
}

bool CGuiWindow::LoadXmlText(const char* text) {
  const bool loaded = CGuiObject::LoadXmlText(text);
  const SRect rect = m_ObjectRect;
  SetObjectRect(rect.left, rect.top, rect.right, rect.bottom);
  return loaded;
}

// ---- saving ------------------------------------------------------------------

bool CGuiObject::SaveLayout(const char* path, bool onlyChanged) {
  SetLayoutError(0, "");
  try {
    CXmlDocument document;
    document.Create("CGuiObject");
    SaveXml(document.GetRoot(), onlyChanged);
    document.SaveFile(path);
  } catch (...) {
    SetLayoutErrorFromCurrentException(kLayoutSaveFailed);
    std::string text = g_LayoutError.text.GetText();
    text += text.empty() ? "" : " ";
    text += "(";
    text += path != nullptr ? path : "";
    text += ")";
    g_LayoutError.text = text.c_str();
    return false;
  }
  return true;
}

void CGuiObject::SaveXml(xmlNodePtr element, bool onlyChanged) {
  CXmlDocument::SetProp(element, "Class", GetClassName(GetClassType()));
  CheckLayoutText(*this, "Name", m_Name);
  CXmlDocument::SetProp(element, "Name", m_Name.GetText());
  char rect[64];
  std::snprintf(rect, sizeof(rect), "%d %d %d %d", m_ObjectRect.left, m_ObjectRect.top, m_ObjectRect.right,
                m_ObjectRect.bottom);
  CXmlDocument::SetProp(element, "ObjectRect", rect);
  for (INT i = 0; i < GetPropertyCount(); ++i) {
    const CGuiString name = GetPropertyName(i);
    if (std::strcmp(name.GetText(), "ObjectRect") == 0) continue;
    if (onlyChanged && IsPropertyDefault(i)) continue;
    const CGuiString text = PropertyToText(i);
    if (onlyChanged && GetPropertyKind(i) == GUI_PROP_STRING && text.IsEmpty()) continue;
    CheckLayoutText(*this, name.GetText(), text);
    xmlNodePtr property = CXmlDocument::AddTextChild(element, "Property", text.GetText());
    CXmlDocument::SetProp(property, "Name", name.GetText());
  }
  if (GetChildCount() == 0) return;
  xmlNodePtr children = CXmlDocument::AddChild(element, "Children");
  for (INT i = GetChildCount() - 1; i >= 0; --i) {
    GetChildAt(i)->SaveXml(CXmlDocument::AddChild(children, "CGuiObject"), onlyChanged);
  }
}
