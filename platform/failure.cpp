// The failure messages of the tool and the cleaning of the system's error texts.
#include "platform/failure.h"

#include <new>

namespace zond {

std::string CannotOpenFileMessage(const std::string& absolute_path, const std::string& system_text) {
  return "Cannot open file \"" + absolute_path + "\". " + system_text;
}

std::string CannotCreateFileMessage(const std::string& absolute_path, const std::string& system_text) {
  return "Cannot create file \"" + absolute_path + "\". " + system_text;
}

std::string UnknownEncodingMessage(const std::string& encoding) {
  return "Unknown name encoding \"" + encoding + "\"";
}

std::string UnsafeFileNameMessage(const std::string& resolved_name) {
  return "Unsafe file name \"" + resolved_name + "\"";
}

std::string FailureText(std::exception_ptr failure) {
  try {
    // An exception_ptr cannot be inspected directly, so the failure is thrown again and sorted by
    // type; it must not be null.
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    // Stands ahead of std::exception, its base class, which would otherwise catch it and give the
    // library's own what().
    return kOutOfMemory;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown error";
  }
}

std::string FailureTextWithReason(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const Failure& e) {
    return e.reason().empty() ? std::string(e.what()) : std::string(e.what()) + " (" + e.reason() + ")";
  } catch (...) {
    // Not a Failure: the same exception goes on to FailureText, which picks the text by type.
    return FailureText(std::current_exception());
  }
}

std::string DetailedFailureText(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const Failure& e) {
    // current_exception() is the Failure caught here, so the nested call adds the reason and just
    // the path is left to put in front.
    const std::string text = FailureTextWithReason(std::current_exception());
    return e.path().empty() ? text : e.path() + ": " + text;
  } catch (...) {
    return FailureText(std::current_exception());
  }
}

std::string CleanSystemText(std::string text) {
  // System texts end in ".\r\n" (Windows) or carry stray blanks; the message adds its own stop.
  while (!text.empty()) {
    // Unsigned, because bytes from 0x80 up are negative where char is signed; they would compare
    // below ' ' and be stripped from the end of non-ASCII text.
    const unsigned char last = static_cast<unsigned char>(text.back());
    if (last > ' ' && last != '.' && last != 0x7F) break;
    text.pop_back();
  }
  return text;
}

}  // namespace zond
