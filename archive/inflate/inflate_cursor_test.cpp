/*
 * Runs zlib's cursor and, where the build has one, the fast cursor over small streams held in
 * memory, replacing the cursor after every call that leaves it going. Each replacement comes from
 * Mark and Resume, so state lost on the way shows in the bytes, the count or the ending. The
 * streams differ in where their blocks fall, the piece sizes in how often the cursor is replaced.
 */
#include "archive/inflate/inflate_cursor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "archive/inflate/fast_inflate.h"
#include "archive/testing/zlib_fixtures.h"

namespace zond {
namespace {

using testing::CompressibleBytes;
using testing::IncompressibleBytes;
using testing::ZlibCompress;

// A cursor taken up again from an access point made after every piece (blocks ending within
// a piece, at its end, a trailer still to come) gives the stream's bytes and its end, as one
// cursor that never stops does.
TEST(InflateCursor, GoesOnFromAPointMadeAfterAnyPiece) {
  const std::string text = CompressibleBytes(20000, 31);
  const std::string noise = IncompressibleBytes(12000, 32);
  const struct {
    const char* what;
    std::string content;
    std::string packed;
  } streams[] = {
      {"one byte", "x", ZlibCompress("x")},
      {"text", text, ZlibCompress(text)},
      {"a block every 777 bytes", text, testing::ZlibCompressInBlocks(text, 777)},
      {"a block every byte", text.substr(0, 300), testing::ZlibCompressInBlocks(text.substr(0, 300), 1, 9)},
      {"stored blocks between others", noise, testing::ZlibCompressInBlocks(noise, 3000, 1)},
  };
  for (const auto& s : streams) {
    for (const size_t piece : {size_t{1}, size_t{777}, size_t{65536}}) {
      for (const bool fast : {false, true}) {
        if (fast && !kHaveFastInflater) continue;
        SCOPED_TRACE(std::string(s.what) + ", pieces of " + std::to_string(piece) + (fast ? ", fast" : ", zlib"));
        const MemorySource source(s.packed);
        const PackedRegion region{&source, 0, s.packed.size()};
        std::unique_ptr<InflateCursor> cursor = fast ? NewFastCursor(region) : NewZlibCursor(region);
        std::string all;
        std::string out(piece, '\0');
        // All bytes can be out while the trailer is still unread, so equal sizes go round again:
        // for "x" one call may give the byte and the next none, only the end. A cursor that gives
        // too much stops the loop.
        while (cursor->ending() == CursorEnding::kGoing && all.size() <= s.content.size()) {
          all.append(out, 0, cursor->Inflate(reinterpret_cast<unsigned char*>(out.data()), piece));
          if (cursor->ending() == CursorEnding::kGoing) {
            const std::unique_ptr<AccessPoint> point = cursor->Mark();
            EXPECT_EQ(point->produced(), all.size());
            // The old cursor dies here and the point at the end of this block, so the new cursor
            // must hold its own copy of the state.
            cursor = point->Resume(region);
          }
        }
        EXPECT_EQ(cursor->ending(), CursorEnding::kStreamEnd);
        EXPECT_EQ(cursor->produced(), s.content.size());
        EXPECT_TRUE(all == s.content);
      }
    }
  }
}

}  // namespace
}  // namespace zond
