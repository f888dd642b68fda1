// Runs a program beside the test as a child process and collects its exit code
// and output, and gives each test a scratch folder of its own.
#pragma once
#include <string>
#include <vector>

struct ToolResult {
  unsigned long exitCode = 0;
  std::string out, err;
};

// The folder of the running test program, with a trailing backslash.
std::wstring ProgramFolder();
// Runs folder/exe with the arguments, each quoted as the C runtime expects.
ToolResult RunProgram(const std::wstring& exe, const std::vector<std::wstring>& args);

class ScratchFolder {
public:
  ScratchFolder();
  ~ScratchFolder();  // removes the folder and every file in it
  std::wstring Path(const std::wstring& name) const { return m_path + name; }
  std::vector<std::wstring> Files() const;

private:
  std::wstring m_path;  // ends with a backslash
};

bool FileExists(const std::wstring& path);
std::vector<unsigned char> ReadBytes(const std::wstring& path);
void WriteBytes(const std::wstring& path, const std::vector<unsigned char>& bytes);
