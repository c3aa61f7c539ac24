// What the map tools tell the trigger editor: a location or a camera that
// triggers name was renamed or deleted, or the location the trigger editor
// asked the user to pick. Location names stand in single quotes in the
// trigger texts, camera names in double quotes. While no trigger editor is
// installed nothing is told. The texts as a whole can be taken and put back,
// so that an undo gives back what a rename changed in them.
#pragma once

#include <string>
#include <vector>

inline constexpr char kUnknownLocationName[] = "UnknownLocation";
inline constexpr char kAnyWhereLocationName[] = "AnyWhere";
inline constexpr char kDeletedCameraName[] = " CameraList";
inline constexpr char kActiveItemMarker[] = "{ActiveItem}";

class ITriggerReferences {
 public:
  virtual ~ITriggerReferences() = default;
  // 'old' becomes 'new' in every trigger text.
  virtual void RenameQuotedLocation(const std::string& oldName, const std::string& newName) = 0;
  // The trigger editor's item tree shows the new name for the old one.
  virtual void RenameLocationInTree(const std::string& oldName, const std::string& newName) = 0;
  // "old" becomes "new" in every trigger text.
  virtual void RenameQuotedCamera(const std::string& oldName, const std::string& newName) = 0;
  // The answer to a pick request (the name followed by {ActiveItem}).
  virtual void DeliverPickResult(const std::string& answer) = 0;
  // All the trigger texts, and all of them put back.
  virtual std::string StoreTexts() const = 0;
  virtual void RestoreTexts(const std::string& texts) = 0;
};

// The trigger editor the tools tell (null: none; nothing is told).
void SetTriggerReferences(ITriggerReferences* references);
ITriggerReferences* TriggerReferences();

// A name typed into a location row: ' becomes ", ( becomes [, ) becomes ]
// and & a blank, so that the name cannot end a quoted reference.
std::string SanitizeTriggerName(const std::string& name);
// A camera name: as above, but both quote characters are left out, since a
// camera reference stands in double quotes.
std::string SanitizeCameraName(const std::string& name);
// Every occurrence of open + from + close in text replaced by open + to +
// close; the number of replacements.
int ReplaceQuoted(std::string* text, char quote, const std::string& from, const std::string& to);

// Trigger texts kept as one text: the references above rewrite it. The
// trigger editor keeps its script in one of these.
class CTriggerTextReferences : public ITriggerReferences {
 public:
  void RenameQuotedLocation(const std::string& oldName, const std::string& newName) override;
  void RenameLocationInTree(const std::string& oldName, const std::string& newName) override;
  void RenameQuotedCamera(const std::string& oldName, const std::string& newName) override;
  void DeliverPickResult(const std::string& answer) override { picks.push_back(answer); }
  std::string StoreTexts() const override { return text; }
  void RestoreTexts(const std::string& texts) override { text = texts; }

  std::string text;
  // The item tree's renames ("old -> new") and the pick answers, in order.
  std::vector<std::string> treeRenames;
  std::vector<std::string> picks;
};
