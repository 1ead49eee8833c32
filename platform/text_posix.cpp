// Text on POSIX systems: paths are bytes, so names stay as they are; --name-encoding decodes
// through iconv from the C library.
#include "platform/text.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

#include "platform/failure.h"

namespace zond::platform {

std::string NameAsPathText(const std::string& name) { return name; }

std::vector<std::string> CommandLineArguments(int argc, const char* const* argv) {
  return std::vector<std::string>(argv, argv + argc);
}

struct TextDecoder::State {
  iconv_t cd;
  std::mutex mutex;  // one conversion state per decoder
};

TextDecoder::TextDecoder(const std::string& encoding) : state_(new State) {
  state_->cd = iconv_open("UTF-8", encoding.c_str());
  if (state_->cd == reinterpret_cast<iconv_t>(-1)) throw Failure(UnknownEncodingMessage(encoding));
}

TextDecoder::~TextDecoder() { iconv_close(state_->cd); }

std::string TextDecoder::ToUtf8(std::string_view text) const {
  static constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD
  std::lock_guard<std::mutex> lock(state_->mutex);
  iconv(state_->cd, nullptr, nullptr, nullptr, nullptr);  // the initial shift state
  std::string out;
  char buffer[256];
  char* in = const_cast<char*>(text.data());
  size_t in_left = text.size();
  while (in_left > 0) {
    char* put = buffer;
    size_t room = sizeof buffer;
    const size_t result = iconv(state_->cd, &in, &in_left, &put, &room);
    out.append(buffer, static_cast<size_t>(put - buffer));
    if (result == static_cast<size_t>(-1) && errno != E2BIG) {
      // EILSEQ or EINVAL (a sequence cut off at the end): one byte becomes U+FFFD.
      out += kReplacement;
      ++in, --in_left;
      iconv(state_->cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  char* put = buffer;
  size_t room = sizeof buffer;
  iconv(state_->cd, nullptr, nullptr, &put, &room);  // a stateful encoding's closing shift
  out.append(buffer, static_cast<size_t>(put - buffer));
  return WithoutNul(std::move(out));
}

struct TextEncoder::State {
  iconv_t cd;
  std::mutex mutex;
};

TextEncoder::TextEncoder(const std::string& encoding) : state_(new State) {
  state_->cd = iconv_open(encoding.c_str(), "UTF-8");
  if (state_->cd == reinterpret_cast<iconv_t>(-1)) throw Failure(UnknownEncodingMessage(encoding));
}

TextEncoder::~TextEncoder() { iconv_close(state_->cd); }

std::optional<std::string> TextEncoder::FromUtf8(std::string_view text) const {
  if (!IsUtf8(text)) return std::nullopt;
  std::lock_guard<std::mutex> lock(state_->mutex);
  iconv(state_->cd, nullptr, nullptr, nullptr, nullptr);
  std::string out;
  char buffer[256];
  char* in = const_cast<char*>(text.data());
  size_t in_left = text.size();
  for (bool closing = false;;) {
    char* put = buffer;
    size_t room = sizeof buffer;
    // Once the text is in, the call with no input writes a stateful encoding's closing shift.
    const size_t result = closing ? iconv(state_->cd, nullptr, nullptr, &put, &room)
                                  : iconv(state_->cd, &in, &in_left, &put, &room);
    out.append(buffer, static_cast<size_t>(put - buffer));
    if (result == static_cast<size_t>(-1) && errno != E2BIG) return std::nullopt;  // cannot write it
    if (result != static_cast<size_t>(-1) && closing) return out;
    if (in_left == 0) closing = true;
  }
}

}  // namespace zond::platform
