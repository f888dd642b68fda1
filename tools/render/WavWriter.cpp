/*
 * Builds a WAVE file from a stream of samples while a second thread does the large writes. Write
 * gathers copies in one of two buffers and WriteKept extends a run of the caller's own memory;
 * both reach WriteLoop through HandOver and a single pending slot. m_lock guards that slot and its
 * flags, while the buffer position, the kept run and the byte count belong to the calling thread.
 * The header goes out first, and for a file Commit rewrites it with the final size once the thread
 * has finished. The first failed background write is remembered and reported by the next hand-over
 * or drain.
 */
#include "tools/render/WavWriter.h"
#include <emmintrin.h>
#include <cstdint>
#include <cstring>
#include <new>
#include "tools/render/ShownPath.h"
#include "tools/render/TextUtil.h"

namespace {

// Both the size of each copy buffer and the length at which a kept run is handed over.
const size_t kBufferBytes = 1 << 20;
// The most one write to the file takes (well within a DWORD).
const size_t kMaxRunBytes = 64 << 20;

// Low byte first, as RIFF requires: 0x1234 is stored as 34 12. The pointer is taken by reference
// and moves past what was written.
void Put16(unsigned char*& p, uint16_t v) {
  *p++ = static_cast<unsigned char>(v);
  *p++ = static_cast<unsigned char>(v >> 8);
}
void Put32(unsigned char*& p, uint32_t v) {
  for (int i = 0; i < 4; ++i) *p++ = static_cast<unsigned char>(v >> (8 * i));
}
void PutTag(unsigned char*& p, const char* tag) {
  std::memcpy(p, tag, 4);
  p += 4;
}

// Every format other than Pcm16 gets the longer header.
bool IsFloat(const AudioFormat& f) { return f.sample != SampleFormat::Pcm16; }
// PCM: RIFF head, 16-byte fmt, data head. Float: an 18-byte fmt (cbSize 0) and the
// fact chunk that non-PCM WAVE files carry.
uint32_t HeaderBytes(const AudioFormat& f) { return IsFloat(f) ? 58 : 44; }

// The name stays in the destination's folder, so the final move is a rename within one volume.
// Process 1234 writes out.wav as out.wav.tmp1234.
std::wstring TempPathFor(const std::wstring& finalPath) {
  wchar_t suffix[32];
  swprintf(suffix, sizeof suffix / sizeof suffix[0], L".tmp%lu",
           static_cast<unsigned long>(GetCurrentProcessId()));
  return finalPath + suffix;
}

// CREATE_NEW fails when the name exists, so two writers for one path in the same process cannot
// share a temporary file.
HANDLE CreateNewFile(const std::wstring& path) {
  return CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

bool MoveOver(const std::wstring& from, const std::wstring& to, std::string* error) {
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  *error = "cannot move the result to " + ShownPath(to) + ": " + SystemMessage(GetLastError());
  // Deleted after the message is made, since this call may replace the last error.
  DeleteFileW(from.c_str());
  return false;
}

// Copies samples into a buffer that only the file's thread reads next: stores that
// bypass the cache leave it to the stream's own work and skip fetching the old bytes.
// Submit and Flush fence them before the buffer goes to the file.
void CopyPastCache(unsigned char* dst, const unsigned char* src, size_t n) {
  // Streaming stores need a 16-byte aligned destination. An address ending in 5 needs 11 bytes
  // first; the outer remainder turns 16 into 0 for one already aligned. The source may have any
  // alignment.
  const size_t head = (16 - reinterpret_cast<uintptr_t>(dst) % 16) % 16;
  if (n < head + 64) {
    std::memcpy(dst, src, n);
    return;
  }
  std::memcpy(dst, src, head);
  dst += head, src += head, n -= head;
  for (; n >= 64; n -= 64, dst += 64, src += 64) {
    const __m128i* from = reinterpret_cast<const __m128i*>(src);
    __m128i* to = reinterpret_cast<__m128i*>(dst);
    const __m128i a = _mm_loadu_si128(from), b = _mm_loadu_si128(from + 1);
    const __m128i c = _mm_loadu_si128(from + 2), d = _mm_loadu_si128(from + 3);
    _mm_stream_si128(to, a);
    _mm_stream_si128(to + 1, b);
    _mm_stream_si128(to + 2, c);
    _mm_stream_si128(to + 3, d);
  }
  std::memcpy(dst, src, n);
}

}  // namespace

WavWriter::~WavWriter() { Discard(); }

// Runs on the file's thread. The lock is held except while sleeping and during the write itself,
// so the stream can queue the next piece while this one goes out.
void WavWriter::WriteLoop() {
  AcquireSRWLockExclusive(&m_lock);
  for (;;) {
    m_idle = true;
    while (m_pending == nullptr && !m_stop)
      SleepConditionVariableSRW(&m_changed, &m_lock, INFINITE, 0);
    m_idle = false;
    // The wait ends with an empty slot only on a stop, so bytes still pending are written before
    // the thread leaves.
    if (m_pending == nullptr) break;
    const unsigned char* data = m_pending;
    const DWORD bytes = static_cast<DWORD>(m_pendingBytes);
    // The slot is freed before the write starts, which is what lets a kept run queue behind it.
    m_pending = nullptr;
    m_pendingBytes = 0;
    m_writing = true;
    ReleaseSRWLockExclusive(&m_lock);
    std::string error;
    const bool ok = WriteRaw(data, bytes, &error);
    AcquireSRWLockExclusive(&m_lock);
    m_writing = false;
    // Only the first failure is kept. The loop carries on, so that nobody waiting for the slot is
    // left hanging.
    if (!ok && !m_failed) {
      m_failed = true;
      m_failure = error;
    }
    const bool wake = m_waiting;
    // The lock is still held here and the loop takes the next pending piece before releasing it,
    // so a waiter that wants an empty slot finds one when it gets the lock.
    if (wake) WakeAllConditionVariable(&m_changed);
  }
  ReleaseSRWLockExclusive(&m_lock);
}

// With m_lock held: until `done` says so, waking with the file's thread.
template <typename Done>
void WavWriter::WaitUntil(Done done) {
  // The condition is tested again after each wake, as a wake may be spurious or meant for the
  // other thread. m_waiting lets WriteLoop skip the wake when nobody sleeps.
  while (!done()) {
    m_waiting = true;
    SleepConditionVariableSRW(&m_changed, &m_lock, INFINITE, 0);
    m_waiting = false;
  }
}

bool WavWriter::Drain(std::string* error) {
  AcquireSRWLockExclusive(&m_lock);
  // Without a thread both conditions already hold, so this returns at once.
  WaitUntil([this] { return m_pending == nullptr && !m_writing; });
  const bool failed = m_failed;
  if (failed) *error = m_failure;
  ReleaseSRWLockExclusive(&m_lock);
  return !failed;
}

// Returns once the bytes are queued, not once they are written; false therefore usually tells of
// an earlier piece. After a failure nothing more is queued.
bool WavWriter::HandOver(const unsigned char* data, size_t bytes, bool kept, std::string* error) {
  _mm_sfence();              // the copies' stores reach memory before the file's thread reads them
  if (!m_writer.joinable())  // no thread to be had: write here
    return Drain(error) && WriteRaw(data, static_cast<DWORD>(bytes), error);
  AcquireSRWLockExclusive(&m_lock);
  bool joined = false;
  if (kept) {
    // Nothing reuses kept bytes, so they can wait behind the write in flight, and a
    // run that continues the one waiting joins it: the stream goes on at once.
    joined = m_pending && m_pending + m_pendingBytes == data && bytes <= kMaxRunBytes &&
             m_pendingBytes <= kMaxRunBytes - bytes;
    // If 1 MiB at address A is waiting and the new run starts at A + 1 MiB, the two become one 2
    // MiB write.
    if (joined)
      m_pendingBytes += bytes;
    else
      WaitUntil([this] { return m_pending == nullptr; });
  } else {
    // The other buffer, filled next, must be written first.
    WaitUntil([this] { return m_pending == nullptr && !m_writing; });
  }
  const bool failed = m_failed;
  if (failed) *error = m_failure;
  if (!failed && !joined) {
    m_pending = data;
    m_pendingBytes = bytes;
  }
  // A busy thread looks at the slot again before it sleeps, so only an idle one needs waking.
  // m_idle is read under the lock, which keeps a wake from being lost.
  const bool wake = !failed && m_idle;
  ReleaseSRWLockExclusive(&m_lock);
  if (wake) WakeAllConditionVariable(&m_changed);
  return !failed;
}

bool WavWriter::Submit(std::string* error) {
  const size_t used = m_used;
  m_used = 0;
  if (!HandOver(m_buffers[m_current].data(), used, false, error)) return false;
  // HandOver returned only after the other buffer had been written, so it is free to fill.
  m_current = 1 - m_current;
  return true;
}

bool WavWriter::SubmitKept(std::string* error) {
  const unsigned char* kept = m_kept;
  const size_t bytes = m_keptBytes;
  // Cleared before the hand-over, so a failed run is not offered a second time.
  m_kept = nullptr;
  m_keptBytes = 0;
  return HandOver(kept, bytes, true, error);
}

void WavWriter::StartWriting() {
  m_stop = false;
  try {
    m_writer = std::thread(&WavWriter::WriteLoop, this);
  } catch (const std::exception&) {
    // Submit writes on the caller's thread then
  }
}

void WavWriter::StopWriting() {
  // Not joinable means never started or already stopped, so Commit followed by Discard is fine.
  if (!m_writer.joinable()) return;
  AcquireSRWLockExclusive(&m_lock);
  // Set under the lock: otherwise it could fall between the thread's test and its sleep, and the
  // wake would be missed.
  m_stop = true;
  ReleaseSRWLockExclusive(&m_lock);
  WakeAllConditionVariable(&m_changed);
  m_writer.join();
}

bool WavWriter::Create(const std::wstring& finalPath, const AudioFormat& format,
                       std::string* error) {
  m_finalPath = finalPath;
  m_tempPath = TempPathFor(finalPath);
  m_format = format;
  m_buffers[0].resize(kBufferBytes);
  m_buffers[1].resize(kBufferBytes);
  m_file = CreateNewFile(m_tempPath);
  if (m_file == INVALID_HANDLE_VALUE) {
    *error = "cannot create " + ShownPath(m_tempPath) + ": " + SystemMessage(GetLastError());
    return false;
  }
  // Started here rather than at the first full buffer, so the stream never waits for it.
  if (!WriteHeader(error)) return false;
  // The header is already out, so m_file is never written by two threads at once.
  StartWriting();
  return true;
}

bool WavWriter::CreateOnStandardOutput(const AudioFormat& format, uint64_t dataBytes,
                                       std::string* error) {
  m_format = format;
  m_toStandardOutput = true;
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) {
    *error = "there is no standard output";
    return false;
  }
  if (GetFileType(out) == FILE_TYPE_CHAR) {
    *error = "standard output is a terminal: send it to a file or a pipe (| sox -t wav - ...)";
    return false;
  }
  // Sizes in the header are 32 bits. Subtracting on the right keeps the comparison from wrapping:
  // 16-bit output may hold 4294967251 bytes.
  if (dataBytes > 0xFFFFFFFFull - HeaderBytes(format)) {
    *error = "the output would exceed the 4 GiB size limit of a WAVE file";
    return false;
  }
  m_buffers[0].resize(kBufferBytes);
  m_buffers[1].resize(kBufferBytes);
  m_file = out;
  m_promisedBytes = dataBytes;
  m_dataBytes = dataBytes;  // for the header
  const bool ok = WriteHeader(error);
  // WriteHeader takes the size from m_dataBytes; from here the field counts the bytes that really
  // arrive, which Commit compares with the promise.
  m_dataBytes = 0;
  if (!ok) return false;
  StartWriting();
  return true;
}

// For a file this runs twice: from Create with a size of 0, and from Commit with the real one,
// over the same bytes.
bool WavWriter::WriteHeader(std::string* error) {
  unsigned char head[58];
  unsigned char* p = head;
  const WAVEFORMATEX wfx = ToWaveFormat(m_format);
  const uint32_t headerBytes = HeaderBytes(m_format);
  const uint32_t data = static_cast<uint32_t>(m_dataBytes);
  PutTag(p, "RIFF");
  // The RIFF size leaves out the tag and the size field itself: 1000 bytes of 16-bit samples give
  // 44 - 8 + 1000 = 1036.
  Put32(p, headerBytes - 8 + data);
  PutTag(p, "WAVE");
  PutTag(p, "fmt ");
  Put32(p, IsFloat(m_format) ? 18 : 16);
  Put16(p, wfx.wFormatTag);
  Put16(p, wfx.nChannels);
  Put32(p, wfx.nSamplesPerSec);
  Put32(p, wfx.nAvgBytesPerSec);
  Put16(p, wfx.nBlockAlign);
  Put16(p, wfx.wBitsPerSample);
  if (IsFloat(m_format)) {
    Put16(p, 0);
    PutTag(p, "fact");
    Put32(p, 4);
    // The fact chunk counts frames: 8000 bytes of stereo 32-bit float are 1000.
    Put32(p, data / wfx.nBlockAlign);
  }
  PutTag(p, "data");
  Put32(p, data);
  LARGE_INTEGER zero = {};
  if (!m_toStandardOutput && !SetFilePointerEx(m_file, zero, nullptr, FILE_BEGIN)) {
    *error = "cannot seek in the output: " + SystemMessage(GetLastError());
    return false;
  }
  return WriteRaw(head, static_cast<DWORD>(p - head), error);
}

bool WavWriter::WriteRaw(const void* data, DWORD bytes, std::string* error) {
  DWORD written = 0;
  // A short write counts as a failure too, even when WriteFile reports success.
  if (!WriteFile(m_file, data, bytes, &written, nullptr) || written != bytes) {
    *error = "cannot write " +
             (m_toStandardOutput ? std::string("standard output") : ShownPath(m_tempPath)) + ": " +
             SystemMessage(GetLastError());
    return false;
  }
  return true;
}

// Everything handed over, then the rest of the current buffer or kept run, on this
// thread.
bool WavWriter::Flush(std::string* error) {
  // Earlier pieces must be in the file before the rest is written from this thread, and a failed
  // one ends the flush.
  if (!Drain(error)) return false;
  if (m_keptBytes > 0) {
    const size_t bytes = m_keptBytes;
    m_keptBytes = 0;
    // Fits a DWORD: WriteKept hands over runs that reach kBufferBytes, so what remains is shorter.
    return WriteRaw(m_kept, static_cast<DWORD>(bytes), error);
  }
  if (m_used == 0) return true;
  _mm_sfence();
  const size_t used = m_used;
  m_used = 0;
  return WriteRaw(m_buffers[m_current].data(), static_cast<DWORD>(used), error);
}

bool WavWriter::CanAppend(size_t bytes, std::string* error) {
  if (m_file == INVALID_HANDLE_VALUE) {
    *error = "the output file is not open";
    return false;
  }
  // Checked before anything is taken, so a refused call leaves the byte count and buffers
  // unchanged.
  if (m_dataBytes + bytes > 0xFFFFFFFFull - HeaderBytes(m_format)) {
    *error = "the output would exceed the 4 GiB size limit of a WAVE file";
    return false;
  }
  return true;
}

bool WavWriter::Write(const void* data, size_t bytes, std::string* error) {
  if (!CanAppend(bytes, error)) return false;
  if (m_keptBytes > 0 && !SubmitKept(error)) return false;  // the file keeps the order
  m_dataBytes += bytes;
  const unsigned char* src = static_cast<const unsigned char*>(data);
  // With 100 bytes of room, a 300-byte call fills this buffer, submits it and puts 200 bytes in
  // the other. A buffer filled exactly is submitted at once, so there is room at each turn.
  while (bytes > 0) {
    std::vector<unsigned char>& buffer = m_buffers[m_current];
    size_t n = buffer.size() - m_used;
    if (n > bytes) n = bytes;
    CopyPastCache(buffer.data() + m_used, src, n);
    m_used += n;
    src += n;
    bytes -= n;
    if (m_used == buffer.size() && !Submit(error)) return false;
  }
  return true;
}

bool WavWriter::WriteKept(const void* data, size_t bytes, std::string* error) {
  if (!CanAppend(bytes, error)) return false;
  if (m_used > 0 && !Submit(error)) return false;  // the file keeps the order
  const unsigned char* src = static_cast<const unsigned char*>(data);
  // Bytes that do not continue the run in memory end it; SubmitKept zeroes m_keptBytes, and the
  // next line starts a new run here.
  if (m_keptBytes > 0 && src != m_kept + m_keptBytes && !SubmitKept(error)) return false;
  if (m_keptBytes == 0) m_kept = src;
  m_keptBytes += bytes;
  m_dataBytes += bytes;
  // With pieces of 3840 bytes, 273 make 1048320 and stay; the 274th brings 1052160 and hands the
  // run over.
  return m_keptBytes < kBufferBytes || SubmitKept(error);
}

bool WavWriter::Commit(std::string* error) {
  if (m_file == INVALID_HANDLE_VALUE) {
    *error = "the output file is not open";
    return false;
  }
  // On failure the file stays open under its temporary name, for Discard to remove.
  if (!Flush(error)) return false;
  StopWriting();
  if (m_toStandardOutput) {
    m_file = INVALID_HANDLE_VALUE;  // the process's handle: not ours to close
    if (m_dataBytes == m_promisedBytes) return true;
    *error = "standard output got " + std::to_string(m_dataBytes) + " bytes of samples where " +
             "its header says " + std::to_string(m_promisedBytes);
    return false;
  }
  if (!WriteHeader(error)) return false;
  const bool closed = CloseHandle(m_file) != 0;
  // Cleared whatever CloseHandle returned, so Discard does not close the handle again.
  m_file = INVALID_HANDLE_VALUE;
  if (!closed) {
    *error = "cannot close " + ShownPath(m_tempPath) + ": " + SystemMessage(GetLastError());
    DeleteFileW(m_tempPath.c_str());
    return false;
  }
  const bool moved = MoveOver(m_tempPath, m_finalPath, error);
  // Moved or deleted by MoveOver, the temporary file is gone either way, and Discard has nothing
  // left to delete.
  m_tempPath.clear();
  return moved;
}

void WavWriter::Discard() {
  // The thread may be in the middle of a write, so it ends before the handle is closed; the file
  // was opened without sharing, so it is closed before it is deleted.
  StopWriting();
  if (m_toStandardOutput) m_file = INVALID_HANDLE_VALUE;
  if (m_file != INVALID_HANDLE_VALUE) {
    CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
  }
  if (!m_tempPath.empty()) {
    DeleteFileW(m_tempPath.c_str());
    m_tempPath.clear();
  }
}

bool WriteWholeFile(const std::wstring& path, const void* data, size_t bytes, std::string* error) {
  const std::wstring temp = TempPathFor(path);
  HANDLE file = CreateNewFile(temp);
  if (file == INVALID_HANDLE_VALUE) {
    *error = "cannot create " + ShownPath(temp) + ": " + SystemMessage(GetLastError());
    return false;
  }
  DWORD written = 0;
  // A size beyond 32 bits is cut by the cast and then fails the comparison with bytes.
  const bool ok =
      WriteFile(file, data, static_cast<DWORD>(bytes), &written, nullptr) && written == bytes;
  const DWORD code = GetLastError();
  const bool closed = CloseHandle(file) != 0;
  if (!ok || !closed) {
    *error = "cannot write " + ShownPath(path) + ": " + SystemMessage(code);
    DeleteFileW(temp.c_str());
    return false;
  }
  return MoveOver(temp, path, error);
}
