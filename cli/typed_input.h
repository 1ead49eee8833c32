// Standard input typed at a Windows console, as a stream buffer of its UTF-8 text
// (platform::ReadTypedText), so that `zond hash` hashes a typed name as its UTF-8 bytes whatever
// the console's code page; main uses it only where platform::InputIsTyped().
#pragma once

#include <streambuf>
#include <string>

namespace zond::cli {

class TypedInputBuffer : public std::streambuf {
 protected:
  int_type underflow() override;

 private:
  std::string piece_;
};

}  // namespace zond::cli
