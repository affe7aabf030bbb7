// The documented examples of the formula language reference, one table per
// @function: the formula as the reference writes it (fields it reads are set
// first as temporary variables) and the result it gives. Dates show in the
// test locale (month/day/year, no leading zeros); "now" is 5/17/2024
// 14:45:30.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/notes/formula/formula.h"
#include "platform/notes/formula/tests/formula_support.h"

namespace rv::formula::testing {
namespace {

struct Example {
  const char* formula;
  const char* expected;
};

struct FunctionExamples {
  const char* function;
  std::vector<Example> examples;
};

const std::vector<FunctionExamples>& ReferenceExamples() {
  static const std::vector<FunctionExamples> kExamples = {
      {"operators",
       {
           // The list operator binds tighter than a sign: 1:2:-3:4 is
           // 1:2:-(3:4).
           {"1:2:3:4 + 1:2:-3:4", "2;4;0;0"},
           {"list1 := 10 : 20 : 30 : 40; list2 := 1 : 2 : (-3) : 4; list1 + list2", "11;22;27;44"},
           {R"(cars := "Sedan" : "Coupe" : "Van" : "Truck"; colors := "Blue" : "Red" : "Yellow";
               colors + " " *+ cars)",
            "Blue Sedan;Blue Coupe;Blue Van;Blue Truck;Red Sedan;Red Coupe;Red Van;Red Truck;"
            "Yellow Sedan;Yellow Coupe;Yellow Van;Yellow Truck"},
       }},
      {"@Adjust",
       {
           {"@Adjust([06/30/95];2;2;2;0;0;0)", "9/2/1997"},
           {"@Adjust([03/30/96];-2;0;-10;0;0;0)", "3/20/1994"},
           {"@Adjust([06/29/95] : [06/30/95]; 2; 2; 2; 0; 0; 0)", "9/1/1997;9/2/1997"},
           {"@Adjust([2/2/2006]; 0; 2; 28; 0; 0; 0)", "5/2/2006"},
           {"@Adjust(@Adjust([02/02/2006]; 0; 2; 0; 0; 0; 0); 0; 0; 28; 0; 0; 0)", "4/30/2006"},
       }},
      {"@Char",
       {
           {"@Char(9)", "\t"}, {"@Char(65.9)", "A"},  // non-integers are truncated
       }},
      {"@Count",
       {
           {R"(stooges := "Moe":"Larry":"Curly"; @Count(stooges))", "3"},
       }},
      {"@Date",
       {
           {"@Date(1995; 06; 23)", "6/23/1995"},
           {"@Year(@Date(95; 06; 23)) : @Month(@Date(95; 06; 23))", "95;6"},  // the year 0095
           {"@Date(1995; 06; 23; 10; 30; 0)", "6/23/1995"},  // the time parts are truncated
           {"@Date([10/31/93 12:00:00])", "10/31/1993"},
       }},
      {"@Elements",
       {
           {R"(SalesForce := "Rogers":"Binney":"Harris":"Larson"; @Elements(SalesForce))", "4"},
           {R"(@Elements("Jones":"Portsmore"))", "2"},
           {R"(3 + @Elements("Liston":"Reed"))", "5"},
           {R"(dogs := "Poodles":"Huskies":"Corgis"; love := "I love ":"I love ":"I love ";
               @For(n := 1;n <= @Elements(dogs); n := n+1;
               FIELD concat := @If(n = 1;love[n] + dogs[n];concat : (love[n] + dogs[n])));
               concat)",
            "I love Poodles;I love Huskies;I love Corgis"},
       }},
      {"@Eval",
       {
           {R"(x := "re"; @Eval({x + "bar"}))", "rebar"},
       }},
      {"@Implode",
       {
           {R"(City := "Minneapolis":"Detroit":"Chicago"; @Implode(City))",
            "Minneapolis Detroit Chicago"},
           {R"(City := "Minneapolis":"Detroit":"Chicago"; @Implode(City;","))",
            "Minneapolis,Detroit,Chicago"},
           {R"(Categories := "European Capitals"; City := "Berlin":"Lisbon":"Madrid";
               @Implode(Categories + "/" + City ; " : "))",
            "European Capitals/Berlin : European Capitals/Lisbon : European Capitals/Madrid"},
       }},
      {"@Integer",
       {
           {"@Integer(123.001 : 789.999)", "123;789"},
           {"Sales := 127580.35; CommissionRate := 5.75; Commission := 7341.62015;"
            "@Integer(Sales:CommissionRate:Commission)",
            "127580;5;7341"},
           {"@Integer(3.12)", "3"},
           {"@Integer(6.735)", "6"},
       }},
      {"@IsMember",
       {
           {R"(@IsMember("computer";"printer":"computer":"monitor"))", "1"},
           {R"(@IsMember("computer":"Notes";"Notes":"printer":"monitor"))", "0"},
           {R"(Department := "Sales":"R&D"; @IsMember("R&D";Department))", "1"},
           {R"(@IsMember("Fred"; "Barney":"Wilma":"Fred"))", "1"},
       }},
      {"@IsNull",
       {
           {R"(OriginalList := 4:25;
               @If(@IsNull(OriginalList); @Nothing;
               @Transform(OriginalList; "x"; @If(x >= 0; @Sqrt(x); @Nothing))))",
            "2;5"},
           {R"(OriginalList := "";
               @If(@IsNull(OriginalList); @Nothing;
               @Transform(OriginalList; "x"; @If(x >= 0; @Sqrt(x); @Nothing))))",
            ""},
       }},
      {"@Like",
       {
           {R"(@Like( "A big test" ; "A_test" ))", "0"},
           {R"(@Like( "A big test" ; "A_____test" ))", "1"},
           {R"(@Like( "A big test" ; "%test" ))", "1"},
       }},
      {"@Max",
       {
           {"@Max(1;3)", "3"},
           {"@Max(99:2:3;5:6:7:8)", "99;6;7;8"},
           {"@Max((-2.6):45:(-25);(-2):(-50):54)", "-2;45;54"},
           {"Commission := 60000; Salary := 40000;"
            "FIELD Bonus:=@If(@Max(Commission;Salary)>50000; 0; (0.10 * Salary)); Bonus",
            "0"},
           {"Commission := 30000; Salary := 40000;"
            "FIELD Bonus:=@If(@Max(Commission;Salary)>50000; 0; (0.10 * Salary)); Bonus",
            "4000"},
           {"@Max(99 : 2 : 3)", "99"},
       }},
      {"@Member",
       {
           {R"(@Member("Sales";"Finance":"Service":"Legal"))", "0"},
       }},
      {"@Modulo",
       {
           {"@Modulo(4;3)", "1"},
           {"@Modulo(4;2)", "0"},
           {"@Modulo((-14);3)", "-2"},
           {"@Modulo((-4):6:8:(-9);3:4:5:6)", "-1;2;3;-3"},
           {"@Modulo(5 : 7; 4)", "1;3"},
       }},
      {"@Power",
       {
           {"@Power(2;3)", "8"},
           {"@Power(-2;3)", "-8"},
           {"@Power(2;-3)", "0.125"},
           {"@Power(2 : -2; 3)", "8;-8"},
       }},
      {"@ProperCase",
       {
           {R"(@ProperCase("every CHILD LOves toys"))", "Every Child Loves Toys"},
           {R"(@ProperCase("3-digit code"))", "3-Digit Code"},
           {R"(City := "LOS ANGELES"; @ProperCase(City))", "Los Angeles"},
           {R"(City := "los Angeles"; @ProperCase(City))", "Los Angeles"},
           {R"(@ProperCase("ROBERT" : "SMITH"))", "Robert;Smith"},
       }},
      {"@Repeat",
       {
           {R"(@Repeat("Hello";3))", "HelloHelloHello"},
           {R"(@Repeat("Bye";2;5))", "ByeBy"},
           {R"(@Repeat("Hello" : "Bye"; 3))", "HelloHelloHello;ByeByeBye"},
       }},
      {"@Replace",
       {
           {R"(@Replace("Red":"Orange":"Yellow":"Green";"Orange":"Blue";"Black":"Brown"))",
            "Red;Black;Yellow;Green"},
       }},
      {"@ReplaceSubstring",
       {
           {R"(@ReplaceSubstring("first";"first":"second";"second":"third"))", "third"},
       }},
      {"@Round",
       {
           {"@Round(2.499)", "2"},
           {"@Round(2.5)", "3"},
           {"@Round(1.5)", "2"},
           {"NumberOfEmployees := 12338; @Round(NumberOfEmployees;10)", "12340"},
           {"@Round(1.333:2.897654:3.1:4)", "1;3;3;4"},
           {"@Round(4505:45005:450005;10)", "4510;45010;450010"},
           {"@Round(3.142857; 0.001)", "3.143"},
       }},
      {"@Select",
       {
           {"@Select(3;1;2;3)", "3"},
           {"@Select(5;1;2;3)", "3"},
           {R"(@Select(2;"Jan":"Feb":"Mar";"Apr":"May":"Jun";"Jul":"August":"Sep";"Oct":"Nov":"Dec"))",
            "Apr;May;Jun"},
           {R"(SalesOffices := "Boston"; ServiceOffices := "Dublin";
               TrainingCenters := "San Diego":"Sydney":"New York":"Amsterdam";
               @Select(3;SalesOffices;ServiceOffices;TrainingCenters))",
            "San Diego;Sydney;New York;Amsterdam"},
       }},
      {"@Sign",
       {
           {R"(difference := 900 - 500;
               @If((@Sign(difference) = 1); "Profit!"; (@Sign(difference) = -1); "Loss!"; "Break even"))",
            "Profit!"},
           {R"(difference := 500 - 900;
               @If((@Sign(difference) = 1); "Profit!"; (@Sign(difference) = -1); "Loss!"; "Break even"))",
            "Loss!"},
           {R"(difference := 500 - 500;
               @If((@Sign(difference) = 1); "Profit!"; (@Sign(difference) = -1); "Loss!"; "Break even"))",
            "Break even"},
           {"number1 := 10; number2 := 4; @If(@Sign(number2) = 1; number1 / number2; "
            "@Sign(number2) = -1; -1; 0)",
            "2.5"},
           {"number1 := 10; number2 := -4; @If(@Sign(number2) = 1; number1 / number2; "
            "@Sign(number2) = -1; -1; 0)",
            "-1"},
       }},
      {"@Sqrt",
       {
           {"@Sqrt( 16 )", "4"},
           {"@Sqrt(1 : 4 : 9 : 16 : 25)", "1;2;3;4;5"},
           {"@IsError(@Sqrt(-16))", "1"},  // the number must be positive
       }},
      {"@Subset",
       {
           {R"(@Subset("New Orleans":"London":"Frankfurt":"Tokyo";2))", "New Orleans;London"},
           {R"(@Subset("New Orleans":"London":"Frankfurt":"Tokyo";-3))", "London;Frankfurt;Tokyo"},
           {R"(BranchOffices := "New Orleans" : "London" : "Frankfurt" : "Tokyo" : "Singapore" : "Sydney";
               @Subset(BranchOffices;3))",
            "New Orleans;London;Frankfurt"},
           {R"(@Subset("a":"b"; 0))", "ERROR: The second argument to @Subset must not be zero"},
       }},
      {"@Sum",
       {
           {"@Sum( 1 : 2 )", "3"},
           {"@Sum( (-1) : 2 ; (-10) : 20 )", "11"},
           {R"(numPersons := 5 : 10 : 15 : 20; @SetField("Total";@Sum(numPersons)); Total)", "50"},
       }},
      {"@Text",
       {
           {"@Text(123.45)", "123.45"},
           {R"(Sales := 800; @Text(Sales;"C,2"))", "$800.00"},
           {R"(@Text(800;"S"))", "8.00E+02"},
           {R"(@Text(800 : (-600);"S"))", "8.00E+02;-6.00E+02"},
       }},
      {"@TextToNumber",
       {
           {R"(@TextToNumber("123"))", "123"},
           {R"(@TextToNumber("123" : "456"))", "123;456"},
           {R"(@TextToNumber("12ABC"))", "12"},
           {R"(Cost := "ABC12"; @IsError(@TextToNumber(Cost)))", "1"},
       }},
      {"@TextToTime",
       {
           {R"(@TextToTime("12-31-2025"))", "12/31/2025"},
           {R"(@TextToTime("Today"))", "5/17/2024"},
           {R"(@TextToTime("Tomorrow"))", "5/18/2024"},
           {R"(@TextToTime("Yesterday"))", "5/16/2024"},
           {R"(@TextToTime("Next week"))", ""},
           {"@TextToTime(@Now)",
            "ERROR: Incorrect data type for operator or @Function: Text expected"},
       }},
      {"@Time",
       {
           {"@Time(1951;04;11;23;50;30)", "4/11/1951 23:50:30"},
           {"@Time([10/31/93 12:00:00] : [10/31/93 13:00:00])", "12:00:00;13:00:00"},
           {"@Time(@Now)", "14:45:30"},
           {"@Time(@Created)", "09:30:00"},
       }},
      {"@ToTime",
       {
           {R"(@ToTime("2/29/08" : "3/1/08"))", "2/29/2008;3/1/2008"},
           {R"(date := "08/29/01"; @Adjust(@ToTime(date);0;0;2;0;0;0))", "8/31/2001"},
           {R"(@ToTime("soon"))", "ERROR: The value cannot be converted to a Number."},
       }},
      {"@Transform",
       {
           {R"(OriginalList := 4:(-4):16;
               @Transform(OriginalList; "x"; @If(x >= 0; @Sqrt(x); -@Sqrt(@Abs(x)))))",
            "2;-2;4"},
       }},
      {"@Trim",
       {
           {R"(@Trim(@UpperCase("Robert Smith    ")))", "ROBERT SMITH"},
           {R"(@UpperCase(@Trim("        Robert       Smith")))", "ROBERT SMITH"},
           {R"(Topic := "Just a quick reminder"; @Trim(Topic))", "Just a quick reminder"},
           {R"(City := "Seattle":"Toronto":"Santiago"; StateOrProvince := "";
               Country := "USA":"Canada":"Chile"; @Trim(City:StateOrProvince:Country))",
            "Seattle;Toronto;Santiago;USA;Canada;Chile"},
           {"Date := [8/29/89 16:30:45]; @Trim(@Text(@Second(Date)))", "45"},
           {R"(@Length(@Trim("   ")) : @Elements(@Trim("  ":" ")))", "0;0"},
       }},
      {"@Unique",
       {
           {R"(@Unique("red":"green":"blue":"green":"red"))", "red;green;blue"},
           {R"(@Unique("red":"green":"blue":"Green":"red"))", "red;green;blue;Green"},
       }},
      {"@Weekday",
       {
           {"@Weekday([9/29/88])", "5"},
           {"ResponseDate := [10/3/88]; @Weekday(ResponseDate)", "2"},
           {R"(ResponseDate := [10/1/88];
               @If(@Weekday(ResponseDate) = 7 | @Weekday(ResponseDate) = 1;"Working on the Weekend";@Text(@Created)))",
            "Working on the Weekend"},
           {"@Weekday([9/29/88] : [9/30/88] : [10/1/88])", "5;6;7"},
       }},
      {"@Word",
       {
           {R"(@Word("Larson, Collins, and Jensen"; " " ; 2))", "Collins,"},
           {R"(@Word("Larson, Collins, and Jensen":"Sales, Marketing, and Administration";" ";2))",
            "Collins,;Marketing,"},
       }},
  };
  return kExamples;
}

TEST(FormulaReference, DocumentedExamples) {
  std::size_t checked = 0;
  for (const FunctionExamples& function : ReferenceExamples()) {
    for (const Example& example : function.examples) {
      SCOPED_TRACE(std::string(function.function) + ": " + example.formula);
      Fixture fixture;
      EXPECT_EQ(Render(example.formula, fixture), example.expected);
      ++checked;
    }
  }
  RecordProperty("documented_examples", static_cast<int>(checked));
}

}  // namespace
}  // namespace rv::formula::testing
