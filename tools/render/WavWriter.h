// Writes a WAVE file through a temporary file beside the destination, which is
// renamed over the destination only by Commit: a failed render leaves no partial file.
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>
#include "tools/render/AudioFormat.h"

class WavWriter {
public:
  WavWriter() = default;
  ~WavWriter();  // discards the temporary file unless committed
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  bool Create(const std::wstring& finalPath, const AudioFormat& format, std::string* error);
  // Writes to standard output instead, which cannot seek back to the header: it is
  // written first, for exactly dataBytes of samples, and Commit checks they came.
  bool CreateOnStandardOutput(const AudioFormat& format, uint64_t dataBytes, std::string* error);
  // Appends whole frames of samples in the file's format.
  bool Write(const void* data, size_t bytes, std::string* error);
  // The same without a copy: the bytes must stay as they are until Commit or Discard
  // returns. Pieces that follow each other in memory go to the file as one write.
  bool WriteKept(const void* data, size_t bytes, std::string* error);
  // Completes the header, closes the file and moves it to its final name.
  bool Commit(std::string* error);
  void Discard();
  uint64_t DataBytes() const { return m_dataBytes; }

private:
  bool Flush(std::string* error);
  bool WriteRaw(const void* data, DWORD bytes, std::string* error);
  bool WriteHeader(std::string* error);
  // Full buffers and runs of kept bytes go to the file on a thread of their own, in
  // order, so the render's streaming thread does not wait for the file system.
  // Submit hands over the current buffer and switches to the other, SubmitKept the
  // kept run; Drain waits until the file has everything handed over. All report a
  // failed write with its message.
  bool Submit(std::string* error);
  bool SubmitKept(std::string* error);
  bool HandOver(const unsigned char* data, size_t bytes, bool kept, std::string* error);
  bool Drain(std::string* error);
  template <typename Done>
  void WaitUntil(Done done);
  bool CanAppend(size_t bytes, std::string* error);
  void StartWriting();
  void StopWriting();
  void WriteLoop();

  HANDLE m_file = INVALID_HANDLE_VALUE;
  std::wstring m_finalPath, m_tempPath;
  AudioFormat m_format;
  uint64_t m_dataBytes = 0;
  bool m_toStandardOutput = false;
  uint64_t m_promisedBytes = 0;             // what the header on standard output says
  std::vector<unsigned char> m_buffers[2];  // batch small writes into large ones
  int m_current = 0;
  size_t m_used = 0;
  // Kept bytes not yet handed over (then the current buffer is empty).
  const unsigned char* m_kept = nullptr;
  size_t m_keptBytes = 0;

  std::thread m_writer;
  // The system's own lock and condition: a wake between the two threads then costs no
  // round trip through Wine's server.
  SRWLOCK m_lock = SRWLOCK_INIT;
  CONDITION_VARIABLE m_changed = CONDITION_VARIABLE_INIT;
  const unsigned char* m_pending = nullptr;  // handed over, not yet being written
  size_t m_pendingBytes = 0;
  bool m_writing = false;  // the file's thread is in a write
  bool m_idle = false;     // the file's thread waits for work
  bool m_waiting = false;  // the stream's thread waits for the file's
  bool m_stop = false;
  bool m_failed = false;
  std::string m_failure;
};

// Writes a small file (a settings record) the same way: temporary file, then rename.
bool WriteWholeFile(const std::wstring& path, const void* data, size_t bytes, std::string* error);
