/*
 * Compares the message builders, the exception-to-text functions and the cleaning of system texts
 * with literal strings, so a change of wording or punctuation fails here. The failures are built
 * in place and wrapped by std::make_exception_ptr, so no real file error is needed. Only the last
 * test asks the running system for a text, and it checks properties because the wording differs
 * between systems.
 */
#include "platform/failure.h"

#include <gtest/gtest.h>

#include <new>

#include "platform/files.h"

namespace zond {
namespace {

TEST(CleanSystemText, RemovesTrailingBlanksControlsAndFullStops) {
  struct Case {
    const char* raw;
    const char* clean;
  } const cases[] = {
      {"Access is denied.\r\n", "Access is denied"},
      {"No such file or directory", "No such file or directory"},
      {"Trailing blanks   ", "Trailing blanks"},
      {"Stops...", "Stops"},
      {"Mixed. \t.\n", "Mixed"},
      {"Inner. stops\tand\r\nbreaks stay.", "Inner. stops\tand\r\nbreaks stay"},
      {"  Leading blanks stay", "  Leading blanks stay"},
      {"Bang!", "Bang!"},
      {"Non-ASCII \xE9\xE8.", "Non-ASCII \xE9\xE8"},
      {"", ""},
      {". \r\n.", ""},
  };
  for (const Case& c : cases) {
    // The result is a std::string, so this compares characters, not pointers; raw is printed
    // because the loop shares one line for all cases.
    EXPECT_EQ(CleanSystemText(c.raw), c.clean) << "raw: " << c.raw;
  }
}

TEST(FailureMessages, QuoteThePathAndAppendTheText) {
  EXPECT_EQ(CannotOpenFileMessage("C:\\a b\\x.zond", "Access is denied"),
            "Cannot open file \"C:\\a b\\x.zond\". Access is denied");
  EXPECT_EQ(CannotCreateFileMessage("/out/a.bin", "Permission denied"),
            "Cannot create file \"/out/a.bin\". Permission denied");
  EXPECT_EQ(UnsafeFileNameMessage("../x"), "Unsafe file name \"../x\"");
}

// The window shows what() alone; the command line shows the path and the reason around it.
TEST(DetailedFailureText, AddsThePathAndTheReasonWhereThereAreAny) {
  const struct {
    Failure failure;
    const char* detailed;
  } cases[] = {
      {Failure("Stream write error", "/out/a.bin", "No space left on device"),
       "/out/a.bin: Stream write error (No space left on device)"},
      {Failure("Stream read error", "", "Illegal seek"), "Stream read error (Illegal seek)"},
      {Failure("Invalid ZOND archive!", "doc.zip", ""), "doc.zip: Invalid ZOND archive!"},
      {Failure("Data error"), "Data error"},
  };
  for (const auto& c : cases) {
    // The static type here is Failure, so the pointer keeps path and reason; wrapped as a
    // std::runtime_error it would lose both.
    EXPECT_EQ(DetailedFailureText(std::make_exception_ptr(c.failure)), c.detailed);
    EXPECT_EQ(FailureText(std::make_exception_ptr(c.failure)), c.failure.what()) << "the window's";
  }
  EXPECT_EQ(FailureTextWithReason(std::make_exception_ptr(cases[0].failure)),
            "Stream write error (No space left on device)");
  // Neither this nor the next is a Failure, so both take the catch-all branch to FailureText.
  EXPECT_EQ(DetailedFailureText(std::make_exception_ptr(std::runtime_error("other"))), "other");
  EXPECT_EQ(DetailedFailureText(std::make_exception_ptr(std::bad_alloc())), "Out of memory");
}

TEST(SystemErrorText, IsCleanAndNotEmpty) {
  const std::string text = platform::SystemErrorText(2);  // ENOENT / ERROR_FILE_NOT_FOUND
  // Stops the test here, as an empty text would pass the next check without proving anything.
  ASSERT_FALSE(text.empty());
  // Cleaning a clean text changes nothing, so equality shows that no trailing stop or blank was
  // left.
  EXPECT_EQ(text, CleanSystemText(text));
}

}  // namespace
}  // namespace zond
