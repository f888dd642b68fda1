/*
 * Loads a WAVE file's samples into memory in three steps that depend on each other. InputFile
 * gives access by offset to a disk file or to buffered standard input; ScanChunks walks the chunk
 * list and records the fmt bytes and where the data lies; DecodeFormat turns those bytes into an
 * AudioFormat. ReadWavFile then cuts the data to whole frames and takes it. Each step reports
 * failure by returning false with a message in *error, which stops the rest.
 */
#include "tools/render/WavReader.h"
#include <windows.h>
#include <mmreg.h>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <new>
#include "tools/render/ShownPath.h"
#include "tools/render/TextUtil.h"

namespace {

// KSDATAFORMAT_SUBTYPE_PCM and _IEEE_FLOAT share every byte after the first two.
const unsigned char kSubtypeTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened to unsigned before the shift, since a top byte of 0x80 or more shifted by
// 24 would overflow an int.
uint32_t Le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Bytes outside printable ASCII become '?', so a damaged chunk name cannot upset the terminal when
// it appears in a message.
std::string FourCC(const unsigned char* p) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += (p[i] >= 32 && p[i] < 127) ? static_cast<char>(p[i]) : '?';
  return s;
}

// The input file, or standard input ("-") read whole into memory, since a pipe cannot
// seek.
class InputFile {
public:
  ~InputFile() {
    if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
  }
  bool Open(const std::wstring& path, std::string* error) {
    if (IsStdStream(path)) return ReadStandardInput(error);
    // Opening a directory would fail with a less helpful system message, so it is recognised
    // first. A path whose attributes cannot be read goes on to CreateFileW, which supplies the
    // reason.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      *error = "is a directory, not a WAVE file";
      return false;
    }
    // Sharing for reading alone keeps others from opening the file for writing meanwhile, so the
    // size taken below stays valid for the later range checks.
    m_file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (m_file == INVALID_HANDLE_VALUE) {
      *error = "cannot open the file: " + SystemMessage(GetLastError());
      return false;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(m_file, &size)) {
      *error = "cannot read the file size: " + SystemMessage(GetLastError());
      return false;
    }
    m_size = static_cast<uint64_t>(size.QuadPart);
    return true;
  }
  uint64_t Size() const { return m_size; }
  // Reads exactly count bytes at offset; the caller has checked they lie in the file.
  bool ReadAt(uint64_t offset, void* buffer, size_t count, std::string* error) {
    // No file handle means the input came from standard input and lies in m_memory.
    if (m_file == INVALID_HANDLE_VALUE) {
      std::memcpy(buffer, m_memory.data() + offset, count);
      return true;
    }
    LARGE_INTEGER pos;
    pos.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(m_file, pos, nullptr, FILE_BEGIN)) {
      *error = "cannot seek in the input: " + SystemMessage(GetLastError());
      return false;
    }
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (count > 0) {
      // ReadFile counts in a DWORD, so a request is held to 1 GiB and the loop gathers the parts:
      // 2.5 GiB takes at least three reads.
      DWORD want = count > (1u << 30) ? (1u << 30) : static_cast<DWORD>(count);
      DWORD got = 0;
      if (!ReadFile(m_file, bytes, want, &got, nullptr)) {
        *error = "cannot read the input: " + SystemMessage(GetLastError());
        return false;
      }
      // A successful read of zero bytes is the end of the file; without this test the loop would
      // never finish.
      if (got == 0) {
        *error = "the input ended early while reading";
        return false;
      }
      bytes += got;
      count -= got;
    }
    return true;
  }
  // The count bytes at offset as the whole of *out; from standard input without a copy.
  bool Take(uint64_t offset, size_t count, std::vector<unsigned char>* out, std::string* error) {
    if (m_file == INVALID_HANDLE_VALUE) {
      // Moves the wanted bytes to the front of the buffer, trims what follows them and hands the
      // buffer itself over. This uses up the input: Size() is 0 afterwards, so Take must be the
      // last call.
      m_memory.erase(m_memory.begin(), m_memory.begin() + static_cast<ptrdiff_t>(offset));
      m_memory.resize(count);
      out->swap(m_memory);
      m_size = 0;
      return true;
    }
    try {
      out->resize(count);
    } catch (const std::bad_alloc&) {
      *error = "not enough memory to hold " + std::to_string(count) + " bytes of input";
      return false;
    }
    // An empty range skips the read, as an empty vector may have no buffer to point at.
    return count == 0 || ReadAt(offset, out->data(), count, error);
  }

private:
  bool ReadStandardInput(std::string* error) {
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (in == nullptr || in == INVALID_HANDLE_VALUE) {
      *error = "there is no standard input";
      return false;
    }
    if (GetFileType(in) == FILE_TYPE_CHAR) {
      *error =
          "is a terminal: pipe a WAVE file into the tool (for example sox in.flac -t wav - "
          "| wahwah-render - out.wav)";
      return false;
    }
    const size_t kChunk = 1 << 20;
    size_t used = 0;
    for (;;) {
      try {
        // Keeps a full chunk of room after the used bytes. If the first read brings 4096 bytes,
        // the vector then grows from 1 MiB to 1 MiB + 4096 before the next.
        if (m_memory.size() - used < kChunk) m_memory.resize(used + kChunk);
      } catch (const std::bad_alloc&) {
        *error = "not enough memory to hold the input";
        return false;
      }
      DWORD got = 0;
      if (!ReadFile(in, m_memory.data() + used, static_cast<DWORD>(kChunk), &got, nullptr)) {
        const DWORD code = GetLastError();
        // A pipe whose writer has closed its end reports an error rather than zero bytes; here
        // that is the normal end of the input.
        if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) break;
        *error = "cannot read standard input: " + SystemMessage(code);
        return false;
      }
      if (got == 0) break;
      used += got;
    }
    // Drops the unused room, so that the buffer's length equals the input's.
    m_memory.resize(used);
    m_size = used;
    return true;
  }

  HANDLE m_file = INVALID_HANDLE_VALUE;
  std::vector<unsigned char> m_memory;  // standard input
  uint64_t m_size = 0;
};

// What ScanChunks learns for the steps after it. fmtSize is the size the chunk declares and may
// exceed the 40 bytes kept in fmt; bytes a shorter chunk does not supply stay zero. dataOffset
// counts from the start of the input.
struct ChunkScan {
  bool haveFmt = false, haveData = false;
  unsigned char fmt[40] = {};
  uint32_t fmtSize = 0;
  uint64_t dataOffset = 0;
  uint64_t dataSize = 0;
};

// Sizes a writer leaves in a header it cannot go back to (writing to a pipe, or
// stopped short): 0 and 0xFFFFFFFF, and sox's 0x7FFFF000 for data (its RIFF size then
// is that plus the header).
bool IsStreamingRiffSize(uint32_t size) { return size == 0 || size == 0xFFFFFFFFu; }
// Zero is left out because it may be a genuinely empty data chunk; ScanChunks takes it as unknown
// only when the RIFF size is a streaming one too.
bool IsStreamingDataSize(uint32_t size) { return size == 0xFFFFFFFFu || size == 0x7FFFF000u; }

// Walks the chunks from byte 12, right after the RIFF header. Unknown chunks are stepped over, a
// second fmt or data chunk is an error, and both must have been found by the end. Their order is
// not checked, except that nothing after a data chunk of unknown length can be seen.
bool ScanChunks(InputFile& file, ChunkScan* scan, std::string* error) {
  unsigned char head[12];
  if (file.Size() < 12) {
    *error = "not a WAVE file: only " + std::to_string(file.Size()) + " bytes";
    return false;
  }
  if (!file.ReadAt(0, head, 12, error)) return false;
  if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) {
    *error = "not a RIFF WAVE file (no RIFF/WAVE header)";
    return false;
  }
  // A RIFF size beyond the file is common in files cut short; each chunk below is
  // checked against the real end, so walk up to whichever end comes first. A streaming
  // writer's RIFF size says nothing: walk to the end of the input.
  const uint32_t riffSize = Le32(head + 4);
  const bool streamed = IsStreamingRiffSize(riffSize);
  // The RIFF size leaves out its own 8-byte header, so a size of 36 ends at byte 44. The sum is
  // made in 64 bits because a size near 2^32 would wrap.
  uint64_t end = 8 + static_cast<uint64_t>(riffSize);
  if (end > file.Size() || streamed) end = file.Size();
  uint64_t pos = 12;
  while (pos < end) {
    if (end - pos < 8) {
      *error = "truncated chunk header at byte " + std::to_string(pos) + " (file cut short?)";
      return false;
    }
    unsigned char ch[8];
    if (!file.ReadAt(pos, ch, 8, error)) return false;
    const uint32_t size = Le32(ch + 4);
    const uint64_t body = pos + 8;
    // A data chunk of unknown length holds the rest of the input.
    if (std::memcmp(ch, "data", 4) == 0 && !scan->haveData && body < file.Size() &&
        ((IsStreamingDataSize(size) && size > file.Size() - body) || (size == 0 && streamed))) {
      // For example, a 1044-byte input with data starting at byte 44 and a declared size of
      // 0x7FFFF000 gets 1000 bytes of data. Had the input really held that many bytes, the size
      // would have been taken at its word below.
      scan->haveData = true;
      scan->dataOffset = body;
      scan->dataSize = file.Size() - body;
      break;
    }
    // Compared by subtraction, which cannot go below zero: at least 8 bytes remained at pos, so
    // body is at most end.
    if (size > end - body) {
      *error = "chunk '" + FourCC(ch) + "' at byte " + std::to_string(pos) + " declares " +
               std::to_string(size) + " bytes but only " + std::to_string(end - body) +
               " remain in the file (truncated or corrupt)";
      return false;
    }
    if (std::memcmp(ch, "fmt ", 4) == 0) {
      if (scan->haveFmt) {
        *error = "more than one fmt chunk";
        return false;
      }
      if (size < 16) {
        *error = "fmt chunk too short: " + std::to_string(size) + " bytes, at least 16 needed";
        return false;
      }
      scan->haveFmt = true;
      scan->fmtSize = size;
      // The buffer holds 40 bytes, enough for the extensible form; a longer chunk is read in part
      // and the step below still skips all of it.
      if (!file.ReadAt(body, scan->fmt, size < 40 ? size : 40, error)) return false;
    } else if (std::memcmp(ch, "data", 4) == 0) {
      if (scan->haveData) {
        *error = "more than one data chunk";
        return false;
      }
      scan->haveData = true;
      scan->dataOffset = body;
      scan->dataSize = size;
    }
    // A body of 5 bytes advances by 6. If the last chunk is odd and its padding byte is absent,
    // pos lands one past end and the loop simply stops.
    pos = body + size + (size & 1);  // chunks are padded to even sizes
  }
  if (!scan->haveFmt) {
    *error = "no fmt chunk: the file does not say what its samples are";
    return false;
  }
  if (!scan->haveData) {
    *error = "no data chunk: the file holds no samples";
    return false;
  }
  return true;
}

std::string Describe(WORD tag, WORD bits, WORD channels) {
  char text[128];
  const char* kind = tag == WAVE_FORMAT_PCM          ? "PCM"
                     : tag == WAVE_FORMAT_IEEE_FLOAT ? "float"
                                                     : nullptr;
  if (kind)
    snprintf(text, sizeof text, "%u-bit %s, %u channel%s", bits, kind, channels,
             channels == 1 ? "" : "s");
  else
    snprintf(text, sizeof text, "format tag 0x%04X, %u-bit, %u channel%s", tag, bits, channels,
             channels == 1 ? "" : "s");
  return text;
}

// Checks the raw fmt fields and reduces an extensible header to the plain tag it stands for, so
// both kinds pass through the same FromWaveFormat test.
bool DecodeFormat(const ChunkScan& scan, AudioFormat* format, std::string* error) {
  WORD tag = Le16(scan.fmt);
  const WORD channels = Le16(scan.fmt + 2);
  const DWORD rate = Le32(scan.fmt + 4);
  const WORD blockAlign = Le16(scan.fmt + 12);
  const WORD bits = Le16(scan.fmt + 14);
  if (channels == 0) {
    *error = "the fmt chunk says zero channels";
    return false;
  }
  if (rate == 0) {
    *error = "the fmt chunk says a sample rate of 0";
    return false;
  }
  if (tag == WAVE_FORMAT_EXTENSIBLE) {
    // The extensible form needs 18 bytes of base fields and 22 of extension, 40 in all; the
    // extension's own length is at offset 16.
    if (scan.fmtSize < 40 || Le16(scan.fmt + 16) < 22) {
      *error = "WAVE_FORMAT_EXTENSIBLE fmt chunk too short for its subformat";
      return false;
    }
    const unsigned char* sub = scan.fmt + 24;
    // The subformat starts at byte 24. Its first two bytes carry the format tag, and the other 14
    // must match the shared tail for that tag to mean anything.
    if (std::memcmp(sub + 2, kSubtypeTail, sizeof kSubtypeTail) != 0 || Le16(sub) == 0) {
      *error = "unsupported WAVE_FORMAT_EXTENSIBLE subformat; " + std::string(kAcceptedFormats);
      return false;
    }
    tag = Le16(sub);
  }
  WAVEFORMATEX wfx = {};
  wfx.wFormatTag = tag;
  wfx.nChannels = channels;
  wfx.nSamplesPerSec = rate;
  wfx.wBitsPerSample = bits;
  if (!FromWaveFormat(wfx, format)) {
    *error =
        "unsupported sample format: " + Describe(tag, bits, channels) + "; " + kAcceptedFormats;
    return false;
  }
  // The frame count is later worked out from BlockAlign(*format), so a header that disagrees would
  // have its samples split in the wrong places. Stereo 16-bit, for instance, needs 4.
  if (blockAlign != BlockAlign(*format)) {
    *error = "inconsistent block alignment " + std::to_string(blockAlign) + " in the fmt chunk (" +
             Describe(tag, bits, channels) + " needs " + std::to_string(BlockAlign(*format)) + ")";
    return false;
  }
  return true;
}

}  // namespace

bool ReadWavFile(const std::wstring& path, WavInput* out, std::string* error) {
  InputFile file;
  ChunkScan scan;
  if (!file.Open(path, error) || !ScanChunks(file, &scan, error) ||
      !DecodeFormat(scan, &out->format, error))
    return false;
  const uint64_t align = static_cast<uint64_t>(BlockAlign(out->format));
  // Integer division drops an incomplete last frame: 1003 bytes at 4 per frame give 250 frames, so
  // whole is 1000 and the warning speaks of 3 bytes.
  out->frames = scan.dataSize / align;
  const uint64_t whole = out->frames * align;
  if (whole != scan.dataSize)
    out->warnings.push_back("the data chunk ends with a partial frame of " +
                            std::to_string(scan.dataSize - whole) + " bytes; it is dropped");
  // Tested before the cast to size_t, which could otherwise lose high bits in a 32-bit build; it
  // also keeps the count within what a byte vector can be asked to hold.
  if (whole > SIZE_MAX / 2) {
    *error = "not enough memory to hold " + std::to_string(whole) + " bytes of input";
    return false;
  }
  return file.Take(scan.dataOffset, static_cast<size_t>(whole), &out->data, error);
}
