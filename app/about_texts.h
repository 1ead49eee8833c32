// The About window's own texts: the authorship line and the web address of its link (the
// address the link opens is the label's text, so this is the one place that names it).
#pragma once

namespace zond {

inline constexpr char kAuthorshipLine[] = "(c) 2026 Halvorn ZOND Unpacker contributors";
inline constexpr char kWebAddress[] = "https://zond-unpacker.example.org/";

}  // namespace zond
