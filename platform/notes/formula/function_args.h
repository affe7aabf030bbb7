#pragma once

// What the @function files share: reading and checking arguments, and a few helpers.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/notes/formula/engine.h"

namespace rv::formula::internal {

[[noreturn]] inline void Fail(std::string message) { throw EvalFailure{std::move(message)}; }

// An error value in an argument is the function's result: it unwinds to the
// call (Evaluator::Eval catches it there).
struct PropagatedError {
  List value;
};

inline List Arg(Evaluator& ev, const Node& call, std::size_t i) {
  List value = ev.Eval(call.children[i]);
  if (value.IsError()) throw PropagatedError{std::move(value)};
  // Most functions scan their arguments once; the quadratic ones charge
  // their own work on top.
  ev.Charge(value.Weight());
  return value;
}

inline bool HasArg(const Node& call, std::size_t i) { return call.children.size() > i; }

inline const std::vector<std::string>& Texts(const List& list) {
  if (list.type != Type::kText) Fail(kTextExpected);
  return list.texts;
}

inline const std::string& Text1(const List& list) { return Texts(list)[0]; }

inline const std::vector<double>& Numbers(const List& list) {
  if (list.type != Type::kNumber) Fail(kNumberExpected);
  return list.numbers;
}

inline double Number1(const List& list) { return Numbers(list)[0]; }

inline const std::vector<double>& Times(const List& list) {
  if (list.type != Type::kTime) Fail(kTimeExpected);
  return list.numbers;
}

inline std::uint64_t Bytes(const std::vector<std::string>& texts) {
  std::uint64_t bytes = texts.size();
  for (const std::string& text : texts) bytes += text.size();
  return bytes;
}

// Applies a text-to-text function to every element.
template <typename F>
List MapTexts(Evaluator& ev, const List& list, F f) {
  const std::vector<std::string>& texts = Texts(list);
  std::vector<std::string> out;
  out.reserve(texts.size());
  for (const std::string& text : texts) out.push_back(f(text));
  ev.Charge(Bytes(out));
  return List::Texts(std::move(out));
}

template <typename F>
List MapNumbers(Evaluator& ev, const List& list, F f) {
  const std::vector<double>& numbers = Numbers(list);
  std::vector<double> out;
  out.reserve(numbers.size());
  for (double n : numbers) out.push_back(f(n));
  ev.Charge(out.size());
  return List::Numbers(std::move(out));
}

inline std::string Keyword(const List& list, std::size_t i) {
  if (list.type != Type::kText || i >= list.texts.size()) return "";
  return UpperCase(list.texts[i]);
}

inline std::string Substr(const std::string& text, std::size_t from_char, std::size_t count) {
  std::size_t begin = BytePos(text, from_char);
  std::size_t end = begin + BytePos(std::string_view(text).substr(begin), count);
  return text.substr(begin, end - begin);
}

// Whole characters of a count argument: fractions are dropped, negatives
// and NaN read as nothing.
inline std::size_t Count(double n) {
  if (!(n > 0)) return 0;
  if (n > 1e9) return static_cast<std::size_t>(1e9);
  return static_cast<std::size_t>(n);
}

// An optional text argument, or `absent` where the call leaves it out.
inline std::string OptionalText(Evaluator& ev, const Node& call, std::size_t i,
                                std::string absent = "") {
  return HasArg(call, i) ? Text1(Arg(ev, call, i)) : absent;
}

// Defined with the functions that need them most, used by others too.
double Now(Evaluator& ev);                                                // date_functions.cpp
std::string NameAs(const std::string& keyword, const std::string& name);  // name_functions.cpp
std::string TrimBlanks(const std::string& text);                          // text_functions.cpp
std::vector<std::string_view> Chars(std::string_view text);               // text_functions.cpp

}  // namespace rv::formula::internal
