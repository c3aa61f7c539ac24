// The load dialog of the running game: the saved games of the current
// profile's single-player or multiplayer folder, a delete button with its
// question, and the choice reported through the result event (an empty
// name from "CloseBtn"). It does not hold the game. Files the list leaves
// out because they cannot be read are named in a note under the list, so
// that a damaged saved game does not vanish without a word. The main menu's
// dialog lists the single-player saved games and the save folder's
// replays together. Paths are made from
// the chosen entry's own file name, never from the text it is shown
// under, and must lie inside the listed folder.
#pragma once

#include <string>

#include "game/dialogs/GameDialog.h"
#include "game/dialogs/GameFileDialogSupport.h"
#include "game/dialogs/GameFileListInsert.h"
#include "game/dialogs/GameMessageBox.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiFileList.h"
#include "gui/controls/GuiLabel.h"
#include "gui/controls/GuiTextBox.h"

inline constexpr char LOADDIALOG_LAYOUT[] = "Gui\\GameUi\\LoadDialog.xml";
inline constexpr DWORD LOADDIALOG_FLAGS = 0x1E;

class CLoadDialog : public CGameDialog {
 public:
  explicit CLoadDialog(bool withReplays = false);
  ~CLoadDialog() override;

  INT Draw() override;
  void SetVisible(bool visible) override;
  virtual void FillList();
  virtual void Finish(const CGuiObject* sender);

  // The full path of the current choice; empty when there is none or it
  // would lie outside the listed folder.
  std::string GetFullPath() const;

  // Handlers (public for the tests' direct calls).
  INT OnClose(CGuiButton* button);
  INT AskDelete(CGuiButton* button);
  INT OnLoadButton(CGuiButton* button);
  INT OnSelect(CGuiItemView* list, CGuiItem* item);
  INT OnDoubleClick(CGuiItemView* list, CGuiItem* item);
  INT OnEnter(CGuiTextBox* box, const char* text);
  INT OnDeleteAnswer(CGameMessageBox* box, INT index);
  INT OnNotFoundAnswer(CGameMessageBox* box, INT index);
  void Load(const CGuiObject* sender);

  const CXxxString& GetFolder() const { return m_strFolder; }
  CGuiTextBox* GetNameBox() const { return m_pNameBox; }
  CGuiFileList* GetList() const { return m_pList; }
  CGuiButton* GetDeleteButton() const { return m_pDeleteButton; }
  CGuiButton* GetLoadButton() const { return m_pLoadButton; }
  CGuiButton* GetCloseButton() const { return m_pCloseButton; }
  CGameMessageBox* GetMessageBox() const { return m_pMessageBox; }
  // "UnreadableLbl": the note on the files the list left out because they
  // cannot be read (hidden while there are none).
  CGuiLabel* GetUnreadableLabel() const { return m_pUnreadableLabel; }

  CGameFileDialogEventList m_ResultEvent;

 private:
  void UpdateDeleteButton();
  // The list again from its folders, and the note on what it left out.
  void RefreshList();
  // The note's text on its label, which is shown only with a text.
  void ShowUnreadableNote();
  // The chosen entry's folder and file name; false without a file choice.
  bool ChosenFile(std::string& folder, std::string& name) const;
  // The file name with the saved games' extension unless it has one the
  // list shows.
  std::string WithExtension(std::string name) const;
  // The listed root folder the path lies in; empty when none.
  std::string RootOf(const std::string& path) const;
  void OpenBox(const char* name, int text, int caption0, int caption1, CGameMessageBoxEventSink* sink);
  void CloseBox();

  CXxxString m_strFolder;
  bool m_bWithReplays = false;
  CGuiTextBox* m_pNameBox = nullptr;
  CGuiFileList* m_pList = nullptr;
  CGuiButton* m_pDeleteButton = nullptr;
  CGuiButton* m_pLoadButton = nullptr;
  CGuiButton* m_pCloseButton = nullptr;
  CGameMessageBox* m_pMessageBox = nullptr;
  CGuiLabel* m_pUnreadableLabel = nullptr;
  std::string m_strUnreadableNote;
  // The file of the last clicked item: its folder and real name.
  std::string m_strChosenFolder;
  std::string m_strChosenName;
  CGameFileListInsert m_Insert;
  CGuiButtonEventSink m_CloseSink;
  CGuiButtonEventSink m_DeleteSink;
  CGuiButtonEventSink m_LoadSink;
  CGuiItemEventSink m_ClickSink;
  CGuiItemEventSink m_DoubleClickSink;
  CGuiTextBoxEventSink m_EnterSink;
  CGameMessageBoxEventSink m_DeleteAnswerSink;
  CGameMessageBoxEventSink m_NotFoundSink;
};

// The single-player or multiplayer saved-games folder of the current
// profile ("SavedGame\Singleplayer\" or "SavedGame\Multiplayer\").
std::string SavedGamesFolder(bool multiplayer);
// Sets a single-line text box's text.
void SetGameDialogBoxText(CGuiTextBox* box, const char* text);
std::string GetGameDialogBoxText(const CGuiTextBox* box);
