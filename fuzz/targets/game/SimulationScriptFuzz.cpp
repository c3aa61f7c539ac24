// The order script of a headless run, read as the runner reads it before a
// game starts: every line either an order (its units, target, numbers,
// type, resources and chat text within their limits) or an error with its
// line number.
#include <string>

#include "fuzz/FuzzSupport.h"
#include "game/SimulationOrders.h"
#include "game/SimulationScript.h"

VORNA_FUZZ_TARGET(simulation_script) {
  FuzzRunReader([&] {
    const SSimScript script = ParseSimulationScript(std::string(reinterpret_cast<const char*>(data), size));
    for (const SSimOrder& order : script.orders) {
      if (order.iFrame < 3 || order.iFrame > kSimMaxFrame || order.slots.size() > kSimMaxUnits) __builtin_trap();
      if (!order.bSave && !order.bResources && !order.bAnswer && !order.bChat && !order.bReport &&
          GetSimOrderKind(order.iOrder) == nullptr)
        __builtin_trap();
      // A report names one slot or more, none of them 0.
      if (order.bReport && (order.slots.empty() || order.dwTypeId != 0)) __builtin_trap();
      for (WORD slot : order.slots)
        if (slot == 0) __builtin_trap();
      // A chat text is one line's rest: 1 to 255 bytes, no line break, no
      // comment.
      if (order.bChat && (order.strChatText.empty() || order.strChatText.size() > kSimMaxChatText ||
                          order.strChatText.find_first_of("\n#") != std::string::npos))
        __builtin_trap();
      if (order.bAnswer && (order.iAnswer < 1 || order.iAnswer > 3)) __builtin_trap();
      if (order.ucPlayer > 14 || order.strOrderType.size() > kSimMaxTypeName) __builtin_trap();
      for (DWORD amount : order.adwResources)
        if (amount > kSimMaxResource) __builtin_trap();
    }
    // A line that cannot be read is reported, not refused: every script
    // is read whole.
    for (const SSimScriptError& error : script.errors)
      if (error.iLine < 1 || error.strText.empty()) __builtin_trap();
    return true;
  });
  return 0;
}

VORNA_FUZZ_SEEDS(simulation_script) {
  FuzzSeeds seeds;
  // Every order of the table once, with its arguments.
  std::string all = "# every order\n";
  int count = 0;
  const SSimOrderKind* kinds = GetSimOrderKinds(&count);
  for (int i = 0; i < count; ++i) {
    all += std::to_string(30 + i) + " 1 12,13 " + kinds[i].pszName;
    for (const char* a = kinds[i].pszArguments; *a != '\0'; ++a)
      all += *a == 'E' ? " @7" : *a == 'C' || *a == 'T' ? " 4,-5" : *a == 'Y' ? " Town_Hall" : " 3";
    all += "\n";
  }
  seeds.push_back(FuzzBytesOf(all));
  seeds.push_back(FuzzBytesOf("40 0 1001*all move @17 5\r\n40 save run.sav\n\n# end\n"));
  seeds.push_back(FuzzBytesOf("2 0 5 stop\n30 15 0*2 fly\n30 0 5 move 3\n30 save ../x\n"));
  // Types by unique id and by name, resources lines good and bad.
  seeds.push_back(FuzzBytesOf("3 resources 0 250 250 0 0\n40 0 8 build 40,16 40\n41 1 17 produce Peasant\n"
                              "42 0 5 produce 0\n43 resources 15 1 2 3\n44 resources 0 1000001 0 0 0\n"));
  // Answers to the trigger message box, good and bad.
  seeds.push_back(FuzzBytesOf("120 answer 2\n121 answer 0\n122 answer 4\n123 answer\n124 answer 1 2\n"));
  // Chat lines: blanks kept inside, a comment after, a bad player, none.
  seeds.push_back(FuzzBytesOf("800 chat 0 terms 12  4.5 6 # n\r\n801 chat 15 x\n802 chat 1\n803 chat 14 \t\x01\xff\n"));
  // Report lines: slots at the limits, a list, none, a type count, a 0.
  seeds.push_back(FuzzBytesOf("45 report 5,6,65535\n46 report 1\n47 report\n48 report 1002*2\n49 report 0,5\n"));
  return seeds;
}
