// The trigger texts between the trigger editor's trees and the rest of the
// editor: the tree text form (one line per tree item, depth first), its
// writer, the queries run on a text and the renames of things the lines
// name (locations, cameras, sounds, entity types). The writer, which walks
// a tree control, is editor/controls/TriggerTree.h's.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/containers/XxxString.h"

// Item kinds of the trigger trees (the item data) and their images.
enum TriggerItemKind : int {
  kTriggerItemTrigger = 1,
  kTriggerItemCondition = 2,
  kTriggerItemAction = 3,
  kTriggerItemFolder = 4,
  kTriggerItemConditionLine = 7,
  kTriggerItemActionLine = 8,
  kTriggerItemContinuation = 9,
};
inline constexpr int kTriggerImageFolder = 0;
inline constexpr int kTriggerImageContinuation = 1;
inline constexpr int kTriggerImageTextItem = 3;
inline constexpr int kTriggerImageConditionLine = 6;
inline constexpr int kTriggerImageCondition = 9;
inline constexpr int kTriggerImageAction = 12;
inline constexpr int kTriggerImageTrigger = 15;
inline constexpr int kTriggerImageActionLine = 18;
inline constexpr int kTriggerImageDisabledTrigger = 21;
inline constexpr int kTriggerImageDisabledCondition = 24;
inline constexpr int kTriggerImageDisabledAction = 27;

class TriggerText {
 public:
  // The whole text, the last block (also the last edited line), the last
  // condition-free part and the last name.
  CXxxString text;
  CXxxString block;
  CXxxString part;
  CXxxString name;

  const char* GetText() const { return text.GetText(); }

  // Block n (from 0), kept in block; null when the text holds fewer than
  // n + 1 trigger ends.
  const char* GetTriggerBlock(int n);
  int CountTriggers();
  // The text between the first two double quotes of block n, kept in name;
  // null with fewer than two.
  const char* GetTriggerName(int n);
  // Block n in lower case without its conditions, kept in part.
  const char* GetTriggerConditionFreePart(int n);
  // The rest of the start line of the trigger holding the position (or
  // the first line containing the text); empty before any trigger.
  std::string GetTriggerNameAt(int position) const;
  std::string GetTriggerNameContaining(const char* needle) const;
  // The first word in single quotes, outside double-quoted text, that is
  // none of the names; empty when there is none.
  std::string FirstUnknownLocation(const std::vector<std::string>& locations) const;
  // The same with the names told apart by a test: the first word it does
  // not know.
  std::string FirstUnknownLocation(const std::function<bool(const std::string&)>& isKnown) const;
  void SetBlock(const char* newBlock) { block = newBlock; }

  // Renames; every comparison respects case.
  void RenameQuoted(const char* oldName, const char* newName);
  void RenameQuotedInBlock(const char* oldName, const char* newName);
  void ReplaceText(const char* oldText, const char* newText);
  void RenameCameraInText(const char* oldName, const char* newName);
  void RenameSoundInText(const char* oldName, const char* newName);
  void RenameEntityTypeInText(const char* oldName, const char* newName);
  void RenameAngleWordInBlock(const char* oldWord, const char* newWord);
};

// The reference texts the renames search for: the sound word as the line
// converter writes it ("Group\\Name", the group and its separator left out
// when the group is empty) and an entity type's name, blanks made
// underscores.
std::string TriggerSoundReference(const std::string& group, const std::string& name);
std::string TriggerUnderscored(std::string name);
