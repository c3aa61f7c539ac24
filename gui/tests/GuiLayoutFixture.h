// What the layout tests share: the GUI on the recording backend with an
// empty localisation table, a label made as a test double registered with
// the class factory in place of the GUI's label (the loader's tests want
// an object whose text a refused load leaves alone and that a fresh object
// does not save, and a second text), layout texts put together from
// pieces, and a folder of the test's own for saved files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "files/TextTable.h"
#include "gui/GuiClassFactory.h"
#include "gui/GuiLayout.h"
#include "gui/GuiWindow.h"
#include "gui/tests/GuiSystemFixture.h"

namespace gui_test {

// A label as the layouts see one: a text, a tool tip of its own kind and
// an item list, all kind-10 texts.
class CTestLabel : public CGuiObject {
 public:
  CTestLabel(const char* name, const SRect& rect) : CGuiObject(name, rect) {
    RegisterProperty(&m_Text, "Text", GUI_PROP_STRING);
    RegisterProperty(&m_Items, "Items", GUI_PROP_STRING);
    ResetPropertyDefaults();
  }
  INT GetClassType() const override { return GUI_CLASS_LABEL; }
  const CGuiString& GetText() const { return m_Text; }
  const CGuiString& GetItems() const { return m_Items; }

 private:
  CGuiString m_Text;
  CGuiString m_Items;
};

inline CGuiObject* MakeTestLabel(const char* name, const SRect& rect) { return new CTestLabel(name, rect); }

class GuiLayoutFixture : public GuiSystemFixture {
 protected:
  void SetUp() override {
    GuiSystemFixture::SetUp();
    Init();
    m_pOldLabelMaker = GuiSetClassMaker(GUI_CLASS_LABEL, MakeTestLabel);
  }
  void TearDown() override {
    GuiSetClassMaker(GUI_CLASS_LABEL, m_pOldLabelMaker);
    if (!m_Folder.empty()) std::filesystem::remove_all(m_Folder);
    GuiSystemFixture::TearDown();
  }

  // The localisation table's translation of a key.
  static void Translate(const char* key, const char* translation) {
    STextEntry entry;
    entry.text = translation;
    entry.translation = translation;
    g_pGui->m_pLocalization->SetEntry(key, entry);
  }

  // A folder of the test's own under the system's temporary folder.
  const std::filesystem::path& Folder() {
    if (m_Folder.empty()) {
      m_Folder = std::filesystem::temp_directory_path() /
                 ("gui-layout-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
      std::filesystem::create_directories(m_Folder);
    }
    return m_Folder;
  }
  static std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  PFNGUICREATEOBJECT m_pOldLabelMaker = nullptr;
  std::filesystem::path m_Folder;
};

// An object element with its attributes and inner XML.
inline std::string Element(const std::string& className, const std::string& name, const std::string& rect,
                           const std::string& inner = "") {
  return "<CGuiObject Class=\"" + className + "\" Name=\"" + name + "\" ObjectRect=\"" + rect + "\">" + inner +
         "</CGuiObject>";
}
inline std::string Property(const std::string& name, const std::string& value) {
  return "<Property Name=\"" + name + "\">" + value + "</Property>";
}
inline std::string Children(const std::string& inner) { return "<Children>" + inner + "</Children>"; }

}  // namespace gui_test
