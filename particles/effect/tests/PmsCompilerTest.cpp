// The effect script compiler: outcomes of whole scripts (values, errors and
// their exact texts), the reading quirks the language keeps, the limits of
// a statement and the guards against trees that never end or grow too
// large.
#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <string>
#include <vector>

#include "engine/device/W3LineStrip.h"
#include "particles/effect/EffectFileWriter.h"
#include "particles/effect/ParticleEffect.h"
#include "particles/effect/PmsCompiler.h"
#include "particles/effect/PmsNode.h"
#include "particles/layers/ParticleLayer.h"

namespace {

// An effect loaded from a file holding the script and the curves.
std::unique_ptr<CParticleEffect> CompiledScript(const std::string& script, const CCurveList* curves = nullptr) {
  // Load also compiles the script, so on return the global g_PmsCompiler holds the error text of
  // this script until the next compile. Callers read that text before they compile anything else.
  auto effect = std::make_unique<CParticleEffect>();
  CCurveList none;
  const std::vector<BYTE> file = WriteEffectFile(script, curves != nullptr ? *curves : none);
  EXPECT_EQ(effect->Load(file.data(), static_cast<UINT>(file.size()), "test.efx"), 0u);
  return effect;
}

// The node belongs to the effect, so it may be used only while the effect lives; tests therefore
// keep the effect in a variable. A name not in the table gives null.
CPmsNode* TableNode(CParticleEffect& effect, const char* name) {
  const int index = effect.GetNodes().Find(name);
  return index >= 0 ? effect.GetNodes().GetAt(index) : nullptr;
}

float TableValue(CParticleEffect& effect, const char* name) {
  CPmsNode* node = TableNode(effect, name);
  EXPECT_NE(node, nullptr) << name;
  // The odd fallback lets a missing name fail the caller's comparison too, without going through a
  // null pointer.
  return node != nullptr ? node->Evaluate(0.0f, 0) : -12345.0f;
}

int OperatorCodeOf(const CPmsNode* node) {
  // The kind is checked before the cast, which is valid for operator nodes alone. Null and other
  // kinds give -1.
  return node != nullptr && node->GetKind() == PMS_NODE_OPERATOR
             ? static_cast<const CPmsOperatorNode*>(node)->GetOperator().iCode
             : -1;
}

struct SOutcome {
  const char* script;
  const char* error;  // "" when the script compiles
  const char* name;   // checked when it compiles
  float value;
};

TEST(PmsCompiler, OutcomesOfScripts) {
  const SOutcome cases[] = {
      {"x = 1 - 2 - 3;", "", "x", 2.0f},
      {"x = 2 * 3 - 4 - 1;", "", "x", 3.0f},
      {"x = 8 / 4 / 2;", "", "x", 4.0f},
      {"x = 5 / 0;", "", "x", 0.0f},
      {"x = -1;", "PMS: (ERROR) Syntax error in line 1", nullptr, 0.0f},
      {"Foo.Bar = 1;", "PMS: (ERROR) Foo.Bar : invalid variable name in line 1", nullptr, 0.0f},
      {"y = z;", "PMS: (ERROR) z : undeclared identifier in line 1", nullptr, 0.0f},
      {"x = foo(1);", "PMS: (ERROR) foo : undeclared function in line 1", nullptr, 0.0f},
      {"L = DirParticle(dmMul);", "PMS: (ERROR) dmMul : undeclared Blend type in line 1", nullptr, 0.0f},
      {"L = DirParticle(1);", "PMS: (ERROR) Syntax error in line 1", nullptr, 0.0f},
      {"L = DirParticle(dmAdd) + 1;", "PMS: (ERROR) Syntax error in line 1", nullptr, 0.0f},
      {"x = (1 + 2;", "PMS: (ERROR) Missing close bracket in line 1", nullptr, 0.0f},
      {"x = 1 + 2);", "", "x", 3.0f},
      {"a = 1;\r\nb = 2;\r\nc = d;", "PMS: (ERROR) d : undeclared identifier in line 3", nullptr, 0.0f},
      {"a = 1; b = 2 c = 3;", "PMS: (ERROR) c : undeclared identifier in line 2", nullptr, 0.0f},
      {"x = 1 +;", "PMS: (ERROR) Syntax error in line 1", nullptr, 0.0f},
      {"x = 3; x = 4;", "", "x", 4.0f},
      {"1 = 2;", "PMS: (ERROR) Syntax error in line 1", nullptr, 0.0f},
      {"x + 1;", "PMS: (ERROR) Syntax error in line 1", nullptr, 0.0f},
      {"x = \"abc;", "PMS: (ERROR) Syntax error in line 1", nullptr, 0.0f},
      {"x = 1; x = x + 1;", "PMS: (ERROR) x : recursive definition", nullptr, 0.0f},
      {"x = x;", "PMS: (ERROR) x : recursive definition", nullptr, 0.0f},
      {"pi = pi * 2;", "PMS: (ERROR) pi : recursive definition", nullptr, 0.0f},
      // Quirks kept on purpose.
      {"a = 4; b = 3; x = min(a+1,b);", "", "x", 4.0f},
      {"a = 4; b = 3; x = min((a+1),b);", "", "x", 3.0f},
      {"x = max(2,3);", "", "x", 3.0f},
      {"x = max(2 3);", "PMS: (ERROR) Syntax error in line 1", nullptr, 0.0f},
      {"x = .5;", "", "x", 5.0f},
      {"x = 1.5.3;", "", "x", 1.5f},
      {"x =\t1;", "PMS: (ERROR) Syntax error in line 1", nullptr, 0.0f},
      {"a b = 7;", "", "ab", 7.0f},
      {"x = sqrt(0-4) + abs(0-2) + square(3.2);", "", "x", 3.0f},
      {"x = 1; /* x = 2; */ y = 2; // x = 3;\r\nz = 1;", "", "x", 1.0f},
      {"Tint = PColorR*2;", "", "Tint", 2.0f},
      {"PColorR = 0.5;", "", "PColorR", 0.5f},
  };
  for (const SOutcome& c : cases) {
    SCOPED_TRACE(c.script);
    auto effect = CompiledScript(c.script);
    // Checked for every row, so a script that should compile must also leave the text empty and
    // not keep the message of the row before.
    EXPECT_STREQ(g_PmsCompiler.GetErrorText(), c.error);
    if (c.name != nullptr) {
      EXPECT_EQ(TableValue(*effect, c.name), c.value);
    }
  }
}

TEST(PmsCompiler, ConstantsFoldAndAssignmentsBecomeAliases) {
  auto effect = CompiledScript("x = 5 / 0; Tint = PColorR*2; L = DirParticle(dmBlend); L.ScaleX = 2*rnd;");
  ASSERT_STREQ(g_PmsCompiler.GetErrorText(), "");
  // Both operands are constants, so the table holds the finished value 0 and no division is left
  // for run time.
  EXPECT_EQ(TableNode(*effect, "x")->GetKind(), PMS_NODE_CONSTANT);
  EXPECT_EQ(TableNode(*effect, "Tint")->GetKind(), PMS_NODE_CONSTANT);
  // The product node itself carries the parameter's name.
  CPmsNode* scale = TableNode(*effect, "L.ScaleX");
  ASSERT_NE(scale, nullptr);
  EXPECT_EQ(OperatorCodeOf(scale), PMS_OP_MULTIPLY);
  // The operand is the table's own "rnd" node, not a copy. Nodes can thus be shared by several
  // expressions, and none of them may free or change its operand alone.
  EXPECT_EQ(scale->GetChild(1), TableNode(*effect, "rnd"));
  const CParticleLayer* layer = effect->GetLayer(0);
  EXPECT_EQ(layer->GetParameter(layer->FindParam("ScaleX")).GetNode(), scale);
}

TEST(PmsCompiler, ColourNamesStayFollowedAndLastStatementWithoutEndIsLost) {
  auto effect = CompiledScript("Tint = PColorR; y = 2");
  ASSERT_STREQ(g_PmsCompiler.GetErrorText(), "");
  CPmsNode* tint = TableNode(*effect, "Tint");
  // A bare colour name keeps the assignment node, whose second child points at the colour's node,
  // so a later change of that colour is seen. In "PColorR*2" above, the value is folded in and the
  // link is gone.
  ASSERT_EQ(OperatorCodeOf(tint), PMS_OP_ASSIGN);
  EXPECT_EQ(tint->GetChild(1), TableNode(*effect, "PColorR"));
  // y was declared when read, but its statement never ended.
  CPmsNode* y = TableNode(*effect, "y");
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(OperatorCodeOf(y), PMS_OP_ASSIGN);
  EXPECT_EQ(y->GetChild(1), nullptr);
}

TEST(PmsCompiler, NumbersReadTheSameInAnyLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the string that the returned pointer
  // refers to.
  const std::string saved = previous != nullptr ? previous : "C";
  bool switched = false;
  // These locales write a comma as the decimal sign. The first one installed is enough, as a
  // reader that follows the locale would stop at the point and give 1 and 2.
  for (const char* name : {"de_DE.UTF-8", "de_DE", "fr_FR.UTF-8", "ru_RU.UTF-8"}) {
    if (std::setlocale(LC_NUMERIC, name) != nullptr) {
      switched = true;
      break;
    }
  }
  auto effect = CompiledScript("x = 1.5.3; y = 2.25;");
  // The locale belongs to the whole process, so it is put back before the checks and before other
  // tests run.
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(TableValue(*effect, "x"), 1.5f);
  EXPECT_EQ(TableValue(*effect, "y"), 2.25f);
  if (!switched) GTEST_LOG_(INFO) << "no other locale is installed; read in the C locale only";
}

TEST(PmsCompiler, LayerStatementsMakeNamedLayersWithTheirBlendModes) {
  auto effect = CompiledScript("L = DirParticle(dmAdd); M = Explosion(dmSubRev);");
  ASSERT_STREQ(g_PmsCompiler.GetErrorText(), "");
  ASSERT_EQ(effect->GetLayerCount(), 2);
  EXPECT_EQ(effect->GetLayer(0)->GetName(), "L");
  // The blend names map to numbers: dmAdd is 1 and dmSubRev is 3. The last test of this group
  // shows dmSub as 2.
  EXPECT_EQ(effect->GetLayer(0)->GetBlendMode(), 1u);
  EXPECT_EQ(effect->GetLayer(0)->GetParamCount(), 62);
  // Parameters are named after their layer, so a script reaches this one as "L.Length". The fixed
  // index also pins the order of the parameters.
  EXPECT_EQ(effect->GetLayer(0)->GetParameter(10).GetName(), "L.Length");
  EXPECT_EQ(effect->GetLayer(1)->GetName(), "M");
  EXPECT_EQ(effect->GetLayer(1)->GetBlendMode(), 3u);
  EXPECT_EQ(effect->GetLayer(1)->GetParamCount(), 64);
  // The layer's name stays in the table as an empty assignment.
  EXPECT_EQ(OperatorCodeOf(TableNode(*effect, "L")), PMS_OP_ASSIGN);
}

TEST(PmsCompiler, FailedCompileLeavesNoLayersAndTheLoadStands) {
  auto effect = CompiledScript("L = DirParticle(dmAdd);\r\nx = y;");
  EXPECT_STREQ(g_PmsCompiler.GetErrorText(), "PMS: (ERROR) y : undeclared identifier in line 2");
  // The first statement was good and had asked for a layer, but an error anywhere discards the
  // layers of the whole script.
  EXPECT_EQ(effect->GetLayerCount(), 0);
  EXPECT_STREQ(effect->GetScript(), "L = DirParticle(dmAdd);\r\nx = y;");
}

TEST(PmsCompiler, EffectLengthAppliesToTheLayerStatementsAfterIt) {
  // Kinds without a "Length" parameter keep it; the sprite kinds' own
  // "Length" replaces it when the parameters are bound.
  auto effect = CompiledScript(
      "A = TrackedThunderLayer(dmBlend); EffectLengthInMS = 300; B = TrackedThunderLayer(dmAdd); C = "
      "Explosion(dmAdd);");
  ASSERT_EQ(effect->GetLayerCount(), 3);
  // This layer's statement comes before the new length, so it keeps the 1000 that applied until
  // then.
  EXPECT_EQ(effect->GetLayer(0)->GetLayerLength(), 1000);
  EXPECT_EQ(effect->GetLayer(1)->GetLayerLength(), 300);
  EXPECT_EQ(effect->GetLayer(2)->GetLayerLength(), 1000);
}

TEST(PmsCompiler, CompilingTwiceEqualsCompilingOnce) {
  CCurveList curves;
  auto curve = std::make_unique<CCurve>();
  curve->SetName("SizeCurve");
  curve->SetPoints({{0.0f, 1.0f}, {1.0f, 3.0f}});
  curves.Add(std::move(curve));
  auto effect = CompiledScript("L = DirParticle(dmAdd); L.ScaleX = SizeCurve * 2; UseTrack = 1;", &curves);
  auto names = [&] {
    std::vector<std::string> all;
    // Copies the names as strings, so the first list stays valid while the second compile rebuilds
    // the table.
    for (int i = 0; i < effect->GetNodes().GetCount(); ++i) all.push_back(effect->GetNodes().GetAt(i)->GetName());
    return all;
  };
  const std::vector<std::string> first = names();
  // The curve is marked as used because the script names it in an expression.
  EXPECT_TRUE(effect->GetCurves().GetAt(0)->IsUsed());
  // The second compile starts with the table, layers and settings of the first still in the
  // effect. It has to clear them, or names would appear twice and there would be two layers.
  ASSERT_TRUE(g_PmsCompiler.Compile(effect.get()));
  EXPECT_EQ(names(), first);
  EXPECT_EQ(effect->GetLayerCount(), 1);
  EXPECT_TRUE(effect->GetUseTrack());
  // The curve runs from 1 to 3, so it gives 2 at 0.5, and the script doubles that to 4.
  EXPECT_EQ(effect->GetLayer(0)->GetParam(effect->GetLayer(0)->FindParam("ScaleX"), 0.5f, 0), 4.0f);
}

TEST(PmsCompiler, NothingToCompileAnswersFalseWithoutAMessage) {
  EXPECT_FALSE(g_PmsCompiler.Compile(nullptr));
  // A new effect that was never loaded has no script, so false here means that nothing was done,
  // not that a script was bad.
  CParticleEffect empty;
  EXPECT_FALSE(g_PmsCompiler.Compile(&empty));
}

TEST(PmsCompiler, EffectSettingsComeFromTheScript) {
  struct SCase {
    const char* script;
    const char* dummy;
    bool useTrack;
    DWORD length;
    bool drawAfter;
    bool wind;
  };
  // The first row gives the defaults. In the second, any value but zero switches a setting on, and
  // 1500.9 is cut to 1500, not rounded. A DummyName that is a number or an expression is no text,
  // so the name stays empty without an error.
  const SCase cases[] = {
      {"x = 1;", "", false, 2000, true, false},
      {"DummyName = \"Hand Left\"; UseTrack = 2; GlobalLengthInMS = 1500.9; DrawAfterObject = 0; UseWindParam = 1;",
       "Hand Left", true, 1500, false, true},
      {"DummyName = 5;", "", false, 2000, true, false},
      {"DummyName = rnd * 2;", "", false, 2000, true, false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.script);
    // The layer comes after the settings, which lets the last check see that the wind setting
    // reached it.
    auto effect = CompiledScript(std::string(c.script) + " L = Explosion(dmBlend);");
    ASSERT_STREQ(g_PmsCompiler.GetErrorText(), "");
    EXPECT_EQ(effect->GetCompiledDummyName(), c.dummy);
    EXPECT_EQ(effect->GetUseTrack(), c.useTrack);
    EXPECT_EQ(effect->GetClockLength(), c.length);
    EXPECT_EQ(effect->GetDrawAfterObject(), c.drawAfter);
    EXPECT_EQ(effect->GetUseWind(), c.wind);
    EXPECT_EQ(effect->GetLayer(0)->GetUseWind(), c.wind);
  }
}

// 'x = 1*1+1*1+...': every term queues three entries, every "+" one,
// x and "=" one each, and no more than three operators wait at a time.
std::string QueuedEntries(int products, bool withCall) {
  std::string script = "x = ";
  for (int i = 0; i < products; ++i) script += (i > 0 ? "+" : "") + std::string("1*1");
  if (withCall) script += "+abs(1)";
  return script + ";";
}

// 'x = ((...(1)...));': the brackets wait on top of "=".
std::string PendingOperators(int brackets) {
  // One operator for each bracket plus the "=" below them: 99 brackets make 100 waiting at once.
  return "x = " + std::string(static_cast<std::size_t>(brackets), '(') + "1" +
         std::string(static_cast<std::size_t>(brackets), ')') + ";";
}

TEST(PmsCompiler, StatementLimitsAtTheLimitAndOnePast) {
  struct SCase {
    std::string script;
    const char* error;
  };
  const SCase cases[] = {
      {QueuedEntries(49, true), ""},  // 200 entries
      {QueuedEntries(50, false), "PMS: (ERROR) Syntax error in line 1"},  // 201
      {PendingOperators(99), ""},                                          // 100 operators
      {PendingOperators(100), "PMS: (ERROR) Syntax error in line 1"},      // 101
      {"x = \"\";", ""},
      {"x = \"a;b\"; y = \"", "PMS: (ERROR) Syntax error in line 2"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.script.substr(0, 40));
    auto effect = CompiledScript(c.script);
    EXPECT_STREQ(g_PmsCompiler.GetErrorText(), c.error);
  }
  auto effect = CompiledScript(QueuedEntries(49, true));
  // 49 products of 1 plus abs(1): the longest statement allowed is also computed in full.
  EXPECT_EQ(TableValue(*effect, "x"), 50.0f);
}

// a0 = rnd and a(k) = a(k-1) + a(k-1): one evaluation of a(k) visits
// 2^(k+1) - 1 nodes, each node held once.
std::string Doubling(int levels, const char* assigned) {
  // The layer comes first, because the expression is tied to its ScaleX at the end; a tree that no
  // parameter uses is not measured.
  std::string script = "L = DirParticle(dmBlend); a0 = rnd;";
  for (int k = 1; k <= levels; ++k) {
    script += " a" + std::to_string(k) + " = a" + std::to_string(k - 1) + " + a" + std::to_string(k - 1) + ";";
  }
  return script + " L.ScaleX = " + assigned + ";";
}

TEST(PmsCompiler, TreesTooLargeToEvaluateFailAtTheLimitAndOnePast) {
  struct SCase {
    std::string script;
    const char* error;
  };
  // a15 has 2^16 - 1 = 65,535 visits, so one abs reaches 65,536, the largest size allowed, and a
  // second abs goes past it. a40 would need over two million million visits, so its size cannot be
  // found by simply walking every path.
  const SCase cases[] = {
      {Doubling(15, "abs(a15)"), ""},  // 65,536 nodes
      {Doubling(15, "abs(abs(a15))"), "PMS: (ERROR) L.ScaleX : expression too complex"},
      {Doubling(40, "a40"), "PMS: (ERROR) L.ScaleX : expression too complex"},
      // Names nothing evaluates may be as large as they like.
      {Doubling(40, "a0"), ""},
      {"EffectLengthInMS = 1; EffectLengthInMS = EffectLengthInMS + 1; L = Explosion(dmAdd);",
       "PMS: (ERROR) EffectLengthInMS : recursive definition"},
  };
  for (const SCase& c : cases) {
    // Shows the end of the script, where the rows differ. Each script must be at least 30
    // characters long, or substr would throw.
    SCOPED_TRACE(c.script.substr(c.script.size() - 30));
    auto effect = CompiledScript(c.script);
    EXPECT_STREQ(g_PmsCompiler.GetErrorText(), c.error);
    EXPECT_EQ(effect->GetLayerCount(), c.error[0] == '\0' ? 1 : 0);
  }
}

TEST(PmsCompiler, PreparedTextDropsBlanksAndCommentsOutsideQuotes) {
  g_PmsCompiler.PrepareSource("a = 1 ; /* c ; */ b=\"x // y ; z\";// rest\r\nc = 2/3;/* open");
  // Each statement end gets its own line break and the breaks of the source are dropped, which is
  // why error lines count statements. Quoted text keeps its blanks, slashes and semicolons, and a
  // comment left open swallows the rest.
  EXPECT_EQ(g_PmsCompiler.GetSource(), "a=1;\r\nb=\"x // y ; z\";\r\nc=2/3;\r\n");
  g_PmsCompiler.PrepareSource("min(a b)\t");
  EXPECT_EQ(g_PmsCompiler.GetSource(), "min(ab)\t");
  struct SToken {
    EPmsToken kind;
    const char* text;
  };
  // A name directly followed by "(" is one call token that takes the bracket with it, so the
  // closing bracket has no opening partner in the list.
  const SToken expected[] = {{PMS_TOKEN_CALL, "min"}, {PMS_TOKEN_NAME, "ab"}, {PMS_TOKEN_CLOSE, ")"},
                             {PMS_TOKEN_INVALID, "\t"}, {PMS_TOKEN_END, ""}};
  for (const SToken& t : expected) {
    EXPECT_EQ(g_PmsCompiler.NextToken(), t.kind);
    // GetToken gives the text of the latest NextToken call, so the two must be called in this
    // order.
    EXPECT_EQ(g_PmsCompiler.GetToken(), t.text);
  }
  g_PmsCompiler.PrepareSource("x=1.2.3_a.b\"\";");
  // A number takes in every digit and point that follows, hence "1.2.3" as one token; the compiler
  // later uses the part up to the second point. Names may contain points and start with an
  // underscore.
  const SToken more[] = {{PMS_TOKEN_NAME, "x"},   {PMS_TOKEN_ASSIGN, "="},        {PMS_TOKEN_NUMBER, "1.2.3"},
                         {PMS_TOKEN_NAME, "_a.b"}, {PMS_TOKEN_TEXT, ""},          {PMS_TOKEN_STATEMENT_END, ""},
                         {PMS_TOKEN_END, ""}};
  for (const SToken& t : more) {
    EXPECT_EQ(g_PmsCompiler.NextToken(), t.kind);
    EXPECT_EQ(g_PmsCompiler.GetToken(), t.text);
  }
}

// A hand-made effect file whose script makes one layer.
TEST(PmsCompiler, HandMadeEffectFileCompilesItsLayer) {
  // The script has no closing zero; the next byte already belongs to the 'CRLS' tag, so the length
  // has to come from the chunk size of 29.
  const std::vector<BYTE> file = {
      0x20, 0x58, 0x46, 0x45, 61, 0, 0, 0,  // 'EFX ', 16 + 29 + 16
      0x52, 0x43, 0x53, 0x45, 29, 0, 0, 0,  // 'ESCR', 29 bytes
      'S', 'm', 'o', 'k', 'e', '=', 'D', 'i', 'r', 'P', 'a', 'r', 't', 'i', 'c', 'l', 'e', '(', 'd', 'm', 'S', 'u',
      'b', ')', ';', 'x', '=', '2', ';',
      0x53, 0x4C, 0x52, 0x43, 16, 0, 0, 0,  // 'CRLS', 16 bytes
      0x44, 0x4C, 0x52, 0x43, 8, 0, 0, 0,   // 'CRLD'
      0, 0, 0, 0, 0, 0, 0, 0,
  };
  CParticleEffect effect;
  ASSERT_EQ(effect.Load(file.data(), static_cast<UINT>(file.size()), "smoke"), 0u);
  ASSERT_EQ(effect.GetLayerCount(), 1);
  EXPECT_EQ(effect.GetLayer(0)->GetName(), "Smoke");
  EXPECT_EQ(effect.GetLayer(0)->GetBlendMode(), 2u);
  EXPECT_EQ(TableValue(effect, "x"), 2.0f);
}

}  // namespace
