// @If, @Do, @Set, @Return, @Select, the loops, @Eval, and constants such as @True and @Error.

#include "platform/notes/formula/function_impls.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>

#include "platform/notes/formula/engine.h"
#include "platform/notes/formula/formula.h"
#include "platform/notes/formula/function_args.h"

namespace rv::formula::internal {
namespace {

void Turn(Evaluator& ev) { ev.Charge(kLoopTurnWork); }

bool Condition(Evaluator& ev, const Node& node) {
  List value = ev.Eval(node);
  if (value.IsError()) throw PropagatedError{std::move(value)};
  return IsTrue(value);
}

}  // namespace

List FnIf(Evaluator& ev, const Node& call) {
  std::size_t n = call.children.size();
  for (std::size_t i = 0; i + 1 < n; i += 2) {
    List condition = Arg(ev, call, i);
    if (IsTrue(condition)) return ev.Eval(call.children[i + 1]);
  }
  return ev.Eval(call.children[n - 1]);
}

List FnDo(Evaluator& ev, const Node& call) {
  List last;
  for (const Node& child : call.children) last = ev.Eval(child);
  return last;
}

List FnReturn(Evaluator& ev, const Node& call) { throw ReturnSignal{ev.Eval(call.children[0])}; }

List FnSet(Evaluator& ev, const Node& call) {
  List name = Arg(ev, call, 0);
  List value = ev.Eval(call.children[1]);
  ev.SetVariable(ev.SlotOf(UpperCase(Text1(name))), value);
  return value;
}

List FnTrue(Evaluator&, const Node&) { return List::Bool(true); }
List FnFalse(Evaluator&, const Node&) { return List::Bool(false); }

List FnFailure(Evaluator& ev, const Node& call) { return Arg(ev, call, 0); }

List FnError(Evaluator&, const Node&) { return List::Error("ERROR"); }

List FnIsError(Evaluator& ev, const Node& call) {
  return List::Bool(ev.Eval(call.children[0]).IsError());
}

template <Type kType>
List FnIsType(Evaluator& ev, const Node& call) {
  return List::Bool(ev.Eval(call.children[0]).type == kType);
}

List FnNewLine(Evaluator&, const Node&) { return List::Text("\n"); }

List FnSelect(Evaluator& ev, const Node& call) {
  double n = std::trunc(Number1(Arg(ev, call, 0)));
  std::size_t choices = call.children.size() - 1;
  // Numbers past the last value choose the last one, below one the first.
  std::size_t pick = !(n >= 1)                          ? 1
                     : n > static_cast<double>(choices) ? choices
                                                        : static_cast<std::size_t>(n);
  return ev.Eval(call.children[pick]);
}

List FnFor(Evaluator& ev, const Node& call) {
  ev.Eval(call.children[0]);
  while (Condition(ev, call.children[1])) {
    Turn(ev);
    for (std::size_t i = 3; i < call.children.size(); ++i) ev.Eval(call.children[i]);
    ev.Eval(call.children[2]);
  }
  return List::Bool(true);
}

List FnWhile(Evaluator& ev, const Node& call) {
  while (Condition(ev, call.children[0])) {
    Turn(ev);
    for (std::size_t i = 1; i < call.children.size(); ++i) ev.Eval(call.children[i]);
  }
  return List::Bool(true);
}

List FnDoWhile(Evaluator& ev, const Node& call) {
  std::size_t last = call.children.size() - 1;
  do {
    Turn(ev);
    for (std::size_t i = 0; i < last; ++i) ev.Eval(call.children[i]);
  } while (Condition(ev, call.children[last]));
  return List::Bool(true);
}

List FnEval(Evaluator& ev, const Node& call) {
  List source = Arg(ev, call, 0);
  if (ev.depth() >= kMaxEvalNesting) Fail("@Eval is nested too deeply");
  // Each text is a formula; the value of the last one is the result.
  List result = List::Text("");
  for (const std::string& text : Texts(source)) {
    Program program;
    SyntaxError error;
    if (!Parse(text, &program, &error)) Fail("@Eval: " + error.message);
    Evaluator inner(program, ev.context(), &ev);
    result = inner.RunStatements();
    ev.AdoptWork(inner);
    if (result.IsError()) return result;
  }
  return result;
}

List FnCheckFormulaSyntax(Evaluator& ev, const Node& call) {
  std::string text = Text1(Arg(ev, call, 0));
  Program program;
  SyntaxError error;
  if (Parse(text, &program, &error)) return List::Text("1");
  // The message, the position and the text in error, as Notes lists them.
  std::size_t offset = std::min(error.offset, text.size());
  std::string rest = text.substr(offset);
  std::size_t end = rest.find_first_of(";\r\n");
  return List::Texts({error.message, "1", std::to_string(CharCount(text.substr(0, offset)) + 1),
                      "0", rest.substr(0, end), "0"});
}

List FnIfError(Evaluator& ev, const Node& call) {
  List value = ev.Eval(call.children[0]);
  if (!value.IsError()) return value;
  if (HasArg(call, 1)) return ev.Eval(call.children[1]);
  return List::Text("");
}

List FnIsNull(Evaluator& ev, const Node& call) {
  // An error value is not null: it gives 0 rather than the error.
  List value = ev.Eval(call.children[0]);
  return List::Bool(value.type == Type::kText && value.texts.size() == 1 && value.texts[0].empty());
}

// The instances the table names.
template List FnIsType<Type::kNumber>(Evaluator& ev, const Node& call);
template List FnIsType<Type::kText>(Evaluator& ev, const Node& call);
template List FnIsType<Type::kTime>(Evaluator& ev, const Node& call);

}  // namespace rv::formula::internal
