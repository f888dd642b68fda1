/*
 * Starts a program with its output redirected to files in a temporary folder, waits for it to end,
 * then hands back the exit code and both texts. ScratchFolder owns such a folder for its own
 * lifetime, and the byte helpers read and write files whole. Files, unlike pipes, need no reader
 * while the child runs, so a lot of output cannot stall it.
 */
#include "tests/support/ToolRunner.h"
#include <windows.h>
#include <cstdio>

namespace {

// Quotes one argument so CommandLineToArgvW and the C runtime give it back unchanged.
std::wstring Quote(const std::wstring& arg) {
  // An empty argument needs quotes too, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  size_t slashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    // Backslashes are special only before a quote: there each is doubled and one more escapes the
    // quote, so one backslash and a quote become three backslashes and a quote.
    out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
    slashes = 0;
    out += c;
  }
  // Trailing backslashes would otherwise escape the closing quote, as in a folder path with a
  // space that ends in a backslash.
  out.append(slashes * 2, L'\\');
  return out + L"\"";
}

std::string ReadText(const std::wstring& path) {
  std::vector<unsigned char> b = ReadBytes(path);
  return std::string(b.begin(), b.end());
}

// The handle is marked inheritable, without which the child could not use it as its standard
// output or error.
HANDLE InheritableFile(const std::wstring& path) {
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

std::wstring ProgramFolder() {
  wchar_t path[4096];
  DWORD n = GetModuleFileNameW(nullptr, path, 4096);
  std::wstring p(path, n);
  // With no separator, npos + 1 wraps to 0 and the result is an empty string.
  return p.substr(0, p.find_last_of(L"\\/") + 1);
}

ToolResult RunProgram(const std::wstring& exe, const std::vector<std::wstring>& args) {
  ToolResult result;
  // Removed with its files on return, after the handles are closed and the text is copied into
  // result.
  ScratchFolder io;
  const std::wstring outPath = io.Path(L"stdout.txt"), errPath = io.Path(L"stderr.txt");
  HANDLE out = InheritableFile(outPath), err = InheritableFile(errPath);
  std::wstring command = Quote(ProgramFolder() + exe);
  for (const std::wstring& a : args) command += L" " + Quote(a);
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi = {};
  // CreateProcessW may write into the command line, so it gets a mutable, zero-terminated copy.
  std::vector<wchar_t> line(command.begin(), command.end());
  line.push_back(0);
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    WaitForSingleObject(pi.hProcess, INFINITE);
    GetExitCodeProcess(pi.hProcess, &result.exitCode);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  } else {
    result.exitCode = 0xDEADu;
    result.err = "CreateProcess failed";
  }
  CloseHandle(out);
  CloseHandle(err);
  result.out = ReadText(outPath);
  // Appends, so the message of a failed start survives.
  result.err += ReadText(errPath);
  return result;
}

ScratchFolder::ScratchFolder() {
  static LONG counter = 0;
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  wchar_t name[64];
  // The process id separates programs running at once, and the interlocked counter separates
  // folders within one program.
  swprintf(name, 64, L"kvrender-%lu-%ld\\", static_cast<unsigned long>(GetCurrentProcessId()),
           static_cast<long>(InterlockedIncrement(&counter)));
  m_path = std::wstring(temp) + name;
  CreateDirectoryW(m_path.c_str(), nullptr);
}

ScratchFolder::~ScratchFolder() {
  // Files returns a finished list with its search closed, so deleting does not disturb the
  // enumeration. RemoveDirectoryW works only on an empty folder.
  for (const std::wstring& f : Files()) DeleteFileW(Path(f).c_str());
  RemoveDirectoryW(m_path.c_str());
}

std::vector<std::wstring> ScratchFolder::Files() const {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((m_path + L"*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(fd.cFileName);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  return names;
}

// True for folders as well as files.
bool FileExists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A file that cannot be opened gives the same empty result as an empty file.
std::vector<unsigned char> ReadBytes(const std::wstring& path) {
  std::vector<unsigned char> bytes;
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return bytes;
  unsigned char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + n);
  fclose(f);
  return bytes;
}

void WriteBytes(const std::wstring& path, const std::vector<unsigned char>& bytes) {
  FILE* f = _wfopen(path.c_str(), L"wb");
  if (!f) return;
  // An empty vector still creates or truncates the file.
  if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}
