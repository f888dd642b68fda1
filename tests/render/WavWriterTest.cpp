// The WAVE writer's data in the order it was given, whether each piece was copied or
// written from the caller's memory (kept), across runs that follow each other in memory,
// runs that do not, and runs longer than one of its buffers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/ToolRunner.h"
#include "tools/render/WavWriter.h"

namespace {

struct Piece {
  size_t at, bytes;  // in the source
  bool kept;
};

TEST(WavWriter, KeptAndCopiedPiecesKeepTheirOrder) {
  std::vector<unsigned char> source(5 << 20);
  for (size_t i = 0; i < source.size(); ++i)
    source[i] = static_cast<unsigned char>(i * 7 + i / 251);
  const size_t kMiB = 1 << 20;
  const Piece pieces[] = {{0, 4000, true},
                          {4000, 4000, true},
                          {8000, 0, true},       // follow on
                          {100000, 4096, true},  // a jump
                          {20000, 4, false},
                          {30000, 4096, true},
                          {40000, 8, false},                     // mixed
                          {kMiB, kMiB + 12, true},               // over a buffer
                          {2 * kMiB + 12, 3 * kMiB - 12, true},  // and on
                          {300, 2 * kMiB, false},                // copied, long
                          {7, 4, true}};                         // the end
  std::vector<unsigned char> want;
  ScratchFolder dir;
  const std::wstring path = dir.Path(L"out.wav");
  AudioFormat format;
  format.sample = SampleFormat::Pcm16;
  format.channels = 2;
  format.samplesPerSec = 44100;
  std::string error;
  {
    WavWriter writer;
    ASSERT_TRUE(writer.Create(path, format, &error)) << error;
    for (const Piece& p : pieces) {
      const unsigned char* data = source.data() + p.at;
      ASSERT_TRUE(p.kept ? writer.WriteKept(data, p.bytes, &error)
                         : writer.Write(data, p.bytes, &error))
          << error;
      want.insert(want.end(), data, data + p.bytes);
    }
    ASSERT_TRUE(writer.Commit(&error)) << error;
  }
  const std::vector<unsigned char> file = ReadBytes(path);
  ASSERT_EQ(file.size(), 44 + want.size());
  EXPECT_TRUE(std::equal(want.begin(), want.end(), file.begin() + 44));
  const uint32_t dataBytes = file[40] | file[41] << 8 | file[42] << 16 | file[43] << 24;
  EXPECT_EQ(dataBytes, want.size());
}

}  // namespace
