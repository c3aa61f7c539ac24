// The reader of one trigger block of a scenario's trigger text: its name
// and group from the header line, its condition tree from the condition
// blocks and its action chain from the action blocks. Elements named by a
// keyword come from the element factory and read their own parameters.
//
// Positions are character indices; -1 is "not found". Every scan stops at
// the end of the text: a block without its end keyword, an unclosed quote
// or parenthesis and a last line without a line feed all end there.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"

class ActionCondLine;
class CXxxLinkChain;
class ScenarioTrigger;
class TriggerCondGroup;
class TriggerConditionTree;

// The block that begins with the first start keyword after *pos and ends
// at its matching end keyword (nested pairs counted): the text from the end
// of that start keyword up to the end keyword; *pos then stands on the end
// keyword. False (pos unchanged) when the count never comes back to 0.
bool ExtractTriggerBlock(const std::string& text, const char* start, const char* end, int* pos, std::string& block);
// The line at *pos up to its line feed (or the end of the text); *pos
// moves behind the line feed. False at the end of the text.
bool ReadTriggerLine(const std::string& text, std::string& line, int* pos);

// Reads a block into a freshly made trigger: name, group, conditions and
// actions. A name "unnamed" (any case) or one holding "TRIGGER ON TEAM: "
// gets a double quote and the counter appended, and the counter goes up.
// The block may change (disabled action blocks are cut out of it).
void ParseTriggerHeader(ScenarioTrigger& trigger, std::string& block, DWORD* unnamedCounter);
// One child group of the root per enabled condition block; none at all
// when the block holds a disabled condition block.
void ParseTriggerConditions(TriggerConditionTree& tree, const std::string& block);
// Fills a group from the text of its block (the rest of its opening line
// first). Groups nested deeper than the saved sections allow are left out.
void ParseConditionGroup(TriggerCondGroup& group, const std::string& text);
// The actions of the enabled action blocks, in order; disabled action
// blocks are cut out of the block first.
void ParseTriggerActions(CXxxLinkChain& chain, std::string& block);
// An assignment line: the target before the first "=" (the character in
// front of it, unless a blank, is a compound operator) and the value after
// it.
void ParseAssignmentLine(ActionCondLine& element, const std::string& line);
