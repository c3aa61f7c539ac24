// Whatever KeyToName writes, ParseKeyName reads back; and every binding a
// bind line can make survives SaveConfig, "unbindall" and Exec exactly.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "files/KeyBinding.h"
#include "files/tests/ConsoleTestSupport.h"

namespace {

// Every subset of the three modifiers, the empty one included: 2 x 2 x 2 = 8 sets.
constexpr DWORD kModifierSets[] = {0,
                                   BIND_SHIFT,
                                   BIND_CTRL,
                                   BIND_ALT,
                                   BIND_SHIFT | BIND_CTRL,
                                   BIND_SHIFT | BIND_ALT,
                                   BIND_CTRL | BIND_ALT,
                                   BIND_SHIFT | BIND_CTRL | BIND_ALT};

// The modifier that a modifier key carries by being held itself: never
// part of its bindings (key events on it do not carry it either).
DWORD OwnModifier(DWORD key) {
  // Each pair is the left and the right key of one modifier.
  switch (key) {
    case 42:
    case 54: return BIND_SHIFT;
    case 29:
    case 285: return BIND_CTRL;
    case 56:
    case 312: return BIND_ALT;
    default: return 0;
  }
}

// "*" is refused for the last mouse key and the wheel steps.
bool Repeats(DWORD key) { return key < 519; }

using Binding = std::tuple<DWORD, DWORD, std::string>;  // key, flags, text

}  // namespace

class KeyBindingRoundTrip : public ConsoleTest {
 protected:
  std::vector<DWORD> NamedKeys() {
    std::vector<DWORD> keys;
    for (DWORD key = 1; key < KEY_CODE_COUNT; ++key) {
      char name[256];
      console->KeyToName(key, BIND_KEYCODE | BIND_PRESS, name);
      if (std::string(name) != "+???") keys.push_back(key);
    }
    return keys;
  }
  // Takes a snapshot of a group as a sorted set, so two snapshots compare equal whatever order the
  // bindings of a key are linked in. A group that does not exist gives an empty set.
  std::set<Binding> Bindings(const char* group) {
    std::set<Binding> all;
    CBindGroup* g = console->FindBindGroup(group);
    if (g == nullptr) return all;
    for (DWORD key = 0; key < KEY_CODE_COUNT; ++key) {
      for (SKeyBinding* b = g->GetFirstBinding(key); b != nullptr; b = b->pNext)
        all.insert({key, b->dwFlags, b->strText.GetText()});
    }
    return all;
  }
};

TEST_F(KeyBindingRoundTrip, EveryNameKeyToNameWritesParsesBack) {
  const std::vector<DWORD> keys = NamedKeys();
  ASSERT_GT(keys.size(), 100u);
  int checked = 0;
  for (DWORD key : keys) {
    for (DWORD modifiers : kModifierSets) {
      if ((modifiers & OwnModifier(key)) != 0) continue;
      // Adding the lowest mode bit counts through every non-empty mix of the three: 0x10 press,
      // 0x20 release, 0x30 both, 0x40 repeat, and on up to all of them.
      for (DWORD modes = BIND_PRESS; modes <= BIND_MODES; modes += BIND_PRESS) {
        if ((modes & BIND_REPEAT) != 0 && !Repeats(key)) continue;
        const DWORD flags = BIND_KEYCODE | modifiers | modes;
        char name[256];
        console->KeyToName(key, flags, name);
        DWORD parsedFlags = 0;
        DWORD parsedKeys[2] = {0, 0};
        ASSERT_TRUE(console->ParseKeyName(name, &parsedFlags, parsedKeys)) << name;
        EXPECT_EQ(parsedKeys[0], key) << name;
        EXPECT_EQ(parsedKeys[1], 0u) << name;
        EXPECT_EQ(parsedFlags, flags) << name;
        ++checked;
      }
    }
  }
  // Guards against the loops passing because the filters skipped nearly everything.
  EXPECT_GT(checked, 3000);
}

// The characters +, - and * are mode signs and also parts of key names, so the parser has to tell
// them apart. "shift+-" is shift with the minus key: 0x100 shift + 0x10 press + 0x01 key code =
// 0x111. In "shift+-Q" the same two signs are modes, press and release, which gives 0x131.
TEST_F(KeyBindingRoundTrip, NamesWithPressModeCharactersAndModeRuns) {
  struct Case {
    const char* text;
    DWORD key;
    DWORD flags;  // 0: refused
  } cases[] = {
      {"-", 12, 0x11},           {"+-", 12, 0x11},         {"--", 12, 0x21},         {"*-", 12, 0x41},
      {"shift+-", 12, 0x111},    {"shift--", 12, 0x121},   {"Num+", 78, 0x11},       {"-Num+", 78, 0x21},
      {"ctrl*Num-", 74, 0x241},  {"*Num*", 55, 0x41},      {"Num *", 55, 0x11},      {"+-Q", 16, 0x31},
      {"+-*Q", 16, 0x71},        {"shift+-Q", 16, 0x131},  {"shift-Q", 16, 0x121},   {"shift+LShift", 42, 0x11},
      {"alt*RAlt", 312, 0x41},   {"ctrl-LCtrl", 29, 0x21}, {"+-*MWheel0", 0, 0},     {"shift+", 0, 0},
      {"Num", 0, 0},             {"shift shift+Q", 0, 0},
  };
  for (const Case& c : cases) {
    DWORD flags = 0;
    DWORD keys[2] = {0, 0};
    const bool ok = console->ParseKeyName(c.text, &flags, keys);
    // An accepted name carries at least the key code bit, so 0 is free to mean refusal.
    EXPECT_EQ(ok, c.flags != 0) << c.text;
    if (!ok || c.flags == 0) continue;
    EXPECT_EQ(keys[0], c.key) << c.text;
    EXPECT_EQ(flags, c.flags) << c.text;
  }
}

// For each press form: every named key, alone and with each set of
// modifiers, bound by a bind line, saved, unbound and read back.
TEST_F(KeyBindingRoundTrip, BindingsSurviveSaveConfigUnbindAllAndExec) {
  const std::vector<DWORD> keys = NamedKeys();
  int bound = 0;
  for (DWORD mode : {BIND_PRESS, BIND_RELEASE, BIND_REPEAT, BIND_PRESS | BIND_RELEASE}) {
    SCOPED_TRACE(mode);
    std::set<Binding> expected;
    for (DWORD key : keys) {
      if ((mode & BIND_REPEAT) != 0 && !Repeats(key)) continue;
      for (DWORD modifiers : kModifierSets) {
        if ((modifiers & OwnModifier(key)) != 0) continue;
        const DWORD flags = BIND_KEYCODE | modifiers | mode;
        char name[256];
        console->KeyToName(key, flags, name);
        // The text names its key and modifiers, so a binding restored to the wrong place shows:
        // key 16 with shift gives "k16m256".
        const std::string text = "k" + std::to_string(key) + "m" + std::to_string(modifiers);
        // The name is quoted because it can contain a space, as "Page Up" does.
        const std::string line = "bind \"" + std::string(name) + "\" common \"" + text + "\"";
        Type(line.c_str());
        EXPECT_EQ(lastResult, 0x00048000u) << line;
        expected.insert({key, flags, text});
        ++bound;
      }
    }
    ASSERT_EQ(Bindings("common"), expected);
    ASSERT_EQ(console->SaveConfig("RoundTrip", false), 0u);
    Type("unbindall");
    // Without this check Exec could seem to work on bindings that had never been removed.
    ASSERT_TRUE(Bindings("common").empty());
    Type("exec RoundTrip");
    EXPECT_EQ(lastResult, 0x00048000u);
    EXPECT_EQ(Bindings("common"), expected);
    // The next mode starts with an empty expected set, so nothing of this round may remain.
    Type("unbindall");
  }
  EXPECT_GT(bound, 2000);
}
