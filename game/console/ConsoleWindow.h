// The console window: the upper half of the desktop, sliding in from its
// top edge, with an output box that receives everything the console
// prints, a command line that runs typed lines and a prompt. The command
// line keeps a history of entered lines (Up and Down browse it), completes
// entry names while typing and with the Tab key, and Page Up and Page Down
// scroll the output.
#pragma once

#include "files/Console.h"
#include "files/ConsoleCompletion.h"
#include "gui/GuiKeyEvents.h"
#include "gui/GuiRectTween.h"
#include "gui/controls/GuiTextBox.h"

class CGuiDesktop;
class CGuiLabel;
class CGuiWindow;

class CConsoleWindow : public IConsoleWindow, public IConsoleOutputListener {
 public:
  static constexpr DWORD kSlideMs = 200;
  static constexpr BYTE kTransparency = 128;
  static constexpr INT kControlTexture = 19;
  static constexpr DWORD kTextColour = 0xFFFFFFFFu;

  // Builds the window for the console on the active desktop's size; the
  // window stays off the screen until it opens.
  explicit CConsoleWindow(CConsole* console);
  // Gives back the sinks and deletes the window with its children.
  ~CConsoleWindow() override;
  CConsoleWindow(const CConsoleWindow&) = delete;
  CConsoleWindow& operator=(const CConsoleWindow&) = delete;

  void OnOpenChanged(bool open) override;
  void OnConsoleOutput(const char* text) override;

  // The command line's handlers (the GUI's events call them).
  INT OnLineEntered(CGuiTextBox* box, const char* text);
  INT OnTextChanged(CGuiTextBox* box, const char* text);
  INT OnRootChanged(CGuiDesktop* oldRoot, CGuiDesktop* newRoot);
  // While open: Up, Down, Page Up, Page Down and Tab of the command line.
  INT OnKey(SGuiKeyEvent event, INT down);

  // History browsing, paging and Tab completion.
  void BrowseOlder();
  void BrowseNewer();
  void PageUp();
  void PageDown();
  void CompleteTab();

  CGuiWindow* GetWindow() const { return m_pWindow; }
  CGuiTextBox* GetOutput() const { return m_pOutput; }
  CGuiTextBox* GetCommandLine() const { return m_pCommandLine; }
  CGuiLabel* GetPrompt() const { return m_pPrompt; }
  const CGuiRectTween& GetSlide() const { return m_Slide; }
  const CConsoleHistory& GetHistory() const { return m_History; }

 private:
  // The command line shows the text with the caret at its end.
  void SetCommandText(const char* text);

  CConsole* m_pConsole;
  CGuiWindow* m_pWindow = nullptr;
  CGuiTextBox* m_pOutput = nullptr;
  CGuiTextBox* m_pCommandLine = nullptr;
  CGuiLabel* m_pPrompt = nullptr;
  CGuiRectTween m_Slide;
  CConsoleHistory m_History;
  CGuiTextBoxEventSink m_LineEntered;
  CGuiTextBoxEventSink m_TextChanged;
  CGuiDesktopChangedSink m_RootChanged;
  CGuiKeyHook m_KeyHook;
  bool m_bCompleting = false;
};

// Installs the maker of the console window, so that the console's
// InitGameGui builds it (the program's start-up calls it once the GUI is up).
void InstallConsoleWindow();
