// The actions that put texts on the screen or run a console line: plain
// texts written in the trigger line, texts looked up by key in the
// scenario's text data (with placeholders filled in when they are shown),
// the counter, the hints and the message box.
#pragma once

#include "triggers/elements/TriggerElement.h"

// A text written in a trigger line: 255 characters and a zero.
inline constexpr int kTriggerLineTextSize = 256;
// A looked-up text: 8,191 characters and a zero.
inline constexpr int kTriggerLookedUpTextSize = 8192;
inline constexpr int kTriggerKeySize = 256;
inline constexpr int kTriggerCounterNameSize = 64;
inline constexpr int kTriggerMessageBoxVariableSize = 512;
inline constexpr int kTriggerMessageBoxButtons = 9;
// The buttons the message box shows.
inline constexpr int kTriggerMessageBoxShownButtons = 3;

// Reads a quoted key and stores its looked-up text (GetTriggerText) in the
// field, cut to its size.
void ReadTriggerTextKey(ParamCursor& cursor, char* field, int size);

template <LONG Id, DWORD OwnSize>
class TriggerPresentationAction : public ActionLine {
 public:
  static constexpr LONG kTypeId = Id;
  LONG GetTypeId() const override { return Id; }
  DWORD GetSize() const override { return ActionLine::GetSize() + OwnSize; }
};

// 21: the quoted text for 5 seconds.
class TrigActionWriteSimpleText : public TriggerPresentationAction<21, kTriggerLineTextSize> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "WriteSimpleText"; }
  void SerializeFields(CXxxMemStream& stream) override;
  char m_szShown[kTriggerLineTextSize] = {};
};

// 22: the looked-up text for a tenth of its length in seconds, at least 3.
class TrigActionWriteLanguageText : public TriggerPresentationAction<22, kTriggerLookedUpTextSize> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "WriteLanguageText"; }
  void SerializeFields(CXxxMemStream& stream) override;
  char m_szShown[kTriggerLookedUpTextSize] = {};
};

// 23: the looked-up text for its delay (only during an animation when the
// flag is set); the actions behind it wait that many seconds.
class TrigActionWriteLanguageTextDelayed : public TriggerPresentationAction<23, kTriggerLookedUpTextSize + 8> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "WriteLanguageTextDelayed"; }
  void SerializeFields(CXxxMemStream& stream) override;
  char m_szShown[kTriggerLookedUpTextSize] = {};
  LONG m_iDelay = 0;
  LONG m_iAnimationOnly = 0;
};

// 24: the looked-up text as a hint of its kind; the actions behind it wait
// the delay.
class TrigActionWriteLanguageMessageDelayed : public TriggerPresentationAction<24, kTriggerLookedUpTextSize + 8> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "WriteLanguageMessageDelayed"; }
  void SerializeFields(CXxxMemStream& stream) override;
  char m_szShown[kTriggerLookedUpTextSize] = {};
  LONG m_iKind = 0;
  LONG m_iDelay = 0;
};

// 25: the looked-up text as the counter (empty: the counter goes); keeps
// the name of the trigger whose line made it.
class TrigActionWriteLanguageCounter
    : public TriggerPresentationAction<25, kTriggerLookedUpTextSize + kTriggerCounterNameSize> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "WriteLanguageCounter"; }
  void SerializeFields(CXxxMemStream& stream) override;
  char m_szShown[kTriggerLookedUpTextSize] = {};
  char m_szTrigger[kTriggerCounterNameSize] = {};
};

// 28: a text for "duration:" seconds; the place and size are kept only.
class TrigActionWriteText : public TriggerPresentationAction<28, kTriggerLineTextSize + 20> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "WriteText"; }
  void SerializeFields(CXxxMemStream& stream) override;
  char m_szShown[kTriggerLineTextSize] = {};
  LONG m_iX = 0;
  LONG m_iY = 0;
  LONG m_iWidth = 0;
  LONG m_iHeight = 0;
  LONG m_iDuration = 0;
};

// 29: a console line, run only when the console allows it from a trigger.
class TrigActionExecuteConsoleCommand : public TriggerPresentationAction<29, kTriggerLineTextSize> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "ExecuteConsoleCommand"; }
  void SerializeFields(CXxxMemStream& stream) override;
  char m_szCommand[kTriggerLineTextSize] = {};
};

// 194: a message box whose answer goes into a variable. The texts are read
// here; the box itself is opened by the installed opener.
class TrigActionMessageBox
    : public TriggerPresentationAction<194, kTriggerMessageBoxVariableSize +
                                               (1 + kTriggerMessageBoxButtons) * kTriggerLookedUpTextSize> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "MessageBox"; }
  void SerializeFields(CXxxMemStream& stream) override;
  char m_szVariable[kTriggerMessageBoxVariableSize] = {};
  char m_szTitle[kTriggerLookedUpTextSize] = {};
  char m_aszButtons[kTriggerMessageBoxButtons][kTriggerLookedUpTextSize] = {};
};

// Opens the trigger message box with the variable, the expanded title and
// the first three expanded button texts; null: no box is opened. No box
// opens in a game with more than one human player.
using PFN_TRIGGERMESSAGEBOX = void (*)(const char* variable, const char* title, const char* const* buttons,
                                       int count);
extern PFN_TRIGGERMESSAGEBOX g_pfnTriggerMessageBox;

// 232: a radio transmission: its sound, the portrait of a unit type and a
// looked-up text for a time (PerformTriggerTransmission). When it runs (an
// in-game one only during an in-game animation, another only outside one)
// the actions behind it wait the transmission's length in game-server
// time; otherwise they run on at once.
class TrigActionPerformTransmission : public TriggerPresentationAction<232, kTriggerLookedUpTextSize + 32> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "PerformTransmission"; }
  void SerializeFields(CXxxMemStream& stream) override;
  char m_szShown[kTriggerLookedUpTextSize] = {};
  LONG m_iInGame = 0;
  LONG m_iSound = 0;
  LONG m_iPortraitId = 0;
  // The portrait's entity-type index, looked up when the line is read.
  LONG m_iPortraitType = 0;
  LONG m_iDuration = 0;
  LONG m_iLast = 0;
  // The transmission's length in ms, set when it runs.
  LONG m_iLength = 0;
  LONG m_iNarrator = 0;
};
