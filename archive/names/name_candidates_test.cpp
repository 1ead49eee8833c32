/*
 * Checks the splitting, spelling and joining of names on literal paths, with the two separators
 * mixed where the choice between them matters.
 */
#include "archive/names/name_candidates.h"

#include <gtest/gtest.h>

namespace zond {
namespace {

TEST(NameCandidates, PartsOfAName) {
  // The dot of folder "b.c" must not be taken for the extension's, and the case of ".Txt" has to
  // survive.
  EXPECT_EQ(NameExtension("a/b.c/d.Txt"), ".Txt");
  EXPECT_EQ(NameExtension("a.b/noext"), "");
  EXPECT_EQ(FolderOf("a\\b/c.txt"), "a\\b");
  EXPECT_EQ(FolderOf("c.txt"), "");
  EXPECT_EQ(FileNameOf("a\\b/c.txt"), "c.txt");
}

TEST(NameCandidates, VariantsAreTheOtherSeparatorAndLowerCase) {
  const struct {
    const char* name;
    std::vector<std::string> variants;
  } cases[] = {
      {"Tex\\Wall.DDS", {"Tex/Wall.DDS", "tex\\wall.dds", "tex/wall.dds"}},
      {"tex/wall.dds", {"tex\\wall.dds"}},
      {"wall.dds", {}},
      {"A/b\\c.txt", {"A/b/c.txt", "A\\b\\c.txt", "a/b\\c.txt", "a/b/c.txt", "a\\b\\c.txt"}},
      {"Snd\\\\x.wav", {"Snd//x.wav", "snd\\\\x.wav", "snd//x.wav", "Snd\\x.wav", "Snd/x.wav",
                          "snd\\x.wav", "snd/x.wav"}},
  };
  // Comparing whole vectors fixes the order of the variants as well as their number.
  for (const auto& c : cases) EXPECT_EQ(NameVariants(c.name), c.variants) << c.name;
}

TEST(NameCandidates, SuffixesAndPlacesInFolders) {
  EXPECT_EQ(NameSuffixes("data/tex/a.dds"), (std::vector<std::string_view>{"tex/a.dds", "a.dds"}));
  EXPECT_EQ(NameSuffixes("a.dds"), (std::vector<std::string_view>{}));
  EXPECT_EQ(InFolder("models\\ship", "hull.dds"), "models\\ship\\hull.dds");
  EXPECT_EQ(InFolder("models/ship", "hull.dds"), "models/ship/hull.dds");
  EXPECT_EQ(InFolder("models", "hull.dds"), "models/hull.dds");
  EXPECT_EQ(InFolder("models/ship", "tex/hull.dds", 1), "models/tex/hull.dds");
  // Two steps up from a two-folder path reach the top, which is allowed; the next case asks for
  // one step more than its folder has.
  EXPECT_EQ(InFolder("models/ship", "hull.dds", 2), "hull.dds");
  EXPECT_EQ(InFolder("models", "hull.dds", 2), std::nullopt) << "above the top";
  EXPECT_EQ(InFolder("", "hull.dds"), "hull.dds");
}

}  // namespace
}  // namespace zond
