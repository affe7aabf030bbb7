// Numbers: @Min, @Max, @Sum, rounding, arithmetic, the mathematical functions, @Random.

#include "platform/notes/formula/function_impls.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/notes/formula/engine.h"
#include "platform/notes/formula/function_args.h"
#include "shared/value.h"

namespace rv::formula::internal {
namespace {

template <typename F>
List PairLists(Evaluator& ev, const List& a, const List& b, F f) {
  const std::vector<double>& x = Numbers(a);
  const std::vector<double>& y = Numbers(b);
  std::size_t n = std::max(x.size(), y.size());
  std::vector<double> out;
  out.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    out.push_back(f(x[std::min(k, x.size() - 1)], y[std::min(k, y.size() - 1)]));
  }
  ev.Charge(n);
  return List::Numbers(std::move(out));
}

template <typename F>
List PairNumbers(Evaluator& ev, const Node& call, F f) {
  List a = Arg(ev, call, 0);
  List b = Arg(ev, call, 1);
  return PairLists(ev, a, b, f);
}

double Finite(double value) {
  if (!std::isfinite(value)) Fail("The result is out of range");
  return value;
}

}  // namespace

template <bool kMin>
List FnMinMax(Evaluator& ev, const Node& call) {
  List first = Arg(ev, call, 0);
  if (first.type != Type::kNumber && first.type != Type::kTime) Fail(kNumberExpected);
  auto pick = [](double a, double b) { return kMin ? std::min(a, b) : std::max(a, b); };
  if (call.children.size() == 1) {
    double best = first.numbers[0];
    for (double n : first.numbers) best = pick(best, n);
    List out = first;
    out.numbers.assign(1, best);
    return out;
  }
  List second = Arg(ev, call, 1);
  if (second.type != first.type) Fail(kNumberExpected);
  std::size_t n = std::max(first.Size(), second.Size());
  List out;
  out.type = first.type;
  for (std::size_t k = 0; k < n; ++k) {
    out.numbers.push_back(pick(first.numbers[std::min(k, first.Size() - 1)],
                               second.numbers[std::min(k, second.Size() - 1)]));
  }
  ev.Charge(n);
  return out;
}

List FnSum(Evaluator& ev, const Node& call) {
  double sum = 0;
  for (std::size_t i = 0; i < call.children.size(); ++i) {
    List value = Arg(ev, call, i);
    for (double n : Numbers(value)) sum += n;
  }
  return List::Number(sum);
}

List FnAbs(Evaluator& ev, const Node& call) {
  return MapNumbers(ev, Arg(ev, call, 0), [](double n) { return std::fabs(n); });
}

List FnInteger(Evaluator& ev, const Node& call) {
  return MapNumbers(ev, Arg(ev, call, 0), [](double n) { return std::trunc(n); });
}

List FnRound(Evaluator& ev, const Node& call) {
  List value = Arg(ev, call, 0);
  double factor = 1;
  if (HasArg(call, 1)) factor = Number1(Arg(ev, call, 1));
  if (factor == 0) factor = 1;
  return MapNumbers(ev, value, [&](double n) { return std::round(n / factor) * factor; });
}

List FnModulo(Evaluator& ev, const Node& call) {
  List numbers = Arg(ev, call, 0);
  List divisors = Arg(ev, call, 1);
  for (double d : Numbers(divisors)) {
    // A zero divisor makes the result an error value.
    if (d == 0) return List::Error("Division by zero");
  }
  // The remainder keeps the sign of the number divided.
  return PairLists(ev, numbers, divisors, [](double n, double d) { return std::fmod(n, d); });
}

List FnPower(Evaluator& ev, const Node& call) {
  List base = Arg(ev, call, 0);
  List exponent = Arg(ev, call, 1);
  Numbers(base);
  Numbers(exponent);
  try {
    return PairLists(ev, base, exponent, [](double b, double e) {
      if (b < 0 && e != std::trunc(e)) Fail("The result is out of range");
      return Finite(std::pow(b, e));
    });
  } catch (const EvalFailure& failure) {
    // A result outside the numbers is an error value, as for @Sqrt.
    return List::Error(failure.message);
  }
}

template <double (*kMath)(double)>
List FnMath(Evaluator& ev, const Node& call) {
  List value = Arg(ev, call, 0);
  try {
    return MapNumbers(ev, value, [](double n) { return Finite(kMath(n)); });
  } catch (const EvalFailure& failure) {
    // A number outside the function's domain gives an error value.
    if (value.type != Type::kNumber) throw;
    return List::Error(failure.message);
  }
}

double SqrtOf(double n) {
  if (n < 0) Fail("Cannot take the square root of a negative number");
  return std::sqrt(n);
}
double LnOf(double n) {
  if (n <= 0) Fail("Cannot take the logarithm of zero or a negative number");
  return std::log(n);
}
double LogOf(double n) {
  if (n <= 0) Fail("Cannot take the logarithm of zero or a negative number");
  return std::log10(n);
}
double ExpOf(double n) { return std::exp(n); }
double SinOf(double n) { return std::sin(n); }
double CosOf(double n) { return std::cos(n); }
double TanOf(double n) { return std::tan(n); }
double ATanOf(double n) { return std::atan(n); }
double ASinOf(double n) {
  if (n < -1 || n > 1) Fail("The value is out of range for @ASin");
  return std::asin(n);
}
double ACosOf(double n) {
  if (n < -1 || n > 1) Fail("The value is out of range for @ACos");
  return std::acos(n);
}
double SignOf(double n) { return n > 0 ? 1.0 : n < 0 ? -1.0 : 0.0; }

List FnATan2(Evaluator& ev, const Node& call) {
  return PairNumbers(ev, call, [](double x, double y) { return std::atan2(y, x); });
}

List FnPi(Evaluator&, const Node&) { return List::Number(3.14159265358979323846); }

List FnRandom(Evaluator& ev, const Node&) {
  // A fresh number in [0, 1) on every call, seeded from the clock.
  static std::atomic<std::uint64_t> state{0};
  std::uint64_t seed = state.load();
  if (seed == 0) seed = static_cast<std::uint64_t>(std::fabs(Now(ev)) * 1e6) | 1u;
  seed ^= seed << 13;
  seed ^= seed >> 7;
  seed ^= seed << 17;
  state.store(seed);
  return List::Number(static_cast<double>(seed >> 11) / 9007199254740992.0);
}

List FnFloatEq(Evaluator& ev, const Node& call) {
  double a = Number1(Arg(ev, call, 0));
  double b = Number1(Arg(ev, call, 1));
  double epsilon = HasArg(call, 2) ? Number1(Arg(ev, call, 2)) : 0.0001;
  return List::Bool(std::fabs(a - b) < epsilon);
}

List FnToNumber(Evaluator& ev, const Node& call) {
  List value = Arg(ev, call, 0);
  if (value.type == Type::kNumber) return value;
  if (value.type != Type::kText) Fail(kNumberExpected);
  std::vector<double> out;
  for (const std::string& text : value.texts) {
    std::optional<double> number = TextToNumber(Trim(text), ev.locale());
    if (!number) Fail("The value cannot be converted to a Number");
    out.push_back(*number);
  }
  ev.Charge(out.size());
  return List::Numbers(std::move(out));
}

// The instances the table names.
template List FnMinMax<true>(Evaluator& ev, const Node& call);
template List FnMinMax<false>(Evaluator& ev, const Node& call);
template List FnMath<ACosOf>(Evaluator& ev, const Node& call);
template List FnMath<ASinOf>(Evaluator& ev, const Node& call);
template List FnMath<ATanOf>(Evaluator& ev, const Node& call);
template List FnMath<CosOf>(Evaluator& ev, const Node& call);
template List FnMath<ExpOf>(Evaluator& ev, const Node& call);
template List FnMath<LnOf>(Evaluator& ev, const Node& call);
template List FnMath<LogOf>(Evaluator& ev, const Node& call);
template List FnMath<SignOf>(Evaluator& ev, const Node& call);
template List FnMath<SinOf>(Evaluator& ev, const Node& call);
template List FnMath<SqrtOf>(Evaluator& ev, const Node& call);
template List FnMath<TanOf>(Evaluator& ev, const Node& call);

}  // namespace rv::formula::internal
