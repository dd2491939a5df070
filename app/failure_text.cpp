#include "app/failure_text.h"

#include <new>

#include "base/failure.h"
#include "base/unicode.h"

namespace tarnwick {

namespace {

// The failure wrapped by this one, or null when it wraps none.
std::exception_ptr InnerOf(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::nested_exception& nested) {
    return nested.nested_ptr();
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

std::u16string MessageOf(const std::exception_ptr& failure) {
  if (!failure) return {};
  try {
    std::rethrow_exception(failure);
  } catch (const Failure& known) {
    return known.Message();
  } catch (const std::bad_alloc&) {
    // The library's own text names no cause a user would know.
    return u"Out of memory";
  } catch (const std::exception& other) {
    return DecodeUtf8Lenient(other.what());
  } catch (...) {
    return {};
  }
}

std::u16string FailureText(const std::exception_ptr& failure) {
  std::exception_ptr innermost = failure;
  for (std::exception_ptr inner = InnerOf(innermost); inner; inner = InnerOf(innermost)) {
    innermost = inner;
  }
  std::u16string text = MessageOf(innermost);
  if (text.empty()) text = MessageOf(failure);
  if (!text.empty() && text.back() > u'.') text.push_back(u'.');
  return text;
}

}  // namespace tarnwick
