#include "editor/triggereditor/TriggerText.h"

#include <algorithm>
#include <cctype>

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string Str(const CXxxString& text) { return std::string(text.GetText(), static_cast<std::size_t>(text.GetLength())); }

// Takes the next line of a working copy: the text before the first
// newline, which goes with it. A rest without a newline gets one and gives
// an empty line first.
std::string TakeLine(std::string& copy) {
  const std::size_t end = copy.find('\n');
  if (end == std::string::npos) {
    copy.push_back('\n');
    return {};
  }
  std::string line = copy.substr(0, end);
  copy.erase(0, end + 1);
  return line;
}

// The rest of a trigger start line from the end of its keyword on; false
// when the line starts no trigger. The upper-case tests come last and win.
bool StartLineRest(const std::string& line, std::string& rest) {
  static const char* const kKeywords[] = {"disabledtrigger_start", "trigger_start", "DISABLEDTRIGGER_START",
                                          "TRIGGER_START"};
  bool found = false;
  for (const char* keyword : kKeywords) {
    const std::size_t at = line.find(keyword);
    if (at == std::string::npos) continue;
    rest = line.substr(at + std::char_traits<char>::length(keyword));
    found = true;
  }
  return found;
}

// Block n of text, or false: from the n-th trigger start (disabled ones
// count, their keywords hold the plain ones) to the next start behind the
// n-th end line, or to the end of the text.
bool FindBlock(const std::string& text, int n, std::string& out) {
  if (n < 0) return false;
  const std::string low = Lower(text);
  std::size_t from = 0;
  std::size_t start = 0;
  for (int i = 0; i <= n; ++i) {
    start = low.find("trigger_start", from);
    if (start == std::string::npos) return false;
    const std::size_t end = low.find("trigger_end", start);
    if (end == std::string::npos) return false;
    // The search goes on behind the end line: a fixed step past the end
    // keyword would jump over the next start behind a short caption.
    const std::size_t lineEnd = low.find('\n', end);
    from = lineEnd == std::string::npos ? low.size() : lineEnd + 1;
  }
  std::size_t next = low.find("trigger_start", from);
  if (next == std::string::npos) next = low.size();
  out = text.substr(start, next - start);
  return true;
}

// Line rename: every whole line (text behind the last newline is dropped)
// that holds one of the markers gets its first oldText replaced.
std::string RenameInLines(const std::string& text, const std::vector<const char*>& markers, const std::string& oldText,
                          const std::string& newText) {
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  for (;;) {
    const std::size_t end = text.find('\n', from);
    if (end == std::string::npos) break;
    std::string line = text.substr(from, end - from);
    from = end + 1;
    const bool marked =
        std::any_of(markers.begin(), markers.end(), [&](const char* m) { return line.find(m) != std::string::npos; });
    if (marked && !oldText.empty()) {
      // A word at the end of the line is followed by a blank as one
      // inside it is (the sound of "PlaySound <sound>" comes last).
      std::string padded = line + " ";
      const std::size_t at = padded.find(oldText);
      if (at != std::string::npos) {
        padded.replace(at, oldText.size(), newText);
        line = padded.substr(0, padded.size() - 1);
      }
    }
    out += line;
    out.push_back('\n');
  }
  return out;
}

std::string ReplaceAllOf(std::string text, const std::string& oldText, const std::string& newText) {
  if (oldText.empty()) return text;
  std::size_t at = 0;
  while ((at = text.find(oldText, at)) != std::string::npos) {
    text.replace(at, oldText.size(), newText);
    at += newText.size();
  }
  return text;
}

}  // namespace

const char* TriggerText::GetTriggerBlock(int n) {
  std::string found;
  if (!FindBlock(Str(text), n, found)) return nullptr;
  block = found.c_str();
  return block.GetText();
}

int TriggerText::CountTriggers() {
  std::string found;
  const std::string whole = Str(text);
  int n = 0;
  while (FindBlock(whole, n, found)) ++n;
  return n;
}

const char* TriggerText::GetTriggerName(int n) {
  std::string found;
  if (!FindBlock(Str(text), n, found)) return nullptr;
  const std::size_t open = found.find('"');
  if (open == std::string::npos) return nullptr;
  const std::size_t close = found.find('"', open + 1);
  if (close == std::string::npos) return nullptr;
  name = found.substr(open + 1, close - open - 1).c_str();
  return name.GetText();
}

const char* TriggerText::GetTriggerConditionFreePart(int n) {
  std::string found;
  if (!FindBlock(Str(text), n, found)) {
    part = "";
    return part.GetText();
  }
  found = Lower(found);
  const std::size_t from = found.find("condition_start");
  if (from != std::string::npos) {
    const std::size_t to = found.find("action_start", from);
    found.erase(from, to == std::string::npos ? std::string::npos : to - from);
  }
  part = found.c_str();
  return part.GetText();
}

std::string TriggerText::GetTriggerNameAt(int position) const {
  std::string copy = Str(text);
  std::string remembered;
  long count = 0;
  while (!copy.empty()) {
    const std::string line = TakeLine(copy);
    std::string rest;
    if (!line.empty() && StartLineRest(line, rest)) remembered = rest;
    count += static_cast<long>(line.size()) + 1;
    if (position < count) break;
  }
  return remembered;
}

std::string TriggerText::GetTriggerNameContaining(const char* needle) const {
  const std::string wanted(needle != nullptr ? needle : "");
  std::string copy = Str(text);
  std::string remembered;
  while (!copy.empty()) {
    const std::string line = TakeLine(copy);
    std::string rest;
    if (!line.empty() && StartLineRest(line, rest)) remembered = rest;
    if (line.find(wanted) != std::string::npos) break;
  }
  return remembered;
}

std::string TriggerText::FirstUnknownLocation(const std::vector<std::string>& locations) const {
  return FirstUnknownLocation([&locations](const std::string& word) {
    return std::find(locations.begin(), locations.end(), word) != locations.end();
  });
}

std::string TriggerText::FirstUnknownLocation(const std::function<bool(const std::string&)>& isKnown) const {
  const std::string whole = Str(text);
  std::size_t at = 0;
  bool inDouble = false;
  while (at < whole.size()) {
    const char c = whole[at];
    if (c == '"') {
      inDouble = !inDouble;
      ++at;
      continue;
    }
    if (c != '\'' || inDouble) {
      ++at;
      continue;
    }
    const std::size_t close = whole.find('\'', at + 1);
    if (close == std::string::npos) return {};
    const std::string word = whole.substr(at + 1, close - at - 1);
    if (!isKnown(word)) return word;
    at = close + 1;
  }
  return {};
}

void TriggerText::RenameQuoted(const char* oldName, const char* newName) {
  text = ReplaceAllOf(Str(text), "'" + std::string(oldName) + "'", "'" + std::string(newName) + "'").c_str();
}

void TriggerText::RenameQuotedInBlock(const char* oldName, const char* newName) {
  block = ReplaceAllOf(Str(block), "'" + std::string(oldName) + "'", "'" + std::string(newName) + "'").c_str();
}

void TriggerText::ReplaceText(const char* oldText, const char* newText) {
  text = ReplaceAllOf(Str(text), oldText, newText).c_str();
}

void TriggerText::RenameCameraInText(const char* oldName, const char* newName) {
  text = RenameInLines(Str(text), {"SetCamera"}, "\"" + std::string(oldName) + "\"", "\"" + std::string(newName) + "\"")
             .c_str();
}

void TriggerText::RenameSoundInText(const char* oldName, const char* newName) {
  // PlaySound holds the three PlaySound forms that follow it.
  static const std::vector<const char*> kMarkers = {
      "PlaySound", "PlaySound3D", "PlaySoundFromLocation", "PlaySoundFromUnit", "PlaySoundFromOffset", "StopSound",
      "SetSoundVolume", "AttachSound", "MoveSound", "ResumeSound", "ResetSound"};
  text = RenameInLines(Str(text), kMarkers, " " + std::string(oldName) + " ", " " + std::string(newName) + " ").c_str();
}

void TriggerText::RenameEntityTypeInText(const char* oldName, const char* newName) {
  static const std::vector<const char*> kMarkers = {" Type: ", " Face: ", " Item: ",     " in: ",
                                                    " Builder: ", " Building: ", " to: ", " Type "};
  text = RenameInLines(Str(text), kMarkers, " " + std::string(oldName) + " ", " " + std::string(newName) + " ").c_str();
}

void TriggerText::RenameAngleWordInBlock(const char* oldWord, const char* newWord) {
  const std::string before = Str(block);
  std::string changed = before;
  const std::string search = "<" + std::string(oldWord) + ">";
  const std::size_t at = changed.find(search);
  if (at == std::string::npos) return;
  changed.replace(at, search.size(), "<" + std::string(newWord) + ">");
  block = changed.c_str();
  std::string whole = Str(text);
  const std::size_t in = before.empty() ? std::string::npos : whole.find(before);
  if (in != std::string::npos) {
    whole.replace(in, before.size(), changed);
    text = whole.c_str();
  }
}

std::string TriggerSoundReference(const std::string& group, const std::string& name) {
  std::string reference = TriggerUnderscored(group);
  if (!reference.empty()) reference += "\\";
  reference += TriggerUnderscored(name);
  return reference;
}

std::string TriggerUnderscored(std::string name) {
  std::replace(name.begin(), name.end(), ' ', '_');
  return name;
}
