// What formulas evaluate to: the examples of the Notes formula language
// reference, and the rules they show (list pairing, permuted operators,
// type errors, assignments).

#include <gtest/gtest.h>

#include <variant>

#include "platform/notes/formula/formula.h"
#include "platform/notes/formula/tests/formula_support.h"

namespace rv::formula::testing {
namespace {

struct Case {
  const char* formula;
  const char* expected;
};

void RunTable(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    Fixture fixture;
    EXPECT_EQ(Render(c.formula, fixture), c.expected);
  }
}

TEST(FormulaLists, PairwiseAndPermutedOperators) {
  RunTable({
      {R"("A":"B":"C" + "1":"2":"3")", "A1;B2;C3"},
      {R"("A":"B":"C" + "1":"2")", "A1;B2;C2"},
      {R"("A":"B":"C" + "1")", "A1;B1;C1"},
      {R"("A":"B":"C" *+ "1":"2":"3")", "A1;A2;A3;B1;B2;B3;C1;C2;C3"},
      {R"("A":"B":"C" *+ "1":"2")", "A1;A2;B1;B2;C1;C2"},
      {"1:2:3 + 10:20:30", "11;22;33"},
      {"1:2:3 + 10:20", "11;22;23"},
      {"1:2:3 + 10", "11;12;13"},
      {"1:2:3 *+ 10:20:30", "11;21;31;12;22;32;13;23;33"},
      {"1:2:3 *+ 10:20", "11;21;12;22;13;23"},
      {"10:20 - 1:2", "9;18"},
      {"10:20 *- 1:2", "9;8;19;18"},
      {"2:3 * 4", "8;12"},
      {"2:3 ** 4:5", "8;10;12;15"},
      {"8:6 / 2", "4;3"},
      {"12 */ 2:3", "6;4"},
      {"Counts * 2", "2;4;6"},
      {"Categories + \"!\"", "Finance!;Planning!"},
  });
}

TEST(FormulaLists, Comparisons) {
  RunTable({
      {R"("A":"B":"C" = "B":"C":"A")", "0"},
      {R"("A":"B":"C" = "B":"C")", "1"},
      {R"("B":"B":"C" = "B":"C")", "1"},
      {R"("A":"B":"C" *= "B":"C":"A")", "1"},
      {R"("A":"B":"C" *= "B":"C")", "1"},
      {R"("B":"B":"C" *= "D":"E")", "0"},
      {"1:2:3 = 2:3:1", "0"},
      {"1:2:3 = 2:3", "1"},
      {"2:3:3 = 2:3", "1"},
      {"2:3:3 = 3:1", "0"},
      {"1:2:3 *= 2:3:1", "1"},
      {"1:2:3 *= 4:5", "0"},
      {"[1-1-90]:[2-2-90]:[3-3-90] = [3-3-90]:[2-2-90]:[1-1-90]", "1"},
      {"[1-1-90]:[2-2-90]:[3-3-90] *= [4-4-90]:[5-5-90]", "0"},
      // Both can hold at once for lists.
      {"(1:2 = 1:3) & (1:2 != 1:3)", "1"},
      {"1 <> 1", "0"},
      {"1 >< 2", "1"},
      {"1 =! 2", "1"},
      {"1:5 *> 4", "1"},
      {"1:2 *>= 3", "0"},
      {"1:2 *<= 1", "1"},
      {"1:2 *< 1", "0"},
      {"1:2 *<> 1", "1"},
      {"1 *!= 1", "0"},
      {R"("abc" < "abd")", "1"},
      {R"("a" < "B")", "1"},  // letters before case: a, A, b, B
      {R"("Memo" = "memo")", "0"},
      {"2 >= 2", "1"},
      {"2 <= 1", "0"},
      {"[12/25/2023] > [12/24/2023]", "1"},
      {"Form = \"Memo\"", "1"},
      {"Categories = \"Planning\"", "1"},
  });
}

TEST(FormulaOperators, PrecedenceAndLogic) {
  RunTable({
      {"1 + 2 * 3", "7"},
      {"(1 + 2) * 3", "9"},
      {"10 - 2 - 3", "5"},
      {"2 * -1", "-2"},
      {"-1:2", "-1;-2"},  // unary minus binds below the list operator
      {"-(2 + 3)", "-5"},
      {"+4", "4"},
      {"!1 = 2", "1"},  // ! binds below comparisons
      {"!0", "1"},
      {"!(1:0)", "0;1"},
      {"1 = 1 & 2 = 3", "0"},
      {"1 = 1 | 2 = 3", "1"},
      {"0 & 1 | 1", "1"},  // & and | left to right
      {"1 | 0 & 0", "0"},
      {"1 + 2 = 3", "1"},
      {"\"a\" + \"b\" = \"ab\"", "1"},
      {"7 / 2", "3.5"},
      {"@Text(0.1 + 0.2)", "0.3"},
      {"1e3 + .5", "1000.5"},
      {"x := 1:2:3; x[2]", "2"},
      {"x := \"a\":\"b\":\"c\"; x[1] + x[3]", "ac"},
      {"Categories[2]", "Planning"},
      {"1 + 2; 3", "3"},  // the last statement is the result
  });
}

TEST(FormulaOperators, DatesAndTypeErrors) {
  RunTable({
      {"[12/25/2023] - [12/24/2023]", "86400"},
      {"[12/24/2023] + 3600", "12/24/2023 01:00:00"},
      {"3600 + [12/24/2023]", "12/24/2023 01:00:00"},
      {"[12/24/2023 10:30] - 1800", "12/24/2023 10:00:00"},
      {"[10:30] - [09:00]", "5400"},
      {"DueDate - [5/31/2024]", "86400"},
      {"[2024-06-01] = DueDate", "1"},
      {"\"a\" + 1", "ERROR: Incorrect data type for operator or @Function: Text expected"},
      {"1 + \"a\"", "ERROR: Incorrect data type for operator or @Function: Number expected"},
      {"\"a\" - \"b\"", "ERROR: Incorrect data type for operator or @Function: Number expected"},
      {"\"a\" = 1", "ERROR: Incorrect data type for operator or @Function: Text expected"},
      {"1 = \"a\"", "ERROR: Incorrect data type for operator or @Function: Number expected"},
      {"[1/1/2024] + [1/2/2024]",
       "ERROR: Incorrect data type for operator or @Function: Number expected"},
      {"[1/1/2024] * 2", "ERROR: Incorrect data type for operator or @Function: Number expected"},
      {"-\"a\"", "ERROR: Incorrect data type for operator or @Function: Number expected"},
      {"1 : \"a\"", "ERROR: Incorrect data type for operator or @Function: Number expected"},
      {"\"a\" & 1", "ERROR: Incorrect data type for operator or @Function: Number expected"},
      {"1 / 0", "ERROR: Division by zero"},
      {"x := 1:2; x[3]", "ERROR: Array index out of bounds"},
      {"@Weekday([1/1/2024] + 1e308 * 10)", "ERROR: The date is out of range"},
      {"@Explode([05/01/96 - 05/02/96])", "ERROR: Time-date ranges cannot be evaluated here"},
      {"@If(@False; [1/1/2024 - 1/5/2024]; 1)", "1"},
      {"@BusinessDays([1/1/2024]; [1/1/2024] + 1e300)", "ERROR: The date is out of range"},
      {"@Select(1e308 * 1e308 - 1e308 * 1e308; \"a\"; \"b\")", "a"},  // not a number
      {"x := 1:2; x[0]", "ERROR: Array index out of bounds"},
  });
}

TEST(FormulaText, LeftRightMiddle) {
  RunTable({
      {R"(@Left("North Carolina"; 5))", "North"},
      {R"(@Left("Lennard Wallace"; " "))", "Lennard"},
      {R"(@Left("abc"; "z"))", ""},
      {R"(@Left("abc"; 10))", "abc"},
      {R"(@Left("abc"; -1))", ""},
      {R"(@Left("Київ"; 2))", "Ки"},
      {R"(@Left("ab":"cd"; 1))", "a;c"},
      {R"(@Right("Lennard Wallace"; 3))", "ace"},
      {R"(@Right("Lennard Wallace"; " "))", "Wallace"},
      {R"(@Right("a-b-c"; "-"))", "b-c"},
      {R"(@Right("abc"; 10))", "abc"},
      {R"(@LeftBack("Lennard Wallace"; 3))", "Lennard Wall"},
      {R"(@LeftBack("Lennard Wallace"; " "))", "Lennard"},
      {R"(@LeftBack("Lennard":"Wallace"; 3))", "Lenn;Wall"},
      {R"(@RightBack("Lennard Wallace"; 3))", "nard Wallace"},
      {R"(@RightBack("Lennard Wallace"; " "))", "Wallace"},
      {R"(@RightBack("Lalapalooza"; "La"))", "lapalooza"},
      {R"(@RightBack("lalapalooza"; "la"))", "palooza"},
      {R"(@Middle("North Carolina"; 4; 3))", "h C"},
      {R"(@Middle("North Carolina"; 4; -3))", "ort"},
      {R"(@Middle("North Carolina"; " "; 3))", "Car"},
      {R"(@Middle("North Carolina"; "th"; -2))", "or"},
      {R"(@Middle("North Carolina"; " "; "l"))", "Caro"},
      {R"(@Middle("North Carolina"; 0; "C"))", "North "},
      {R"(@Middle("North Carolina"; "x"; 3))", ""},
      {R"(@Middle("North Carolina"; 40; 3))", ""},
      {R"(@Middle("abc"; 1; 99))", "bc"},
      {R"(@Middle("abc"; 1; -99))", "a"},
      {R"(@Left(5; 1))", "ERROR: Incorrect data type for operator or @Function: Text expected"},
  });
}

TEST(FormulaText, WordsListsAndCase) {
  RunTable({
      {R"(@Word("Larson, Collins, and Jensen"; " "; 2))", "Collins,"},
      {R"(@Word("Larson, Collins, and Jensen":"Sales, Marketing, and Administration"; " "; 2))",
       "Collins,;Marketing,"},
      {R"(@Word("Larson, Collins, and Jensen"; " "; -1))", "Jensen"},
      {R"(@Word("Larson, Collins, and Jensen"; " "; -4))", "Larson,"},
      {R"(@Word("Larson, Collins, and Jensen"; " "; 0))", "Larson,"},
      {R"(@Word("Larson, Collins, and Jensen"; " "; 5))", ""},
      {R"(@Word("Larson, Collins, and Jensen"; " "; -5))", ""},
      {R"(@Word("a::b"; "::"; 2))", "b"},
      {R"(@Subset("New Orleans":"London":"Frankfurt":"Tokyo"; 2))", "New Orleans;London"},
      {R"(@Subset("New Orleans":"London":"Frankfurt":"Tokyo"; -3))", "London;Frankfurt;Tokyo"},
      {R"(@Subset("a":"b"; 9))", "a;b"},
      {R"(@Subset(1:2:3; -1))", "3"},
      {R"(@Subset("a":"b"; 0))", "ERROR: The second argument to @Subset must not be zero"},
      {R"(@Trim("  Seattle   Washington  "))", "Seattle Washington"},
      {R"(@Trim("a":"   ":" b  c ":""))", "a;b c"},
      {R"(@Trim("   "))", ""},
      {R"(@ProperCase("every good boy"))", "Every Good Boy"},
      {R"(@ProperCase("mIxEd CASE":"o'neil"))", "Mixed Case;O'neil"},
      {R"(@UpperCase("straße"))", "STRAßE"},
      {R"(@LowerCase("ÉCOLE":"ABC"))", "école;abc"},
      {R"(@Contains("North Carolina"; "Car"))", "1"},
      {R"(@Contains("abc":"def"; "x":"e"))", "1"},
      {R"(@Contains("abc"; "B"))", "0"},
      {R"(@Contains(Subject; "plan"))", "1"},
      {R"(@Begins("Ravelin"; "Rav"))", "1"},
      {R"(@Begins("Ravelin"; "rav"))", "0"},
      {R"(@Ends("Ravelin":"Kestrel"; "rel"))", "1"},
      {R"(@Ends("a"; "abc"))", "0"},
      {R"(@Length("abc":"":"Київ"))", "3;0;4"},
      {R"(@Elements(""))", "0"},
      {R"(@Elements("a":"b"))", "2"},
      {R"(@Elements(Categories))", "2"},
      {R"(@Elements(NoSuchField))", "0"},
      {R"(@Count(""))", "1"},
      {R"(@Count(1:2:3))", "3"},
      {R"(@Implode("a":"b":"c"))", "a b c"},
      {R"(@Implode(Categories; ", "))", "Finance, Planning"},
      {R"(@Explode("Paris,Berlin London;Moscow"))", "Paris;Berlin;London;Moscow"},
      {R"(@Explode("a,,b"; ","))", "a;b"},
      {R"(@Explode("a,,b"; ","; @True))", "a;;b"},
      {R"(@Explode("a:b" + @NewLine + "c"; ":"))", "a;b;c"},
      {R"(@Elements(@Explode("a" + @NewLine + "b"; ","; @False; @False)))", "1"},
      {R"(@Explode("x-y-z"; "-") = "y")", "1"},
      {R"(@ReplaceSubstring("I like apples"; "like"; "love"))", "I love apples"},
      {R"(@ReplaceSubstring("abc":"cab"; "a":"b"; "1":"2"))", "12c;c12"},
      {R"(@ReplaceSubstring("abc"; "a":"b"; "-"))", "--c"},
      {R"(@ReplaceSubstring("aaa"; "a"; "aa"))", "aaaaaa"},
      {R"(@Replace("Red":"Green":"Blue"; "Green"; "Yellow"))", "Red;Yellow;Blue"},
      {R"(@Replace("a":"b":"c"; "a":"c"; "x"))", "x;b;"},
      {R"(@Replace(1:2:3; 2; 20))", "1;20;3"},
      {R"(@IsMember("a"; "a":"b"))", "1"},
      {R"(@IsMember("a":"c"; "a":"b"))", "0"},
      {R"(@IsMember("A"; "a":"b"))", "0"},
      {R"(@IsNotMember("c":"d"; "a":"b"))", "1"},
      {R"(@IsNotMember("a":"d"; "a":"b"))", "0"},
      {R"(@IsMember(2; 1:2))", "1"},
      {R"(@Unique("a":"b":"a":"A"))", "a;b;A"},
      {R"(@Elements(@Unique) = 1 & @Length(@Unique) = 11)", "1"},
      {R"(@Sort("c":"a":"B"))", "a;B;c"},
      {R"(@Sort("c":"a":"B"; [DESCENDING]))", "c;B;a"},
      {R"(@Sort("new york":"New Boston"))", "new york;New Boston"},
      {R"(@Sort("new york":"New Boston"; [CASEINSENSITIVE]))", "New Boston;new york"},
      {R"(@Sort(3:1:2))", "1;2;3"},
      {R"(@Sort(3:1:2; [DESCENDING]:[CASESENSITIVE]))", "3;2;1"},
  });
}

TEST(FormulaText, Names) {
  RunTable({
      {R"(@Name([CN]; "CN=Judy Kaplan/OU=Sales/O=Acme/C=US"))", "Judy Kaplan"},
      {R"(@Name([ABBREVIATE]; "CN=Judy Kaplan/OU=Sales/O=Acme/C=US"))",
       "Judy Kaplan/Sales/Acme/US"},
      {R"(@Name([CANONICALIZE]; "Judy Kaplan/Sales/Acme/US"))",
       "CN=Judy Kaplan/OU=Sales/O=Acme/C=US"},
      {R"(@Name([CANONICALIZE]; "Judy Kaplan/Acme"))", "CN=Judy Kaplan/O=Acme"},
      {R"(@Name([CN]; "Judy Kaplan/Sales/Acme/US"))", "Judy Kaplan"},
      {R"(@Name([O]; "CN=Judy Kaplan/OU=Sales/O=Acme/C=US"))", "Acme"},
      {R"(@Name([C]; "CN=Judy Kaplan/OU=Sales/O=Acme/C=US"))", "US"},
      {R"(@Name([OU1]; "CN=Judy Kaplan/OU=East/OU=Sales/O=Acme"))", "East"},
      {R"(@Name([OU2]; "CN=Judy Kaplan/OU=East/OU=Sales/O=Acme"))", "Sales"},
      {R"(@Name([OU3]; "CN=Judy Kaplan/OU=East/OU=Sales/O=Acme"))", ""},
      {R"(@Name([OU1]; "Judy Kaplan/East/Sales/Acme"))", "East"},
      {R"(@Name([HIERARCHYONLY]; "CN=Judy Kaplan/OU=Sales/O=Acme/C=US"))", "OU=Sales/O=Acme/C=US"},
      {R"(@Name([CN]; "Judy Kaplan"))", "Judy Kaplan"},
      {R"(@Name([CANONICALIZE]; "Judy Kaplan"))", "Judy Kaplan"},
      {R"(@Name([O]; "Judy Kaplan"))", ""},
      {R"(@Name([cn]; "CN=A/O=B":"CN=C/O=D"))", "A;C"},
      {R"(@Name([CN]; @UserName))", "Judy Kaplan"},
      {"@UserName", "CN=Judy Kaplan/OU=Sales/O=Acme/C=US"},
  });
}

TEST(FormulaFunctions, ConversionsAndNumbers) {
  RunTable({
      {"@Text(12.5)", "12.5"},
      {"@Text(11)", "11"},
      {"@Text(1/4; \"F2\")", "0.25"},
      {"@Text(1234567.891; \",F2\")", "1,234,567.89"},
      {"@Text(0.125; \"%F1\")", "12.5%"},
      {"@Text(-3; \"F0\")", "-3"},
      {"@Text(1:2) + \"x\"", "1x;2x"},
      {"@Text([12/25/2023 10:30])", "12/25/2023 10:30:00"},
      {"@Text([12/25/2023 10:30]; \"S0\")", "12/25/2023"},
      {"@Text([12/25/2023 10:30]; \"S1T1\")", "10:30"},
      {"@Text(@Now; \"D1S0\") : @Text([12/25/2023]; \"D1S0\")", "5/17;12/25/2023"},
      {"@Text(\"as is\")", "as is"},
      {"@TextToNumber(\"12.5\") + 1", "13.5"},
      {"@TextToNumber(\" 7 \":\"8\")", "7;8"},
      {"@TextToNumber(\"x\")", "ERROR: The value cannot be converted to a number"},
      {"@IsError(@TextToNumber(\"x\"))", "1"},
      {"@Min(3:1:2)", "1"},
      {"@Max(3:1:2)", "3"},
      {"@Max(1:5; 3:2)", "3;5"},
      {"@Min(1:5; 3)", "1;3"},
      {"@Sum(1:2; 3)", "6"},
      {"@Sum(Counts)", "6"},
      {"@Abs(-3:4)", "3;4"},
      {"@Integer((-3.7):3.7)", "-3;3"},
      {"@Round(2.567; 0.01)", "2.57"},
      {"@Round(2.5)", "3"},
      {"@Round(1234; 100)", "1200"},
      {"@Sum(\"a\")", "ERROR: Incorrect data type for operator or @Function: Number expected"},
      {"@True + @Yes + @Success + @All", "4"},
      {"@False + @No", "0"},
      {"@Failure(\"Field is required\")", "Field is required"},
      {"@IsText(\"a\") : @IsText(1) : @IsNumber(1) : @IsTime([1/1/2024]) : @IsTime(1)",
       "1;0;1;1;0"},
  });
}

TEST(FormulaFunctions, DatesAndDocument) {
  RunTable({
      {"@Now", "5/17/2024 14:45:30"},
      {"@Today", "5/17/2024"},
      {"@Yesterday : @Tomorrow", "5/16/2024;5/18/2024"},
      {"@Date(2023; 12; 25)", "12/25/2023"},
      {"@Date(2023; 12; 25; 8; 5; 0)", "12/25/2023"},  // the time parts are left out
      {"@Date(@Now)", "5/17/2024"},
      {"@Date(2024; 13; 1)", "1/1/2025"},
      {"@Year(DueDate) : @Month(DueDate) : @Day(DueDate)", "2024;6;1"},
      {"@Hour(@Now) : @Minute(@Now) : @Second(@Now)", "14;45;30"},
      {"@Weekday(@Date(2024; 1; 7)) : @Weekday(@Date(2024; 1; 13))", "1;7"},
      {"@Weekday([12/30/1899])", "7"},
      {"@Adjust(@Date(2024; 1; 15); 0; 1; 1; 2; 0; 0)", "2/16/2024 02:00:00"},
      {"@Adjust(DueDate; 0; 0; -1; 0; 0; 0; [InLocalTime])", "5/31/2024"},
      {"@Year(1)", "ERROR: Incorrect data type for operator or @Function: Time/Date expected"},
      {"@Created", "3/1/2023 09:30:00"},
      {"@Modified", "2/29/2024 17:05:09"},
      {"@DocumentUniqueID", "0123456789ABCDEF0123456789ABCDEF"},
      {"@NoteID", "NT000008FA"},
      {"@IsAvailable(Subject) : @IsAvailable(subject) : @IsAvailable(Nope)", "1;1;0"},
      {"@IsUnavailable(Nope)", "1"},
      {"@Environment(\"Region\")", "EMEA"},
      {"@Environment(\"Unset\")", ""},
      {"@Environment(\"Region\"; \"APAC\") + @Environment(\"Region\")", "APACAPAC"},
      {"ENVIRONMENT Region := \"US\"; @Environment(\"Region\")", "US"},
  });
}

TEST(FormulaStatements, VariablesFieldsAndControl) {
  RunTable({
      {"x := 5; x * 2 + 1", "11"},
      {"x := 1; x := x + 1; x", "2"},
      {"X := 1; x", "1"},  // names are case-insensitive
      {"subject", "Quarterly plan review"},
      {"NoSuchField", ""},
      {"Subject := \"changed\"; Subject", "changed"},
      {"@If(1 = 2; \"a\"; 2 = 2; \"b\"; \"c\")", "b"},
      {"@If(@False; \"a\"; \"c\")", "c"},
      {"@If(Form = \"Memo\"; \"memo\"; \"other\")", "memo"},
      {"@If(1; 2; 1 / 0)", "2"},  // the branch not taken is not evaluated
      {"@Do(x := 1; x + 1)", "2"},
      {"@If(1; x := \"then\"; x := \"else\"); x", "then"},
      {"@Set(\"x\"; 5); x", "5"},
      {"@Return(\"early\"); \"late\"", "early"},
      {"@If(1; @Return(1); 0); 2", "1"},
      {"@Do(@Return(\"a\"); \"b\")", "a"},
      {"DEFAULT Missing := \"d\"; Missing", "d"},
      {"DEFAULT Subject := \"d\"; Subject", "Quarterly plan review"},
      {"REM \"a comment\"; 1", "1"},
      {"REM {another one}; 2;", "2"},
      {"{say \"hi\"}", "say \"hi\""},
      {R"("a\"b\\c")", "a\"b\\c"},
      {"1 + 2;;", "3"},
      {"@Error", "ERROR: ERROR"},
      {"@Error + 1", "ERROR: ERROR"},
      {"@IsError(@Error) : @IsError(1)", "1;0"},
      {"x := @Error; @IsError(x)", "1"},
      {"@Left(@Error; 2)", "ERROR: ERROR"},
      {"1 : @Error", "ERROR: ERROR"},
  });
}

TEST(FormulaFunctions, LoopsTransformAndEval) {
  RunTable({
      {"x := 0; @For(n := 1; n <= 3; n := n + 1; x := x + n); x", "6"},
      {"n := 0; @While(n < 3; n := n + 1) : n", "1;3"},
      {"n := 5; @DoWhile(n := n + 1; @False); n", "6"},  // the statements run once
      {R"(@While("a"; 1))",
       "ERROR: Incorrect data type for operator or @Function: Number expected"},
      {R"(@Transform("a":"b"; "x"; x + "!"))", "a!;b!"},
      {R"(@Transform(1:2:3; "x"; x:(x * 10)))", "1;10;2;20;3;30"},
      {R"(@Transform(1:2; "x"; @Nothing))", ""},
      {R"(@Transform(1:2; "x"; @If(x = 1; 1; "a")))",
       "ERROR: Incorrect data type for operator or @Function: Number expected"},
      {R"(@Transform(1:2; "x"; @If(x = 2; @Error; x)))", "ERROR: ERROR"},
      {"@Nothing", ""},
      {R"(@Eval("1 + 2" : "3 * 4"))", "12"},  // the last formula's value
      {R"(@Eval("y := 5"); y)", "5"},
      {R"f(x := "re"; @Eval("@Eval({x + \"bar\"})"))f", "rebar"},  // through a formula without x
      {R"(@Eval({@Eval("z := 7")}); z)", "7"},
      {R"(@IfError(@Error; "fallback"))", "fallback"},
      {R"(@IfError(@TextToNumber("x")))", ""},
      {R"(@Select(0; "a"; "b"))", "a"},
  });
}

TEST(FormulaFunctions, PatternsCollationAndWords) {
  RunTable({
      {R"(@Like("a%b"; "a\\%b"; "\\") : @Like("axb"; "a\\%b"; "\\"))", "1;0"},
      {R"(@Like("ABC"; "abc"))", "0"},  // case matters
      {R"(@Like("x":"abc"; "z%":"a_c"))", "1"},
      {R"(@Matches("Sales"; "sales"))", "1"},    // simple characters ignore case
      {R"(@Matches("Sales"; "{s}ales"))", "0"},  // braces do not
      {R"(@Matches("abc"; "{a-c}+{a-c}") : @Matches("abd"; "+{a-c}"))", "1;0"},
      {R"(@Matches("Sales"; "!Sal*") : @Matches("Sales"; "X*|S*") : @Matches("Sales"; "S*&*x"))",
       "0;1;0"},
      {R"(@Matches("a*b"; "a\\*b") : @Matches("axb"; "a\\*b"))", "1;0"},
      {R"(@Compare("alice":"bobby"; "bobby"))", "-1;0"},
      {R"(@Compare("A"; "a") : @Compare("A"; "a"; [CASEINSENSITIVE]))", "1;0"},
      {R"(@Compare("é"; "e"; [ACCENTINSENSITIVE]))", "0"},
      {R"(@Compare(1; "a"))",
       "ERROR: Incorrect data type for operator or @Function: Text expected"},
      {R"(@Sort(3:1:2; [CUSTOMSORT]; $A > $B) : @Sort(3:1:2; [CUSTOMSORT]; $A < $B))",
       "1;2;3;3;2;1"},
      {R"(@Sort("bb":"a":"ccc"; [CUSTOMSORT]; @Length($A) > @Length($B)))", "a;bb;ccc"},
      {R"(@Sort("b":"a"; [CUSTOMSORT]))", "ERROR: @Sort with [CUSTOMSORT] needs an expression"},
      {R"(@Sort("Eve":"ed":"Émile"))", "ed;Eve;Émile"},
      {R"(@Sort("Eve":"ed":"Émile"; [ACCENTINSENSITIVE]:[CASEINSENSITIVE]))", "ed;Émile;Eve"},
      {R"(@Member("b"; "a":"b":"b") : @Member("B"; "a":"b"))", "2;0"},
      {R"(@Keywords("Harvard University, Cambridge"; "Harvard":"Yale":"Cambridge"))",
       "Harvard;Cambridge"},
      {R"(@Keywords("harvard"; "Harvard"))", ""},
      {R"(@Keywords("abcdef"; "cd":"x"; ""))", "cd"},
      {R"(@Keywords("a-b c"; "b":"b c"; "-"))", "b c"},
      {R"(@MiddleBack("North Carolina"; " "; 3) : @MiddleBack("North Carolina"; " "; -3))",
       "Car;rth"},
      {R"(@MiddleBack("a-b-c"; "-"; 1) : @MiddleBack("North Carolina"; "a"; "C"))", "c;arolin"},
      {R"(@Abstract([TRIMWORDS]; 12; ""; "Subject"))", "Quarterly"},
      {R"(@Abstract([TEXTONLY]; 100; "plan"; "Subject":"Form"))", "plan review Memo"},
      {R"(@AbstractSimple("Subject"))", "Quarterly plan review"},
  });
}

TEST(FormulaFunctions, NumbersTextAndConversions) {
  RunTable({
      {"@Modulo(7; 0)", "ERROR: Division by zero"},
      {"@IsError(@Modulo(7; 0))", "1"},
      {"@Power(4; 0.5) : @Sign((-3):0:2) : @Sign(-3:0:2)", "2;-1;0;1;-1;0;-1"},
      {"@IsError(@Power(-8; 0.5))", "1"},
      {"@Exp(0) : @Ln(@Exp(2)) : @Log(1000) : @Sin(0)", "1;2;3;0"},
      {"@Round(@Pi; 0.0001) : @ATan2(1; 1)", "3.1416;0.785398163397448"},
      {"@FloatEq(0.1 + 0.2; 0.3) : @FloatEq(1; 1.1; 0.01)", "1;0"},
      {"r := @Random; r >= 0 & r < 1", "1"},
      {"@Char(132) + @Char(65) + @Char(300)", "äA"},
      {R"(@Repeat("ab"; 0) : @Repeat(""; 5))", ";"},
      {R"(@ToNumber("12.5") + @ToNumber(3))", "15.5"},
      {R"(@ToNumber("x"))", "ERROR: The value cannot be converted to a Number"},
      {"@ToNumber([1/1/2024])",
       "ERROR: Incorrect data type for operator or @Function: Number expected"},
      {"@Time(10; 30; 0) : @Time(@Now)", "10:30:00;14:45:30"},
      {R"(@ToTime([1/2/2024]) : @ToTime("1/3/2024"))", "1/2/2024;1/3/2024"},
      {"@BusinessDays([1/1/2024]; [1/31/2024]; 1:7)", "23"},
      {"@BusinessDays([1/1/2024]; [1/31/2024]; 1:7; [1/1/2024])", "22"},
      {"@BusinessDays([1/31/2024]; [1/1/2024])", "-1"},
      {R"(@Text(-800; "C,2") : @Text(-800; "C2(") : @Text(1234.5; "C"))",
       "-$800.00;($800.00);$1,234.50"},
      {R"(@URLEncode("Domino"; "a b/c") : @URLDecode("Domino"; "a%20b+c"))", "a%20b%2Fc;a b c"},
      {R"(@IsNull("") : @IsNull("a") : @IsNull(1) : @IsNull(@Error))", "1;0;0;0"},
      {R"(@CheckFormulaSyntax("1 + 2"))", "1"},
      {R"(@CheckFormulaSyntax("1 +"))", "Expected an operand; the formula ended;1;4;0;;0"},
      {R"(@GetField("Subject") : @GetField("Nope"))", "Quarterly plan review;"},
      {R"(@SetField("Subject"; "changed"); Subject)", "changed"},
      {"@V3UserName", "Judy Kaplan/Sales/Acme/US"},
      {R"(@Soundex("Robert":"Rupert":"Rubin":"Ashcraft":"Tymczak":"Pfister":"Lee":""))",
       "R163;R163;R150;A261;T522;P236;L000;"},
      {"@ClientType : @Text(@IsResponseDoc)", "Notes;0"},
      {R"(@Ascii("Straße 5") : @Ascii("Straße"; [ALLINRANGE]) : @Ascii("abc"; [ALLINRANGE]))",
       "Stra?e 5;;abc"},
      {R"(FIELD $Ref := "0123456789ABCDEF0123456789ABCDEF"; @IsResponseDoc)", "1"},
      {R"(FIELD $Ref := "0123456789ABCDEF0123456789ABCDEF"; @InheritedDocumentUniqueID)",
       "0123456789ABCDEF0123456789ABCDEF"},
      {"@InheritedDocumentUniqueID", ""},
      {R"(@SetEnvironment("Region"; "APAC"); @Environment("Region"))", "APAC"},
  });
}

TEST(FormulaFunctions, WhatTheStandInCannotRunFailsByName) {
  RunTable({
      {R"(@Prompt([Ok]; "Title"; "Text"))",
       "ERROR: @Prompt needs the Notes user interface and cannot be evaluated here"},
      {"@Command([FileSave])",
       "ERROR: @Command needs the Notes user interface and cannot be evaluated here"},
      {R"(@If(@False; @Prompt([Ok]; "a"; "b"); "not asked"))", "not asked"},
      {"@DbManager", "ERROR: @DbManager cannot be evaluated here"},
      {"@DbTitle", "ERROR: @DbTitle needs a database, and the formula runs outside one"},
      {R"(@MailSend("Jane Roe"; ""; ""; "Hello"))", "ERROR: @MailSend cannot be evaluated here"},
      {R"(@DbLookup(""; ""; "People"; "x"; 1))",
       "ERROR: @DbLookup needs a database, and the formula runs outside one"},
      {"@DbName", "ERROR: @DbName needs a database, and the formula runs outside one"},
      {"@Subject", "Quarterly plan review"},
      {"@Author", ""},
      {R"(From := "x"; @Author)", ""},  // a temporary variable is no item
  });
}

TEST(FormulaFunctions, CurrencySymbolComesFromTheContext) {
  Fixture fixture;
  auto compiled = Compile(R"(@Text(800; "C,2"))");
  EvaluationContext context = fixture.Context();
  context.currency_symbol = "€";
  Result result = std::get<Formula>(compiled).Evaluate(context);
  EXPECT_EQ(result.values, ValueList{Value("€800.00")});
}

TEST(FormulaStatements, FieldAssignmentWritesTheDocument) {
  Fixture fixture;
  EXPECT_EQ(Render("FIELD Total := 5 * 2; Total + 1", fixture), "11");
  ASSERT_TRUE(fixture.document.items.count("TOTAL"));
  EXPECT_EQ(fixture.document.items["TOTAL"], ValueList{Value(10.0)});

  EXPECT_EQ(Render("FIELD Tags := \"a\":\"b\"; @Elements(Tags)", fixture), "2");
  EXPECT_EQ(fixture.document.items["TAGS"], (ValueList{Value("a"), Value("b")}));

  // A temporary variable is not written to the document.
  EXPECT_EQ(Render("Subject := \"changed\"; Subject", fixture), "changed");
  EXPECT_EQ(fixture.document.items["SUBJECT"], ValueList{Value("Quarterly plan review")});
}

TEST(FormulaStatements, FieldAssignmentWithoutDocumentFails) {
  auto compiled = Compile("FIELD x := 1");
  ASSERT_TRUE(std::holds_alternative<Formula>(compiled));
  FixedClock clock;
  TestLocale locale;
  EvaluationContext context;
  context.clock = &clock;
  context.locale = &locale;
  Result result = std::get<Formula>(compiled).Evaluate(context);
  EXPECT_TRUE(result.is_error);
  EXPECT_EQ(result.error_message, "FIELD needs a document to assign to");
}

TEST(FormulaStatements, EnvironmentCannotBeSetWithoutAWriter) {
  Fixture fixture;
  auto compiled = Compile("@Environment(\"Region\"; \"x\")");
  EvaluationContext context = fixture.Context();
  context.set_environment = nullptr;
  Result result = std::get<Formula>(compiled).Evaluate(context);
  EXPECT_TRUE(result.is_error);
  EXPECT_EQ(fixture.environment["Region"], "EMEA");
}

TEST(FormulaSelect, SelectionFormulas) {
  struct SelectCase {
    const char* formula;
    bool selected;
  };
  const SelectCase cases[] = {
      {"SELECT Form = \"Memo\" & @Contains(Subject; \"plan\")", true},
      {"SELECT Form = \"Memo\" & @Contains(Subject; \"budget\")", false},
      {"SELECT @All", true},
      {"select form = \"Reply\"", false},
      {"x := \"Memo\"; SELECT Form = x", true},
      {"SELECT @Error", false},
  };
  for (const SelectCase& c : cases) {
    SCOPED_TRACE(c.formula);
    Fixture fixture;
    auto compiled = Compile(c.formula);
    ASSERT_TRUE(std::holds_alternative<Formula>(compiled));
    EvaluationContext context = fixture.Context();
    Result result = std::get<Formula>(compiled).Evaluate(context);
    EXPECT_TRUE(result.has_select);
    EXPECT_EQ(result.selected, c.selected);
  }
}

TEST(FormulaValues, ResultTypesAtTheBoundary) {
  Fixture fixture;
  auto compiled = Compile("Amount : 2");
  EvaluationContext context = fixture.Context();
  Result numbers = std::get<Formula>(compiled).Evaluate(context);
  ASSERT_EQ(numbers.values.size(), 2u);
  EXPECT_TRUE(numbers.values[0].IsNumberValue());
  EXPECT_EQ(numbers.values[0], Value(1250.5));

  Result date = std::get<Formula>(Compile("DueDate")).Evaluate(context);
  ASSERT_EQ(date.values.size(), 1u);
  EXPECT_EQ(date.values[0], Value(MakeDate(2024, 6, 1)));

  // A mixed list handed in by a caller reads as text; nothing is dropped.
  fixture.document.items["MIXED"] = {Value("a"), Value(2.0)};
  Result mixed = std::get<Formula>(Compile("Mixed")).Evaluate(context);
  EXPECT_EQ(mixed.values, (ValueList{Value("a"), Value("2")}));
}

TEST(FormulaValues, DateConstantsFollowTheRegionalFormat) {
  Fixture fixture;
  fixture.locale = TestLocale(DateOrder::kDayMonthYear, ".");
  EXPECT_EQ(Render("[25.12.2023]", fixture), "25.12.2023");
  EXPECT_EQ(Render("[1.2.2024] - [31.1.2024]", fixture), "86400");
  EXPECT_EQ(Render("@Text(@Date(2024; 2; 1))", fixture), "1.2.2024");
  // 3/4/2024 reads in the user's order: the 3rd of April.
  fixture.locale = TestLocale(DateOrder::kDayMonthYear, "/");
  EXPECT_EQ(Render("@Month([3/4/2024])", fixture), "4");
}

TEST(FormulaValues, NoDocumentMeansNoItems) {
  FixedClock clock;
  TestLocale locale;
  EvaluationContext context;
  context.clock = &clock;
  context.locale = &locale;
  auto run = [&](const char* formula) {
    return std::get<Formula>(Compile(formula)).Evaluate(context);
  };
  EXPECT_EQ(run("Subject").values, ValueList{Value("")});
  EXPECT_EQ(run("@IsAvailable(Subject)").values, ValueList{Value(0.0)});
  Result unid = run("@DocumentUniqueID");
  EXPECT_TRUE(unid.is_error);
  EXPECT_EQ(unid.error_message, "The formula needs a document, and there is none");
}

TEST(FormulaValues, OneCompiledFormulaServesManyDocuments) {
  auto compiled = Compile("Form + \":\" + @Text(@Elements(Categories))");
  const Formula& formula = std::get<Formula>(compiled);
  Fixture first, second;
  second.document.items["FORM"] = {Value("Reply")};
  second.document.items["CATEGORIES"] = {Value("A"), Value("B"), Value("C")};
  EvaluationContext a = first.Context(), b = second.Context();
  EXPECT_EQ(formula.Evaluate(a).values, ValueList{Value("Memo:2")});
  EXPECT_EQ(formula.Evaluate(b).values, ValueList{Value("Reply:3")});
  EXPECT_EQ(formula.Evaluate(a).values, ValueList{Value("Memo:2")});
}

}  // namespace
}  // namespace rv::formula::testing
