// The command line of wahwah-editor.
#pragma once
#include <string>

struct EditorOptions {
  std::wstring input;    // empty: play the synthesized demo riff
  double seconds = 0.0;  // close the editor after this long; 0 = stay open until closed
  bool help = false;
};

// False with a message naming the faulty argument.
bool ParseEditorOptions(int argc, wchar_t** argv, EditorOptions* out, std::string* error);
const char* EditorUsageText();
