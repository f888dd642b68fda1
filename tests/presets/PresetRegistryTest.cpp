// Where LoadPresetFile finds the preset file: PluginPath under the filter's class
// key in HKEY_LOCAL_MACHINE, else the registered server's folder. Real registry
// keys, put back as they were after each test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presets/PresetLookup.h"
#include "presets/PresetStore.h"
#include "tests/presets/PresetTestSupport.h"

namespace {

// One registry value as raw bytes with its type. When present is false the value did not exist,
// and restoring it means deleting it.
struct SavedValue {
  bool present = false;
  DWORD type = 0;
  std::vector<BYTE> bytes;
};

// Asks for the size first, then for the data. A null name means the key's default value. If either
// query fails, present stays false.
SavedValue SaveValue(HKEY key, const char* name) {
  SavedValue saved;
  DWORD bytes = 0;
  if (RegQueryValueExA(key, name, nullptr, &saved.type, nullptr, &bytes) != ERROR_SUCCESS)
    return saved;
  // The extra byte keeps data() from being null for an empty value; with a null buffer the second
  // query would only report the size again. The vector is cut back to the real length afterwards.
  saved.bytes.resize(bytes + 1);
  if (RegQueryValueExA(key, name, nullptr, &saved.type, saved.bytes.data(), &bytes) ==
      ERROR_SUCCESS) {
    saved.present = true;
    saved.bytes.resize(bytes);
  }
  return saved;
}

// Writes the bytes back with their original type, so an expandable string returns unexpanded.
void RestoreValue(HKEY key, const char* name, const SavedValue& saved) {
  if (saved.present)
    RegSetValueExA(key, name, 0, saved.type, saved.bytes.data(),
                   static_cast<DWORD>(saved.bytes.size()));
  else
    RegDeleteValueA(key, name);
}

// Holds the filter's class key for a test and puts back what it held.
class ClassKeyGuard {
public:
  // Saves first, then clears both places a location can come from, so each test starts with none
  // registered. The process needs write access to HKEY_LOCAL_MACHINE.
  ClassKeyGuard() {
    DWORD disposition = 0;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, kOwnIdentifier, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    &key_, &disposition);
    createdKey_ = disposition == REG_CREATED_NEW_KEY;
    pluginPath_ = SaveValue(key_, "PluginPath");
    HKEY server;
    // Has to run before SetServer below, which creates InprocServer32 when it is missing and would
    // make it look as if it had been there.
    if (RegOpenKeyExA(key_, "InprocServer32", 0, KEY_QUERY_VALUE, &server) == ERROR_SUCCESS) {
      hadServerKey_ = true;
      server_ = SaveValue(server, nullptr);
      RegCloseKey(server);
    }
    RegDeleteValueA(key_, "PluginPath");
    SetServer(nullptr);
  }
  // Undoes the constructor from the inside out. RegDeleteKeyA refuses a key that has subkeys, so
  // InprocServer32 must go before a class key that the guard created.
  ~ClassKeyGuard() {
    RestoreValue(key_, "PluginPath", pluginPath_);
    if (hadServerKey_) {
      HKEY server;
      if (RegCreateKeyExA(key_, "InprocServer32", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &server,
                          nullptr) == ERROR_SUCCESS) {
        RestoreValue(server, nullptr, server_);
        RegCloseKey(server);
      }
    } else {
      RegDeleteKeyA(key_, "InprocServer32");
    }
    RegCloseKey(key_);
    if (createdKey_) RegDeleteKeyA(HKEY_LOCAL_MACHINE, kOwnIdentifier);
  }
  // Takes the type and bytes as they are, with count in bytes, so tests can store text without a
  // terminator or a value that is not text.
  void SetPluginPath(DWORD type, const void* bytes, DWORD count) {
    RegSetValueExA(key_, "PluginPath", 0, type, static_cast<const BYTE*>(bytes), count);
  }
  // The added one stores the terminating null with the text.
  void SetPluginPathText(const std::string& text) {
    SetPluginPath(REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
  }
  // nullptr removes the default value (the key stays when it was there before).
  void SetServer(const char* module) {
    HKEY server;
    if (RegCreateKeyExA(key_, "InprocServer32", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &server,
                        nullptr) != ERROR_SUCCESS)
      return;
    if (module)
      RegSetValueExA(server, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(module),
                     static_cast<DWORD>(strlen(module) + 1));
    else
      RegDeleteValueA(server, nullptr);
    RegCloseKey(server);
  }

private:
  // Kept open for the guard's whole life; the other methods work relative to it.
  HKEY key_ = nullptr;
  bool createdKey_ = false;
  bool hadServerKey_ = false;
  SavedValue pluginPath_, server_;
};

// Writes a file with a single preset of two values. The preset's name tells the tests which file
// was loaded, and the identifier decides whether the file counts as the plug-in's own.
void WritePresetFile(const std::string& folder, const char* identifier, const char* presetName) {
  WriteBytes(folder + "\\kvWahwahDX.ini",
             Crlf(std::string("[Plug-in]\nPluginName=kv:Wahwah\nCLSID=") + identifier +
                  "\n[Preset1]\nVersion=3\nName=" + presetName + "\nBank=\nData=1,2\n"));
}

class PresetRegistryTest : public ::testing::Test {
protected:
  // The members are already built when this body runs, so both folders exist and the registry
  // holds no location yet.
  PresetRegistryTest() {
    WritePresetFile(byPath.Path(), kOwnIdentifier, "from PluginPath");
    WritePresetFile(byServer.Path(), kOwnIdentifier, "from server");
  }
  // Loads through the registry; returns the first preset's name or "".
  std::string Load(std::string* filePath, size_t* messages = nullptr) {
    // A new store for each load, so no path or preset carries over from the case before.
    PresetStore store(nullptr, nullptr, "kv:Wahwah");
    MessageRecorder recorder(store);
    store.LoadPresetFile(kOwnIdentifier, "kvWahwahDX.ini");
    *filePath = store.FilePath();
    if (messages) *messages = recorder.messages.size();
    return store.Presets().IsEmpty() ? "" : store.Presets().At(0)->name;
  }
  ClassKeyGuard guard;
  TempFolder byPath, byServer;
};

TEST_F(PresetRegistryTest, PluginPathFirstThenTheServerFolder) {
  const std::string pathFile = byPath.File("kvWahwahDX.ini");
  const std::string serverFile = byServer.File("kvWahwahDX.ini");
  guard.SetServer((byServer.Path() + "\\kvWahwahDX.DLL").c_str());
  // Set in this process before any load, as the expandable case needs it to resolve to the byPath
  // folder.
  SetEnvironmentVariableA("KVPRESETTESTDIR", byPath.Path().c_str());
  const std::string folder = byPath.Path();
  const std::string tooLong(300, 'x');
  // Exactly 260 bytes with no null at the end, while tooLong takes 301 bytes with its terminator.
  // Both must be passed over in favour of the server's folder.
  const std::string unterminated(260, 'y');
  const DWORD number = 5;
  struct Case {
    const char* what;
    DWORD type;
    // A std::string can hold a null, so the added '\0' counts in size() and is stored; leaving it
    // off gives the unterminated cases.
    std::string bytes;
    // Points at one of the two paths above, and the loop compares the pointer to decide which
    // preset name to expect.
    const std::string* expected;
  } cases[] = {
      {"folder", REG_SZ, folder + '\0', &pathFile},
      {"folder with backslash", REG_SZ, folder + "\\" + '\0', &pathFile},
      {"stored without terminator", REG_SZ, folder, &pathFile},
      {"expandable", REG_EXPAND_SZ, std::string("%KVPRESETTESTDIR%") + '\0', &pathFile},
      {"a number", REG_DWORD, std::string(reinterpret_cast<const char*>(&number), 4), &serverFile},
      {"binary without terminator", REG_BINARY, unterminated, &serverFile},
      {"260 bytes without terminator", REG_SZ, unterminated, &serverFile},
      {"longer than the buffer", REG_SZ, tooLong + '\0', &serverFile},
      {"empty", REG_SZ, std::string(1, '\0'), &serverFile},
  };
  for (const Case& c : cases) {
    guard.SetPluginPath(c.type, c.bytes.data(), static_cast<DWORD>(c.bytes.size()));
    std::string filePath;
    std::string name = Load(&filePath);
    EXPECT_EQ(*c.expected, filePath) << c.what;
    EXPECT_EQ(c.expected == &pathFile ? "from PluginPath" : "from server", name) << c.what;
  }
}

TEST_F(PresetRegistryTest, ServerValuesThatGiveNoLocation) {
  // The folder is 246 characters. With "\a.dll" it makes 252, but with "\kvWahwahDX.ini" it makes
  // 261, over the 259 that MAX_PATH leaves for text.
  const std::string longFolder = "C:\\" + std::string(243, 'f');  // fits; folder + name does not
  struct Case {
    const char* what;
    const char* module;
    std::string expected;
  } cases[] = {
      {"module", nullptr, byServer.File("kvWahwahDX.ini")},
      {"no server value", nullptr, ""},
      {"not a dll", "C:\\tools\\server.exe", ""},
      {"no folder", "kvWahwahDX.dll", ""},
      {"joined path too long", nullptr, ""},
  };
  const std::string module = byServer.Path() + "\\kvWahwahDX.dll";
  const std::string longModule = longFolder + "\\a.dll";
  // Fills in the first and fifth rows by index, so the table's order matters. The "no server
  // value" row keeps its nullptr, which makes SetServer remove the default value.
  cases[0].module = module.c_str();
  cases[4].module = longModule.c_str();
  for (const Case& c : cases) {
    guard.SetServer(c.module);
    std::string filePath;
    // Starts at a value no case expects, so the zero checked below has to come from Load. Finding
    // no location is silent: no path, no presets and no message.
    size_t messages = 99;
    std::string name = Load(&filePath, &messages);
    EXPECT_EQ(c.expected, filePath) << c.what;
    EXPECT_EQ(c.expected.empty() ? "" : "from server", name) << c.what;
    EXPECT_EQ(0u, messages) << c.what;
  }
}

// The alternate identifier is set before loading, yet the main file is still refused with one
// message; only ImportPresetFile accepts it.
TEST_F(PresetRegistryTest, AForeignMainFileIsRefusedButImports) {
  WritePresetFile(byPath.Path(), kAlternateIdentifier, "borrowed");
  guard.SetPluginPathText(byPath.Path());
  PresetStore store(nullptr, nullptr, "kv:Wahwah");
  MessageRecorder recorder(store);
  store.SetAlternateIdentifier(kAlternateIdentifier);
  store.LoadPresetFile(kOwnIdentifier, "kvWahwahDX.ini");
  EXPECT_EQ(0, store.Presets().Count());
  ASSERT_EQ(1u, recorder.messages.size());
  EXPECT_EQ("No presets could be loaded because the preset file\n\"" +
                byPath.File("kvWahwahDX.ini") +
                "\"\ndoes not contain preset data compatible with this plug-in.",
            recorder.messages[0].text);
  // The refused load still leaves FilePath set, so the same file can be handed to the import.
  EXPECT_TRUE(store.ImportPresetFile(store.FilePath()));
  ASSERT_EQ(1, store.Presets().Count());
  EXPECT_STREQ("borrowed", store.Presets().At(0)->name);
}

TEST_F(PresetRegistryTest, FindPresetParamsUsesTheRegisteredFile) {
  guard.SetPluginPathText(byPath.Path());
  // Nines show which slots get written: the file's "1,2" replaces the first two and the third
  // stays 9.
  ParamBlock block = {{9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}};
  int version = 0;
  // The different letter case checks that names match without regard to it.
  EXPECT_TRUE(FindPresetParams("FROM pluginpath", &block, &version));
  EXPECT_EQ(3, version);
  EXPECT_EQ(1, block.v[0]);
  EXPECT_EQ(2, block.v[1]);
  EXPECT_EQ(9, block.v[2]);
  // This preset exists only in the byServer folder, which is not registered here.
  EXPECT_FALSE(FindPresetParams("from server", &block, &version));
  // With the folder missing and no server value to fall back on, even a name found before must
  // fail.
  guard.SetPluginPathText(byPath.Path() + "\\missing");
  EXPECT_FALSE(FindPresetParams("from pluginpath", &block, &version));
}

}  // namespace
