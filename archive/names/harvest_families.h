// The families of candidates that a harvest's rounds after the reading try, one method a
// function: each gives the jobs (one family each, tried on one worker) for what the round has
// new. Internal to the harvest.
#pragma once

#include <string>
#include <vector>

#include "archive/names/harvest_state.h"

namespace zond::harvest {

// The kept strings under each root (a root ends in its separator), those marked kWritten or
// the others; with `extensions`, the extension-less ones with the extensions of the folder
// they land in instead.
std::vector<FamilyJob> RootJobs(const RoundView& view, const std::vector<std::string>& roots,
                                bool extensions, bool written);
// The roots that the leading folders of the kept strings marked kWritten give
// ("data/core/images/flags/" gives "data/", "data/core/", ...), those that lead the most
// strings first.
std::vector<std::string> DataRoots(const RoundView& view);
// The relative strings of the entries, now named, in their folders.
std::vector<FamilyJob> HolderJobs(const RoundView& view, const std::vector<uint32_t>& entries);
// In each folder, the known names' stems with the folder's other extensions.
std::vector<FamilyJob> SiblingJobs(const RoundView& view, const std::vector<std::string>& folders);
// The numbers of each name counted up and down until a run of misses.
std::vector<FamilyJob> SeriesJobs(const RoundView& view, const std::vector<std::string>& names);
// Each member of a built-in vocabulary that a name holds, replaced by the others.
std::vector<FamilyJob> VocabularyJobs(const RoundView& view, const std::vector<std::string>& names);
// In each folder, each word of a known name replaced by the words its names hold there.
std::vector<FamilyJob> ShapeJobs(const RoundView& view, const std::vector<std::string>& folders);
// Below each parent folder, the file names of each folder it holds tried in the others.
std::vector<FamilyJob> CousinJobs(const RoundView& view, const std::vector<std::string>& parents);
// In each folder, the known names' stems and the folder's own name ("ball/lava/lava") with
// each written string that ends a name ("-solid.sol").
std::vector<FamilyJob> AffixJobs(const RoundView& view, const std::vector<std::string>& folders);
// The tokens of the text entries, now named, as names in their folders.
std::vector<FamilyJob> StemJobs(const RoundView& view, const std::vector<uint32_t>& entries);
// The words given, as names in each folder.
std::vector<FamilyJob> WordJobs(const RoundView& view, const std::vector<std::string>& words,
                                const std::vector<std::string>& folders);

}  // namespace zond::harvest
