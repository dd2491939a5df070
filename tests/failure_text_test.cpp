// The text of the failure display: innermost message, full stop rule.
#include "app/failure_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

#include "base/failure.h"

namespace tarnwick::test {
namespace {

struct TextCase {
  const char* Name;
  std::function<void()> Raise;
  std::u16string Expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in its messages;
// without it a row would show as a dump of its bytes.
void PrintTo(const TextCase& row, std::ostream* out) { *out << row.Name; }

// Catches whatever raise throws, of any type, so the int thrown by the last row is kept just like
// the exceptions. The pointer keeps the thrown object alive after the handler ends, and is null
// when raise returns normally.
std::exception_ptr Raised(const std::function<void()>& raise) {
  try {
    raise();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

// Raises outer wrapping inner, as std::throw_with_nested makes it.
void RaiseNested(const std::u16string& outer, const std::function<void()>& inner) {
  try {
    inner();
  } catch (...) {
    // std::throw_with_nested captures the exception being handled, so it has to run inside this
    // handler. When inner returns without throwing, outer is not raised either.
    std::throw_with_nested(Failure(outer));
  }
}

class FailureTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(FailureTextTest, GivesTheTextOfTheBox) {
  EXPECT_EQ(FailureText(Raised(GetParam().Raise)), GetParam().Expected);
}

// The rows pin the rule on both sides of the full stop, U+002E: '!' is U+0021, ')' is U+0029 and
// '-' is U+002D, all below it, while '/' is U+002F, just above.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailureTextTest,
    testing::Values(
        TextCase{"LetterGetsAFullStop", [] { throw Failure(u"Stream read error"); },
                 u"Stream read error."},
        TextCase{"FullStopStays", [] { throw Failure(u"Done."); }, u"Done."},
        TextCase{"ClosingParenthesisBelowTheFullStopStays", [] { throw Failure(u"(x)"); }, u"(x)"},
        TextCase{"HyphenBelowTheFullStopStays", [] { throw Failure(u"a-"); }, u"a-"},
        TextCase{"ExclamationBelowTheFullStopStays", [] { throw Failure(u"Stop!"); }, u"Stop!"},
        TextCase{"SlashAboveTheFullStopGetsOne", [] { throw Failure(u"a/"); }, u"a/."},
        TextCase{"DigitGetsAFullStop", [] { throw Failure(u"code 5"); }, u"code 5."},
        TextCase{"ChineseGetsAFullStop", [] { throw Failure(u"数值"); }, u"数值."},
        TextCase{"EmptyStaysEmpty", [] { throw Failure(u""); }, u""},
        TextCase{"InnermostOfTwo", [] { RaiseNested(u"outer", [] { throw Failure(u"inner"); }); },
                 u"inner."},
        TextCase{"InnermostOfThree",
                 [] {
                   // The inner call wraps deepest in middle, and this one wraps that in outer, so
                   // the expected text lies two levels down.
                   RaiseNested(u"outer",
                               [] { RaiseNested(u"middle", [] { throw Failure(u"deepest"); }); });
                 },
                 u"deepest."},
        TextCase{"EmptyInnermostGivesTheOuter",
                 [] { RaiseNested(u"outer", [] { throw Failure(u""); }); }, u"outer."},
        TextCase{"StandardExceptionAsUtf8",
                 [] { throw std::runtime_error("\xE6\x95\xB0\xE5\x80\xBC bad"); }, u"数值 bad."},
        TextCase{"OutOfMemory", [] { throw std::bad_alloc(); }, u"Out of memory."},
        TextCase{"InnermostOutOfMemory",
                 [] { RaiseNested(u"outer", [] { throw std::bad_alloc(); }); }, u"Out of memory."},
        TextCase{"NonExceptionIsEmpty", [] { throw 5; }, u""}));

}  // namespace
}  // namespace tarnwick::test
