// The save dialog of the running game and its wait box. The dialog lists
// the saved games of the current profile's folder, takes a bare name
// (the name box refuses "\/:*?"<>|."), asks before overwriting or
// deleting, and saves through the network save request while the wait
// box shows "Saving, please wait..."; the box then shows the outcome with
// "OK", and the dialog reports the saved name (empty after a failure or
// "CloseBtn") through its result event. It does not hold the game.
#pragma once

#include <string>
#include <vector>

#include "game/dialogs/GameDialog.h"
#include "game/dialogs/GameFileDialogSupport.h"
#include "game/dialogs/GameFileListInsert.h"
#include "game/dialogs/GameMessageBox.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiFileList.h"
#include "gui/controls/GuiTextBox.h"

struct SNetNotice;

inline constexpr char SAVEDIALOG_LAYOUT[] = "Gui\\GameUi\\SaveDialog.xml";
inline constexpr DWORD SAVEDIALOG_FLAGS = 0x1E;
// The characters the name box refuses.
inline constexpr char SAVEDIALOG_REFUSED_CHARS[] = "\\/:*?\"<>|.";

// The wait box of a save: no buttons until the end of the save arrives
// (notice 16 of the network game with the result code), then the outcome
// with "OK". A save that never answers ends as failed when the game is
// being left or no longer runs.
class CSavingMessageBox : public CGameMessageBox {
 public:
  explicit CSavingMessageBox(const char* fileName);
  ~CSavingMessageBox() override;

  INT Draw() override;

  bool IsSaveRequested() const { return m_bSaveRequested != 0; }
  bool IsAnswered() const { return m_bAnswered; }
  // The result code of the save (valid once answered).
  DWORD GetResult() const { return m_dwResult; }
  const CXxxString& GetFileName() const { return m_strFileName; }

 private:
  static void OnNotice(const SNetNotice& notice, void* self);
  void ShowResult(DWORD code);

  BYTE m_bSaveRequested = 0;
  bool m_bAnswered = false;
  // The save was never asked for or can no longer answer.
  bool m_bAbandoned = false;
  DWORD m_dwResult = 0;
  CXxxString m_strFileName;
  DWORD m_hSubscription = 0;
  std::vector<DWORD> m_Queued;
};

class CSaveDialog : public CGameDialog {
 public:
  CSaveDialog();
  ~CSaveDialog() override;

  INT Draw() override;
  void SetVisible(bool visible) override;
  virtual void FillList();
  virtual void Save();
  virtual void Finish(const CGuiObject* sender);

  // The list's folder and the name with its extension; empty without a
  // name or for a name that is not a bare file name.
  std::string GetFullPath() const;
  // The same relative to the saved-games folder.
  std::string GetRelativeName() const;
  void TrySave();

  // Handlers (public for the tests' direct calls).
  INT OnClose(CGuiButton* button);
  INT AskDelete(CGuiButton* button);
  INT OnSaveButton(CGuiButton* button);
  INT OnSelect(CGuiItemView* list, CGuiItem* item);
  INT OnDoubleClick(CGuiItemView* list, CGuiItem* item);
  INT OnEnter(CGuiTextBox* box, const char* text);
  INT OnOverwriteAnswer(CGameMessageBox* box, INT index);
  INT OnDeleteAnswer(CGameMessageBox* box, INT index);
  INT OnSavingDone(CGameMessageBox* box, INT index);

  const CXxxString& GetExtension() const { return m_strExtension; }
  const CXxxString& GetBaseFolder() const { return m_strBaseFolder; }
  CGuiTextBox* GetNameBox() const { return m_pNameBox; }
  CGuiFileList* GetList() const { return m_pList; }
  CGuiButton* GetDeleteButton() const { return m_pDeleteButton; }
  CGuiButton* GetSaveButton() const { return m_pSaveButton; }
  CGuiButton* GetCloseButton() const { return m_pCloseButton; }
  CGameMessageBox* GetMessageBox() const { return m_pMessageBox; }

  CGameFileDialogEventList m_ResultEvent;

 protected:
  // Lists the folder with the mask "*" + extension (FillList's steps 2-4).
  void ListFolder();
  void OpenBox(const char* name, int text, int caption0, int caption1, CGameMessageBoxEventSink* sink);
  void CloseBox();
  // The name box's text, trailing blanks removed, with the extension.
  std::string NameWithExtension() const;
  std::string ListFolderText() const;
  std::string RootFolderText() const;

  CXxxString m_strExtension;
  CXxxString m_strBaseFolder;
  CGuiTextBox* m_pNameBox = nullptr;
  CGuiFileList* m_pList = nullptr;
  CGuiButton* m_pDeleteButton = nullptr;
  CGuiButton* m_pSaveButton = nullptr;
  CGuiButton* m_pCloseButton = nullptr;
  CGameMessageBox* m_pMessageBox = nullptr;
  bool m_bSaveFailed = false;
  CGameFileListInsert m_Insert;

 private:
  CGuiButtonEventSink m_CloseSink;
  CGuiButtonEventSink m_DeleteSink;
  CGuiButtonEventSink m_SaveSink;
  CGuiItemEventSink m_ClickSink;
  CGuiItemEventSink m_DoubleClickSink;
  CGuiTextBoxEventSink m_EnterSink;

 protected:
  CGameMessageBoxEventSink m_OverwriteSink;
  CGameMessageBoxEventSink m_DeleteAnswerSink;
  CGameMessageBoxEventSink m_SavingSink;
};
