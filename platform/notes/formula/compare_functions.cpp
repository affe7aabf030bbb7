// Texts matched, compared and sorted: @Contains, @Like, @Matches, @Keywords, @Compare, @Sort.

#include "platform/notes/formula/function_impls.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/notes/formula/engine.h"
#include "platform/notes/formula/function_args.h"
#include "shared/value.h"

namespace rv::formula::internal {
namespace {

// One element of a compiled @Like or @Matches pattern.
struct MatchPiece {
  enum Kind { kChar, kAny, kStar, kSet } kind = kChar;
  std::string ch;                                           // kChar
  bool fold = false;                                        // kChar: without regard to case
  std::vector<std::pair<std::string, std::string>> ranges;  // kSet
  bool negated = false;                                     // kSet
  bool repeated = false;                                    // +X: any number of X
};

bool PieceMatches(const MatchPiece& piece, std::string_view c) {
  switch (piece.kind) {
    case MatchPiece::kAny:
    case MatchPiece::kStar:
      return true;
    case MatchPiece::kChar:
      return piece.fold ? LowerCase(c) == piece.ch : c == piece.ch;
    case MatchPiece::kSet: {
      bool in = false;
      for (const auto& range : piece.ranges) {
        if (c >= std::string_view(range.first) && c <= std::string_view(range.second)) in = true;
      }
      return in != piece.negated;
    }
  }
  return false;
}

// Whether the whole text matches the pieces. The positions the pattern can
// have reached are carried from piece to piece, so the work is text length
// times pattern length and nothing recurses.
bool MatchPieces(const std::vector<std::string_view>& s, const std::vector<MatchPiece>& pieces,
                 Evaluator& ev) {
  ev.Charge((s.size() + 1) * (pieces.size() + 1));
  std::vector<char> reached(s.size() + 1, 0), next(s.size() + 1, 0);
  reached[0] = 1;
  for (const MatchPiece& piece : pieces) {
    std::fill(next.begin(), next.end(), 0);
    if (piece.kind == MatchPiece::kStar || piece.repeated) {
      // Zero or more characters that the piece matches.
      for (std::size_t i = 0; i <= s.size(); ++i) {
        next[i] = reached[i] || (i > 0 && next[i - 1] && PieceMatches(piece, s[i - 1]));
      }
    } else {
      for (std::size_t i = 0; i < s.size(); ++i) {
        if (reached[i] && PieceMatches(piece, s[i])) next[i + 1] = 1;
      }
    }
    reached.swap(next);
  }
  return reached[s.size()] != 0;
}

// @Like: % any run, _ one character, the escape character before either
// takes it literally; case matters.
std::vector<MatchPiece> CompileLike(const std::vector<std::string_view>& p,
                                    const std::string& escape) {
  std::vector<MatchPiece> pieces;
  for (std::size_t j = 0; j < p.size(); ++j) {
    MatchPiece piece;
    if (!escape.empty() && p[j] == escape && j + 1 < p.size()) {
      piece.ch = std::string(p[++j]);
    } else if (p[j] == "%") {
      piece.kind = MatchPiece::kStar;
    } else if (p[j] == "_") {
      piece.kind = MatchPiece::kAny;
    } else {
      piece.ch = std::string(p[j]);
    }
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

// @Matches: ? one character, * any run, {set} one of (ranges a-z, ! for
// none of), +X any number of X, \X the character X; a leading ! negates the
// pattern, and | and & join patterns. Simple characters match without regard
// to case; characters in braces match exactly.
std::vector<MatchPiece> CompileMatch(const std::vector<std::string_view>& p) {
  std::vector<MatchPiece> pieces;
  std::size_t j = 0;
  while (j < p.size()) {
    MatchPiece piece;
    if (p[j] == "+" && j + 1 < p.size()) {
      piece.repeated = true;
      ++j;
    }
    if (p[j] == "\\" && j + 1 < p.size()) {
      piece.ch = LowerCase(p[j + 1]);
      piece.fold = true;
      j += 2;
    } else if (p[j] == "?") {
      piece.kind = MatchPiece::kAny;
      ++j;
    } else if (p[j] == "*") {
      piece.kind = MatchPiece::kStar;
      ++j;
    } else if (p[j] == "{") {
      piece.kind = MatchPiece::kSet;
      ++j;
      if (j < p.size() && p[j] == "!") {
        piece.negated = true;
        ++j;
      }
      while (j < p.size() && p[j] != "}") {
        std::string from(p[j]);
        std::string to = from;
        if (j + 2 < p.size() && p[j + 1] == "-" && p[j + 2] != "}") {
          to = std::string(p[j + 2]);
          j += 2;
        }
        piece.ranges.emplace_back(from, to);
        ++j;
      }
      if (j < p.size()) ++j;  // }
    } else {
      piece.ch = LowerCase(p[j]);
      piece.fold = true;
      ++j;
    }
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

// Splits a pattern at a joiner (| or &) outside braces and escapes.
std::vector<std::vector<std::string_view>> SplitPattern(const std::vector<std::string_view>& p,
                                                        std::string_view joiner) {
  std::vector<std::vector<std::string_view>> parts(1);
  int depth = 0;
  for (std::size_t j = 0; j < p.size(); ++j) {
    if (p[j] == "\\" && j + 1 < p.size()) {
      parts.back().push_back(p[j]);
      parts.back().push_back(p[++j]);
      continue;
    }
    if (p[j] == "{") ++depth;
    if (p[j] == "}" && depth > 0) --depth;
    if (depth == 0 && p[j] == joiner) {
      parts.emplace_back();
      continue;
    }
    parts.back().push_back(p[j]);
  }
  return parts;
}

bool MatchesPattern(const std::vector<std::string_view>& text, const std::string& pattern,
                    Evaluator& ev) {
  // Alternatives joined by |, each made of patterns joined by & that must
  // all match.
  for (const auto& alternative : SplitPattern(Chars(pattern), "|")) {
    bool all = true;
    for (auto part : SplitPattern(alternative, "&")) {
      bool negate = !part.empty() && part[0] == "!";
      if (negate) part.erase(part.begin());
      if (MatchPieces(text, CompileMatch(part), ev) == negate) {
        all = false;
        break;
      }
    }
    if (all) return true;
  }
  return false;
}

// Options of @Compare and @Sort.
struct Collation {
  bool case_sensitive = true;
  bool accent_sensitive = true;
  bool descending = false;
  bool custom = false;
};

Collation ReadCollation(const List& options, std::string_view function) {
  Collation collation;
  for (std::size_t i = 0; i < options.Size(); ++i) {
    std::string option = Keyword(options, i);
    if (option == "[DESCENDING]") {
      collation.descending = true;
    } else if (option == "[ASCENDING]") {
      collation.descending = false;
    } else if (option == "[CASEINSENSITIVE]") {
      collation.case_sensitive = false;
    } else if (option == "[CASESENSITIVE]") {
      collation.case_sensitive = true;
    } else if (option == "[ACCENTINSENSITIVE]") {
      collation.accent_sensitive = false;
    } else if (option == "[ACCENTSENSITIVE]") {
      collation.accent_sensitive = true;
    } else if (option == "[CUSTOMSORT]") {
      collation.custom = true;
    } else if (option == "[PITCHSENSITIVE]" || option == "[PITCHINSENSITIVE]" || option.empty()) {
      // Pitch matters only for Asian characters, which we collate by code.
    } else {
      Fail("Unsupported keyword for @" + std::string(function) + ": " + option);
    }
  }
  return collation;
}

}  // namespace

template <Match kMatch>
List FnMatch(Evaluator& ev, const Node& call) {
  List source = Arg(ev, call, 0);
  List what = Arg(ev, call, 1);
  const std::vector<std::string>& texts = Texts(source);
  const std::vector<std::string>& subs = Texts(what);
  std::uint64_t work = 0;
  bool found = false;
  for (const std::string& text : texts) {
    for (const std::string& sub : subs) {
      work += text.size() + sub.size() + 1;
      if (kMatch == Match::kContains) {
        found = text.find(sub) != std::string::npos;
      } else if (kMatch == Match::kBegins) {
        found = text.compare(0, sub.size(), sub) == 0 && sub.size() <= text.size();
      } else {
        found = sub.size() <= text.size() &&
                text.compare(text.size() - sub.size(), sub.size(), sub) == 0;
      }
      if (found) break;
    }
    if (found) break;
  }
  ev.Charge(work);
  return List::Bool(found);
}

List FnLike(Evaluator& ev, const Node& call) {
  List source = Arg(ev, call, 0);
  List pattern = Arg(ev, call, 1);
  std::string escape = Substr(OptionalText(ev, call, 2), 0, 1);
  std::vector<std::vector<MatchPiece>> patterns;
  for (const std::string& p : Texts(pattern)) patterns.push_back(CompileLike(Chars(p), escape));
  // Any element of the text like any of the patterns.
  for (const std::string& text : Texts(source)) {
    std::vector<std::string_view> s = Chars(text);
    for (const std::vector<MatchPiece>& pieces : patterns) {
      if (MatchPieces(s, pieces, ev)) return List::Bool(true);
    }
  }
  return List::Bool(false);
}

List FnMatches(Evaluator& ev, const Node& call) {
  List source = Arg(ev, call, 0);
  List pattern = Arg(ev, call, 1);
  for (const std::string& text : Texts(source)) {
    std::vector<std::string_view> s = Chars(text);
    for (const std::string& p : Texts(pattern)) {
      if (MatchesPattern(s, p, ev)) return List::Bool(true);
    }
  }
  return List::Bool(false);
}

List FnCompare(Evaluator& ev, const Node& call) {
  List left = Arg(ev, call, 0);
  List right = Arg(ev, call, 1);
  Collation collation;
  if (HasArg(call, 2)) collation = ReadCollation(Arg(ev, call, 2), "Compare");
  const std::vector<std::string>& a = Texts(left);
  const std::vector<std::string>& b = Texts(right);
  std::size_t n = std::max(a.size(), b.size());
  std::vector<double> out;
  for (std::size_t k = 0; k < n; ++k) {
    const std::string& x = a[std::min(k, a.size() - 1)];
    const std::string& y = b[std::min(k, b.size() - 1)];
    ev.Charge(1 + std::min(x.size(), y.size()));
    out.push_back(CompareTextAs(x, y, collation.case_sensitive, collation.accent_sensitive));
  }
  return List::Numbers(std::move(out));
}

List FnKeywords(Evaluator& ev, const Node& call) {
  List text = Arg(ev, call, 0);
  List keywords = Arg(ev, call, 1);
  std::string separators = OptionalText(ev, call, 2, "?. ,!;:[](){}\"<>");
  const std::vector<std::string>& texts = Texts(text);
  std::vector<std::string> out;
  if (separators.empty()) {
    // No separators: any run of characters that is a keyword counts.
    for (const std::string& keyword : Texts(keywords)) {
      for (const std::string& t : texts) {
        ev.Charge(t.size() + keyword.size());
        if (!keyword.empty() && t.find(keyword) != std::string::npos) {
          out.push_back(keyword);
          break;
        }
      }
    }
  } else {
    // The words of the text; a keyword must match one exactly.
    std::unordered_set<std::string> words;
    for (const std::string& t : texts) {
      std::string word;
      for (char c : t) {
        if (separators.find(c) != std::string::npos) {
          if (!word.empty()) words.insert(word);
          word.clear();
        } else {
          word += c;
        }
      }
      if (!word.empty()) words.insert(word);
    }
    ev.Charge(words.size());
    for (const std::string& keyword : Texts(keywords)) {
      if (words.count(keyword)) out.push_back(keyword);
    }
  }
  ev.Charge(Bytes(out));
  return List::Texts(std::move(out));
}

List FnSort(Evaluator& ev, const Node& call) {
  List source = Arg(ev, call, 0);
  Collation collation;
  if (HasArg(call, 1)) collation = ReadCollation(Arg(ev, call, 1), "Sort");
  std::size_t n = source.Size();
  if (collation.custom) {
    // [CUSTOMSORT]: the expression says, with $A and $B set, whether $A
    // belongs after $B. An insertion sort keeps equal elements in order and
    // cannot go wrong whatever the expression answers.
    if (!HasArg(call, 2)) Fail("@Sort with [CUSTOMSORT] needs an expression");
    int slot_a = ev.SlotOf("$A"), slot_b = ev.SlotOf("$B");
    auto element = [&](std::size_t i) {
      List one;
      one.type = source.type;
      if (source.type == Type::kText) {
        one.texts.push_back(source.texts[i]);
      } else {
        one.numbers.push_back(source.numbers[i]);
      }
      return one;
    };
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < n; ++i) {
      std::size_t at = order.size();
      while (at > 0) {
        ev.Charge(kLoopTurnWork);
        ev.SetVariable(slot_a, element(order[at - 1]));
        ev.SetVariable(slot_b, element(i));
        List after = ev.Eval(call.children[2]);
        if (after.IsError()) return after;
        // @True or a number above zero: $A is the greater one.
        if (after.type != Type::kNumber) Fail(kNumberExpected);
        if (!(after.numbers[0] > 0)) break;
        --at;
      }
      order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), i);
    }
    List out;
    out.type = source.type;
    for (std::size_t i : order) {
      if (source.type == Type::kText) {
        out.texts.push_back(source.texts[i]);
      } else {
        out.numbers.push_back(source.numbers[i]);
      }
    }
    return out;
  }
  ev.Charge(n * 16);
  if (source.type == Type::kText) {
    std::stable_sort(
        source.texts.begin(), source.texts.end(), [&](const std::string& a, const std::string& b) {
          int order = CompareTextAs(a, b, collation.case_sensitive, collation.accent_sensitive);
          return collation.descending ? order > 0 : order < 0;
        });
  } else {
    std::stable_sort(source.numbers.begin(), source.numbers.end(),
                     [&](double a, double b) { return collation.descending ? a > b : a < b; });
  }
  return source;
}

// The instances the table names.
template List FnMatch<Match::kBegins>(Evaluator& ev, const Node& call);
template List FnMatch<Match::kContains>(Evaluator& ev, const Node& call);
template List FnMatch<Match::kEnds>(Evaluator& ev, const Node& call);

}  // namespace rv::formula::internal
