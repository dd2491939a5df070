#include "bench/reencode.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace tarnwick::bench {

std::string Reencode(std::string_view text, const char* from, const char* to) {
  iconv_t converter = iconv_open(to, from);
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    throw std::runtime_error(std::string("no conversion from ") + from + " to " + to);
  }
  std::string out;
  // GBK takes at most 2 bytes for UTF-8's 3, UTF-8 at most 3 for GBK's 2.
  out.resize(text.size() * 2 + 16);
  char* in = const_cast<char*>(text.data());  // iconv's signature; it reads only
  std::size_t inLeft = text.size();
  char* put = out.data();
  std::size_t outLeft = out.size();
  const std::size_t converted = iconv(converter, &in, &inLeft, &put, &outLeft);
  iconv_close(converter);
  if (converted == static_cast<std::size_t>(-1)) {
    throw std::runtime_error(std::string("text does not convert from ") + from + " to " + to);
  }
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace tarnwick::bench
