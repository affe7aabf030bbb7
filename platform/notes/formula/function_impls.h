#pragma once

// The @function implementations the table names (function_table.cpp), by their file.

#include "platform/notes/formula/engine.h"

namespace rv::formula::internal {

// @Left / @Right / @LeftBack / @RightBack share one shape: the second
// argument is a count or a text to find.
enum class Side { kLeft, kRight, kLeftBack, kRightBack };

enum class Match { kContains, kBegins, kEnds };

enum class Part { kYear, kMonth, kDay, kHour, kMinute, kSecond, kWeekday };

// control_functions.cpp
List FnIf(Evaluator& ev, const Node& call);
List FnDo(Evaluator& ev, const Node& call);
List FnReturn(Evaluator& ev, const Node& call);
List FnSet(Evaluator& ev, const Node& call);
List FnTrue(Evaluator&, const Node&);
List FnFalse(Evaluator&, const Node&);
List FnFailure(Evaluator& ev, const Node& call);
List FnError(Evaluator&, const Node&);
List FnIsError(Evaluator& ev, const Node& call);
template <Type kType>
List FnIsType(Evaluator& ev, const Node& call);
List FnNewLine(Evaluator&, const Node&);
List FnSelect(Evaluator& ev, const Node& call);
List FnFor(Evaluator& ev, const Node& call);
List FnWhile(Evaluator& ev, const Node& call);
List FnDoWhile(Evaluator& ev, const Node& call);
List FnEval(Evaluator& ev, const Node& call);
List FnCheckFormulaSyntax(Evaluator& ev, const Node& call);
List FnIfError(Evaluator& ev, const Node& call);
List FnIsNull(Evaluator& ev, const Node& call);

// text_functions.cpp
List FnText(Evaluator& ev, const Node& call);
List FnTextToNumber(Evaluator& ev, const Node& call);
template <Side kSide>
List FnSide(Evaluator& ev, const Node& call);
List FnMiddle(Evaluator& ev, const Node& call);
List FnTrim(Evaluator& ev, const Node& call);
List FnUpperCase(Evaluator& ev, const Node& call);
List FnLowerCase(Evaluator& ev, const Node& call);
List FnProperCase(Evaluator& ev, const Node& call);
List FnLength(Evaluator& ev, const Node& call);
List FnWord(Evaluator& ev, const Node& call);
List FnReplaceSubstring(Evaluator& ev, const Node& call);
List FnChar(Evaluator& ev, const Node& call);
List FnRepeat(Evaluator& ev, const Node& call);
List FnMiddleBack(Evaluator& ev, const Node& call);
List FnUrlEncode(Evaluator& ev, const Node& call);
List FnUrlDecode(Evaluator& ev, const Node& call);
List FnAscii(Evaluator& ev, const Node& call);
List FnSoundex(Evaluator& ev, const Node& call);

// compare_functions.cpp
template <Match kMatch>
List FnMatch(Evaluator& ev, const Node& call);
List FnLike(Evaluator& ev, const Node& call);
List FnMatches(Evaluator& ev, const Node& call);
List FnCompare(Evaluator& ev, const Node& call);
List FnKeywords(Evaluator& ev, const Node& call);
List FnSort(Evaluator& ev, const Node& call);

// list_functions.cpp
List FnElements(Evaluator& ev, const Node& call);
List FnCount(Evaluator& ev, const Node& call);
List FnSubset(Evaluator& ev, const Node& call);
List FnImplode(Evaluator& ev, const Node& call);
List FnExplode(Evaluator& ev, const Node& call);
List FnReplace(Evaluator& ev, const Node& call);
template <bool kMember>
List FnMember(Evaluator& ev, const Node& call);
List FnUnique(Evaluator& ev, const Node& call);
List FnMemberPosition(Evaluator& ev, const Node& call);
List FnNothing(Evaluator&, const Node&);
List FnTransform(Evaluator& ev, const Node& call);

// name_functions.cpp
List FnName(Evaluator& ev, const Node& call);
List FnUserName(Evaluator& ev, const Node& call);
List FnV3UserName(Evaluator& ev, const Node&);

// date_functions.cpp
List FnNow(Evaluator& ev, const Node&);
List FnToday(Evaluator& ev, const Node&);
List FnYesterday(Evaluator& ev, const Node&);
List FnTomorrow(Evaluator& ev, const Node&);
List FnDate(Evaluator& ev, const Node& call);
template <Part kPart>
List FnDatePart(Evaluator& ev, const Node& call);
List FnAdjust(Evaluator& ev, const Node& call);
List FnTextToTime(Evaluator& ev, const Node& call);
List FnToTime(Evaluator& ev, const Node& call);
List FnTime(Evaluator& ev, const Node& call);
List FnBusinessDays(Evaluator& ev, const Node& call);

// number_functions.cpp
template <bool kMin>
List FnMinMax(Evaluator& ev, const Node& call);
List FnSum(Evaluator& ev, const Node& call);
List FnAbs(Evaluator& ev, const Node& call);
List FnInteger(Evaluator& ev, const Node& call);
List FnRound(Evaluator& ev, const Node& call);
List FnModulo(Evaluator& ev, const Node& call);
List FnPower(Evaluator& ev, const Node& call);
template <double (*kMath)(double)>
List FnMath(Evaluator& ev, const Node& call);
// What @Sqrt, @Ln, @Log, @Exp, @Sin and the others compute, through FnMath.
double SqrtOf(double n);
double LnOf(double n);
double LogOf(double n);
double ExpOf(double n);
double SinOf(double n);
double CosOf(double n);
double TanOf(double n);
double ATanOf(double n);
double ASinOf(double n);
double ACosOf(double n);
double SignOf(double n);
List FnATan2(Evaluator& ev, const Node& call);
List FnPi(Evaluator&, const Node&);
List FnRandom(Evaluator& ev, const Node&);
List FnFloatEq(Evaluator& ev, const Node& call);
List FnToNumber(Evaluator& ev, const Node& call);

// document_functions.cpp
List FnCreated(Evaluator& ev, const Node&);
List FnModified(Evaluator& ev, const Node&);
List FnUniversalId(Evaluator& ev, const Node&);
List FnNoteId(Evaluator& ev, const Node&);
List FnIsAvailable(Evaluator& ev, const Node& call);
List FnIsUnavailable(Evaluator& ev, const Node& call);
List FnAbstract(Evaluator& ev, const Node& call);
List FnAbstractSimple(Evaluator& ev, const Node& call);
List FnGetField(Evaluator& ev, const Node& call);
List FnSetField(Evaluator& ev, const Node& call);
List FnSubject(Evaluator& ev, const Node&);
List FnAuthor(Evaluator& ev, const Node&);
List FnIsResponseDoc(Evaluator& ev, const Node&);
List FnInheritedDocumentUniqueId(Evaluator& ev, const Node& call);

// environment_functions.cpp
List FnEnvironment(Evaluator& ev, const Node& call);
List FnServerName(Evaluator& ev, const Node&);
List FnDbTitle(Evaluator& ev, const Node&);
List FnReplicaId(Evaluator& ev, const Node&);
List FnClientType(Evaluator&, const Node&);
List FnGetDocField(Evaluator& ev, const Node& call);
List FnDbName(Evaluator& ev, const Node&);
List FnDbColumn(Evaluator& ev, const Node& call);
List FnDbLookup(Evaluator& ev, const Node& call);
List FnNeedsUserInterface(Evaluator&, const Node& call);
List FnNotAvailable(Evaluator&, const Node& call);
List FnSetEnvironment(Evaluator& ev, const Node& call);

}  // namespace rv::formula::internal
