// The warnings the trigger editor shows to the rest of the editor: the
// location check of a save and the lines a save keeps as written. Messages
// are formatted at any length; only the text shown in the box is cut.
#pragma once

#include <string>

#include "editor/triggereditor/TriggerLineConverter.h"

inline constexpr char kTriggerInvalidNameMessage[] = "Invalid trigger name: %s";
inline constexpr char kTriggerInvalidLocationMessage[] = "Invalid location in %s trigger!";
inline constexpr char kTriggerMissingLocationMessage[] = "%s is invalid location in %s trigger!";
inline constexpr char kTriggerUnknownCommandsMessage[] =
    "%s trigger line(s) begin with a word that is no trigger command (the first: %s). They are saved as written.";
// The longest text a warning box shows, in bytes ("..." ends a cut one).
inline constexpr std::size_t kTriggerBoxTextLimit = 511;

// The format with each "%s" filled in turn by the next argument (a missing
// one leaves "%s" empty); arguments are taken as plain text.
std::string FormatTriggerMessage(const char* format, const std::string& first, const std::string& second = {});
// What a box shows of the message: at most kTriggerBoxTextLimit bytes.
std::string TriggerBoxText(const std::string& message);
// The trigger editor's warning: OK only, exclamation, system modal.
void ShowTriggerEditorWarning(const std::string& message);
// After a save's conversion: one warning when lines with unknown commands
// were kept, naming the first and the count; false when there were none.
bool WarnUnknownTriggerCommands(const STriggerConvertReport& report);
