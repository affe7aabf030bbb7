// Syntax errors with their offsets, and formulas written to hurt: deep
// nesting, huge lists, runaway growth. None may crash or hang.

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "platform/notes/formula/formula.h"
#include "platform/notes/formula/tests/formula_support.h"

namespace rv::formula::testing {
namespace {

struct ErrorCase {
  std::string formula;
  std::size_t offset;
  std::string message;
};

TEST(FormulaSyntax, ErrorsCarryMessageAndOffset) {
  const ErrorCase cases[] = {
      {"@Left(\"x\"", 9, "Missing ) of @Left"},
      {"\"abc", 0, "Unterminated text constant"},
      {"{abc", 0, "Unterminated text constant"},
      {"1 +", 3, "Expected an operand; the formula ended"},
      {"1 + * 2", 4, "Expected an operand"},
      {"@Foo(1)", 0, "Unknown @function: @Foo"},
      {"x := @Lefty(1)", 5, "Unknown @function: @Lefty"},
      {"@Left(\"a\")", 0, "Wrong number of arguments for @Left"},
      {"@Today(1)", 0, "Wrong number of arguments for @Today"},
      {"(1 + 2", 6, "Missing )"},
      {"(1 + 2 3)", 7, "Expected )"},
      {"1 2", 2, "Expected ; or an operator"},
      {"x := ", 5, "Expected an operand; the formula ended"},
      {"FIELD 1 := 2", 6, "Expected a field name after FIELD"},
      {"FIELD x = 2", 8, "Expected :="},
      {"[13/45/2020]", 0, "Invalid time-date constant"},
      {"[1/1/2024", 0, "Missing ] of a time-date constant"},
      {"1 # 2", 2, "Unexpected character: #"},
      {"\"ä\" + ", 6, "Expected an operand; the formula ended"},  // characters, not bytes
      {"@If(1; 2; 3; 4)", 0,
       "@If needs an odd number of arguments: conditions with values, and an else value"},
      {"@Name([XYZ]; \"a\")", 0, "Unknown keyword for @Name: [XYZ]"},
      {"@IsAvailable(\"Subject\")", 0, "@IsAvailable needs a field name"},
      {"REM 5", 4, "Expected a text constant after REM"},
      {"a[1", 3, "Missing ]"},
      {"1 + SELECT", 4, "SELECT must begin a statement"},
      {"1 := 2", 2, "Only a field or variable name can be assigned to"},
      {"@", 0, "Expected an @function name after @"},
      {"2e; 1", 1, "Expected ; or an operator"},
      {"@Left(\"a\"; 1 2)", 13, "Expected ; or ) in the arguments of @Left"},
      {"@Command([FileSaveEverything])", 0, "Unknown @command: [FILESAVEEVERYTHING]"},
      {"@PostedCommand([NoSuchCommand]; \"1\")", 0, "Unknown @command: [NOSUCHCOMMAND]"},
      {"@Modulo(1)", 0, "Wrong number of arguments for @Modulo"},
      {"@Time(1; 2)", 0, "Wrong number of arguments for @Time"},
      {"@For(i := 1; i < 3)", 0, "Wrong number of arguments for @For"},
      {"@Transform(1:2; \"x\")", 0, "Wrong number of arguments for @Transform"},
      {"@Nothing(1)", 0, "Wrong number of arguments for @Nothing"},
      {"x := 1:-", 8, "Expected an operand; the formula ended"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.formula);
    auto compiled = Compile(c.formula);
    ASSERT_TRUE(std::holds_alternative<SyntaxError>(compiled));
    const SyntaxError& error = std::get<SyntaxError>(compiled);
    EXPECT_EQ(error.message, c.message);
    EXPECT_EQ(error.offset, c.offset);
  }
}

TEST(FormulaSyntax, ValidFormsCompile) {
  const char* const formulas[] = {
      "",
      ";",
      "SELECT @All",
      "@If(@IsAvailable(X); X; \"\")",
      "@Today()",
      "@Name([Abbreviate]; @UserName)",
      "FIELD Subject := @Trim(Subject); @Success",
      "x := [12/24/2023 10:30 PM]; x",
      "a\n:=\n1;\r\na",
      "REM {multi\nline}; 1",
      // Every name of the reference parses, also those the stand-in cannot run.
      "@Prompt([OkCancelEdit]; \"Title\"; \"Prompt\"; \"\")",
      "@PickList([Custom]; \"\" : \"names.nsf\"; \"People\"; \"Title\"; \"Prompt\"; 1)",
      "@DialogBox(\"Form\"; [AutoHorzFit] : [AutoVertFit])",
      "@Command([FileSave]); @Command([FileCloseWindow])",
      "@PostedCommand([ToolsRunMacro]; \"(Agent)\")",
      "@command([editdocument]; \"1\")",
      "@MailSend(SendTo; \"\"; \"\"; \"Subject\"; \"\"; \"\"; [IncludeDoclink])",
      "@DbLookup(\"\":\"NoCache\"; \"\"; \"People\"; \"key\"; 2; [FailSilent])",
      "@DocOmmittedLength + @DocLength",
      "@V2If(1; 2; 3) : @V3UserName",
      "@For(n := 1; n <= 3; n := n + 1; x := n)",
      "@While(@False; 1) & @DoWhile(1; @False)",
      "1:2:-3:4",
      "1 : -2 : +3",
  };
  for (const char* formula : formulas) {
    SCOPED_TRACE(formula);
    auto compiled = Compile(formula);
    if (auto* error = std::get_if<SyntaxError>(&compiled)) {
      ADD_FAILURE() << error->message << " at " << error->offset;
    }
  }
}

TEST(FormulaLimits, DeepNestingIsASyntaxError) {
  for (const char* open : {"(", "-", "!", "@Abs("}) {
    SCOPED_TRACE(open);
    std::string formula;
    for (int i = 0; i < 100000; ++i) formula += open;
    formula += "1";
    auto compiled = Compile(formula);
    ASSERT_TRUE(std::holds_alternative<SyntaxError>(compiled));
    EXPECT_EQ(std::get<SyntaxError>(compiled).message, "The formula is nested too deeply");
  }
  // Nesting within the limit is fine.
  std::string formula = std::string(150, '(') + "1" + std::string(150, ')');
  Fixture fixture;
  EXPECT_EQ(Render(formula, fixture), "1");
}

TEST(FormulaLimits, LongFlatFormulasStayShallow) {
  std::string sum = "1";
  for (int i = 0; i < 100000; ++i) sum += "+1";
  Fixture fixture;
  EXPECT_EQ(Render(sum, fixture), "100001");

  std::string list = "1";
  for (int i = 0; i < 60000; ++i) list += ":1";
  EXPECT_EQ(Render("@Elements(" + list + ")", fixture), "60001");

  std::string statements;
  for (int i = 0; i < 50000; ++i) statements += "x := 1;";
  EXPECT_EQ(Render(statements + "x", fixture), "1");
}

TEST(FormulaLimits, OversizedListsAreErrorValues) {
  Fixture fixture;
  std::string list = "1";
  for (int i = 0; i < 70000; ++i) list += ":1";
  const std::string too_large = "ERROR: The list is too large (more than 65535 elements)";
  EXPECT_EQ(Render(list, fixture), too_large);

  std::string three_hundred = "1";
  for (int i = 0; i < 299; ++i) three_hundred += ":1";
  EXPECT_EQ(Render("x := " + three_hundred + "; x *+ x", fixture), too_large);
  EXPECT_EQ(Render("x := " + three_hundred + "; @IsError(x *= x : 2)", fixture), "0");
  EXPECT_EQ(Render("x := " + three_hundred + "; @IsError(x *+ x)", fixture), "1");
}

TEST(FormulaLimits, RunawayGrowthIsStopped) {
  Fixture fixture;
  std::string doubling = "x := \"0123456789abcdef\";";
  for (int i = 0; i < 40; ++i) doubling += "x := x + x;";
  EXPECT_EQ(Render(doubling + "@Length(x)", fixture),
            "ERROR: The formula needs too much memory or time and was stopped");

  // Scanning a big value over and over is work too, even when the result
  // is small.
  std::string rescan = "x := \"" + std::string(1 << 20, 'a') + "\";";
  for (int i = 0; i < 200; ++i) rescan += "y := @Length(x);";
  EXPECT_EQ(Render(rescan + "y", fixture),
            "ERROR: The formula needs too much memory or time and was stopped");

  std::string explode = "x := \"a b\";";
  for (int i = 0; i < 30; ++i) explode += "x := @Explode(@Implode(x:x));";
  std::string result = Render(explode + "@Elements(x)", fixture);
  EXPECT_EQ(result.rfind("ERROR: ", 0), 0u) << result;
}

TEST(FormulaLimits, LoopsEvalAndPatternsAreBounded) {
  const char* const kStopped = "ERROR: The formula needs too much memory or time and was stopped";
  struct Case {
    std::string formula;
    std::string expected;
  };
  const Case cases[] = {
      {"@While(@True; 1)", kStopped},
      {"@DoWhile(x := 1; @True)", kStopped},
      {"@For(i := 1; i > 0; i := i + 1; 1)", kStopped},
      {"@Sort(1:2:3; [CUSTOMSORT]; @While(@True; 1))", kStopped},
      // @Eval of itself through a field nests only so deep.
      {"FIELD f := \"@Eval(f)\"; @Eval(f)", "ERROR: @Eval is nested too deeply"},
      {"@Eval(\"1 +\")", "ERROR: @Eval: Expected an operand; the formula ended"},
      // Patterns cost text length times pattern length, without recursion.
      {"@Matches(@Repeat(\"a\"; 1000); @Repeat(\"*a\"; 500) + \"b\")", "0"},
      {"@Like(@Repeat(\"a\"; 1000); @Repeat(\"%a\"; 500) + \"b\")", "0"},
      // Notes makes no longer text than 1,024 characters here.
      {"@Length(@Repeat(\"ab\"; 1000000))", "1024"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    Fixture fixture;
    EXPECT_EQ(Render(c.formula, fixture), c.expected);
  }
  std::string many_alternatives = "@Matches(\"z\"; \"" + std::string(30000, '|') + "z\")";
  Fixture fixture;
  EXPECT_EQ(Render(many_alternatives, fixture), "1");
}

}  // namespace
}  // namespace rv::formula::testing
