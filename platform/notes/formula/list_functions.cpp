// The list @functions: counts, subsets, @Implode, @Explode, @Replace, membership, @Transform.

#include "platform/notes/formula/function_impls.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/notes/formula/engine.h"
#include "platform/notes/formula/function_args.h"

namespace rv::formula::internal {
namespace {

constexpr double kSecondsPerDay = 86400.0;

bool SameElement(const List& a, std::size_t i, const List& b, std::size_t j) {
  if (a.type == Type::kText) return a.texts[i] == b.texts[j];
  return a.numbers[i] == b.numbers[j];
}

bool Contains(const List& list, const List& value, std::size_t i) {
  for (std::size_t j = 0; j < list.Size(); ++j) {
    if (SameElement(value, i, list, j)) return true;
  }
  return false;
}

}  // namespace

List FnElements(Evaluator& ev, const Node& call) {
  List source = Arg(ev, call, 0);
  // A single empty text is no value at all.
  if (source.type == Type::kText && source.texts.size() == 1 && source.texts[0].empty()) {
    return List::Number(0);
  }
  return List::Number(static_cast<double>(source.Size()));
}

List FnCount(Evaluator& ev, const Node& call) {
  return List::Number(static_cast<double>(Arg(ev, call, 0).Size()));
}

List FnSubset(Evaluator& ev, const Node& call) {
  List source = Arg(ev, call, 0);
  double n = std::trunc(Number1(Arg(ev, call, 1)));
  if (n == 0) return List::Error("The second argument to @Subset must not be zero");
  std::size_t size = source.Size();
  std::size_t take = std::min(size, Count(std::fabs(n)));
  std::size_t from = n > 0 ? 0 : size - take;
  List out;
  out.type = source.type;
  if (source.type == Type::kText) {
    out.texts.assign(source.texts.begin() + static_cast<std::ptrdiff_t>(from),
                     source.texts.begin() + static_cast<std::ptrdiff_t>(from + take));
  } else {
    out.numbers.assign(source.numbers.begin() + static_cast<std::ptrdiff_t>(from),
                       source.numbers.begin() + static_cast<std::ptrdiff_t>(from + take));
  }
  return out;
}

List FnImplode(Evaluator& ev, const Node& call) {
  List source = Arg(ev, call, 0);
  std::string separator = OptionalText(ev, call, 1, " ");
  const std::vector<std::string>& texts = Texts(source);
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += separator;
    out += texts[i];
    ev.Charge(texts[i].size() + separator.size());
  }
  return List::Text(std::move(out));
}

List FnExplode(Evaluator& ev, const Node& call) {
  List source = Arg(ev, call, 0);
  std::string separators = OptionalText(ev, call, 1, " ,;");
  bool include_empties = false, newline_separates = true;
  if (HasArg(call, 2)) include_empties = IsTrue(Arg(ev, call, 2));
  if (HasArg(call, 3)) newline_separates = IsTrue(Arg(ev, call, 3));
  if (newline_separates) separators += "\r\n";
  std::vector<std::string> out;
  for (const std::string& text : Texts(source)) {
    std::string current;
    bool after_cr = false;
    for (char c : text) {
      if (separators.find(c) != std::string::npos) {
        // CR LF is one line break.
        if (c == '\n' && after_cr && newline_separates) {
          after_cr = false;
          continue;
        }
        after_cr = c == '\r';
        if (include_empties || !current.empty()) out.push_back(std::move(current));
        current.clear();
        if (out.size() > kMaxListElements) return ev.Checked(List::Texts(std::move(out)));
        continue;
      }
      after_cr = false;
      current += c;
    }
    if (include_empties || !current.empty()) out.push_back(std::move(current));
  }
  ev.Charge(Bytes(out));
  return ev.Checked(List::Texts(std::move(out)));
}

List FnReplace(Evaluator& ev, const Node& call) {
  List source = Arg(ev, call, 0);
  List from = Arg(ev, call, 1);
  List to = Arg(ev, call, 2);
  if (from.type != source.type) Fail(kTextExpected);
  if (to.type != source.type) Fail(kTextExpected);
  List out = source;
  ev.Charge(source.Size() * from.Size());
  for (std::size_t i = 0; i < source.Size(); ++i) {
    for (std::size_t j = 0; j < from.Size(); ++j) {
      if (!SameElement(source, i, from, j)) continue;
      // A "from" without a matching "to" is replaced by the empty text.
      if (j < to.Size()) {
        if (out.type == Type::kText) {
          out.texts[i] = to.texts[j];
        } else {
          out.numbers[i] = to.numbers[j];
        }
      } else if (out.type == Type::kText) {
        out.texts[i].clear();
      }
      break;
    }
  }
  return out;
}

template <bool kMember>
List FnMember(Evaluator& ev, const Node& call) {
  List value = Arg(ev, call, 0);
  List list = Arg(ev, call, 1);
  if (value.type != list.type) Fail(value.type == Type::kText ? kTextExpected : kNumberExpected);
  ev.Charge(value.Size() * list.Size());
  for (std::size_t i = 0; i < value.Size(); ++i) {
    // @IsMember: all of them are in the list; @IsNotMember: none is.
    if (Contains(list, value, i) != kMember) return List::Bool(false);
  }
  return List::Bool(true);
}

List FnUnique(Evaluator& ev, const Node& call) {
  if (!HasArg(call, 0)) {
    // A new unique text: the user's initials and a stamp of the moment.
    static std::atomic<unsigned long long> counter{0};
    std::string common = NameAs("[CN]", ev.context().user_name);
    std::string prefix;
    for (char c : common) {
      if (std::isalpha(static_cast<unsigned char>(c)) && prefix.size() < 4) {
        prefix += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      }
    }
    while (prefix.size() < 4) prefix += 'X';
    auto stamp = static_cast<unsigned long long>(std::fabs(Now(ev)) * kSecondsPerDay * 100.0);
    stamp = stamp * 1315423911ull + counter.fetch_add(1) * 2654435761ull;
    static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string tail;
    for (int i = 0; i < 6; ++i) {
      tail += kDigits[stamp % 36];
      stamp /= 36;
    }
    return List::Text(prefix + "-" + tail);
  }
  List source = Arg(ev, call, 0);
  List out;
  out.type = source.type;
  ev.Charge(source.Size());
  if (source.type == Type::kText) {
    std::unordered_set<std::string> seen;
    for (const std::string& text : source.texts) {
      if (seen.insert(text).second) out.texts.push_back(text);
    }
  } else {
    std::unordered_set<double> seen;
    for (double n : source.numbers) {
      if (seen.insert(n).second) out.numbers.push_back(n);
    }
  }
  return out;
}

List FnMemberPosition(Evaluator& ev, const Node& call) {
  List value = Arg(ev, call, 0);
  List list = Arg(ev, call, 1);
  if (value.type != list.type) Fail(value.type == Type::kText ? kTextExpected : kNumberExpected);
  ev.Charge(list.Size());
  for (std::size_t j = 0; j < list.Size(); ++j) {
    if (SameElement(value, 0, list, j)) return List::Number(static_cast<double>(j + 1));
  }
  return List::Number(0);
}

List FnNothing(Evaluator&, const Node&) {
  List nothing = List::Text("");
  nothing.nothing = true;
  return nothing;
}

List FnTransform(Evaluator& ev, const Node& call) {
  List source = Arg(ev, call, 0);
  std::string name = UpperCase(Trim(Text1(Arg(ev, call, 1))));
  int slot = ev.SlotOf(name);
  List result;
  bool started = false;
  for (std::size_t i = 0; i < source.Size(); ++i) {
    List element;
    element.type = source.type;
    if (source.type == Type::kText) {
      element.texts.push_back(source.texts[i]);
    } else {
      element.numbers.push_back(source.numbers[i]);
    }
    ev.SetVariable(slot, std::move(element));
    List value = ev.Eval(call.children[2]);
    if (value.IsError()) return value;
    if (value.nothing) continue;
    if (!started) {
      result = std::move(value);
      started = true;
      continue;
    }
    if (value.type != result.type)
      Fail(result.type == Type::kText ? kTextExpected : kNumberExpected);
    if (result.Size() + value.Size() > kMaxListElements) {
      return List::Error("The list is too large (more than 65535 elements)");
    }
    ev.Charge(value.Weight());
    if (result.type == Type::kText) {
      for (std::string& text : value.texts) result.texts.push_back(std::move(text));
    } else {
      result.numbers.insert(result.numbers.end(), value.numbers.begin(), value.numbers.end());
    }
  }
  if (!started) return List::Text("");
  result.nothing = false;
  return result;
}

// The instances the table names.
template List FnMember<true>(Evaluator& ev, const Node& call);
template List FnMember<false>(Evaluator& ev, const Node& call);

}  // namespace rv::formula::internal
