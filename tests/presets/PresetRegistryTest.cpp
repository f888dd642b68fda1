// Where LoadPresetFile finds the preset file: PluginPath under the filter's class
// key in HKEY_LOCAL_MACHINE, else the registered server's folder, else the folder of
// the running DLL; and the built DLL, never registered, keeping its presets beside
// itself. Real registry keys, put back as they were after each test.
#include <gtest/gtest.h>
#include <ocidl.h>
#include <strmif.h>

#include <string>
#include <vector>

#include "controls/PushButton.h"
#include "kvGuids.h"
#include "presets/PresetLookup.h"
#include "presets/PresetStore.h"
#include "resources/ResourceIds.h"
#include "tests/presets/PresetTestSupport.h"
#include "tests/presets/PresetUiSupport.h"

namespace {

// A value that is absent and one that holds no bytes are different states, so present is kept
// apart from bytes.
struct SavedValue {
  bool present = false;
  DWORD type = 0;
  std::vector<BYTE> bytes;
};

SavedValue SaveValue(HKEY key, const char* name) {
  SavedValue saved;
  DWORD bytes = 0;
  // With no buffer the call reports the size alone. A missing value returns here with present
  // still false.
  if (RegQueryValueExA(key, name, nullptr, &saved.type, nullptr, &bytes) != ERROR_SUCCESS)
    return saved;
  // The spare byte keeps data() non-null for a value of 0 bytes. A null buffer would turn the
  // second call into another size query. The vector is cut to the true size afterwards.
  saved.bytes.resize(bytes + 1);
  if (RegQueryValueExA(key, name, nullptr, &saved.type, saved.bytes.data(), &bytes) ==
      ERROR_SUCCESS) {
    saved.present = true;
    saved.bytes.resize(bytes);
  }
  return saved;
}

// A value that was absent before is deleted, so one set by a test does not stay behind.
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
  // Saves the old values first and then clears them, so each test starts with neither a PluginPath
  // nor a server module, whatever the machine has registered.
  ClassKeyGuard() {
    DWORD disposition = 0;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, kOwnIdentifier, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    &key_, &disposition);
    // Remembered so that the destructor deletes the class key just when this object created it.
    createdKey_ = disposition == REG_CREATED_NEW_KEY;
    pluginPath_ = SaveValue(key_, "PluginPath");
    HKEY server;
    // Opened, not created, to learn whether the key was there. This must come before SetServer,
    // which creates it.
    if (RegOpenKeyExA(key_, "InprocServer32", 0, KEY_QUERY_VALUE, &server) == ERROR_SUCCESS) {
      hadServerKey_ = true;
      server_ = SaveValue(server, nullptr);
      RegCloseKey(server);
    }
    RegDeleteValueA(key_, "PluginPath");
    // Leaves the InprocServer32 key in place but without its default value.
    SetServer(nullptr);
  }
  ~ClassKeyGuard() {
    RestoreValue(key_, "PluginPath", pluginPath_);
    // An existing server key gets its old default value back; one made by SetServer is removed as
    // a whole.
    if (hadServerKey_) {
      HKEY server;
      if (RegCreateKeyExA(key_, "InprocServer32", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &server,
                          nullptr) == ERROR_SUCCESS) {
        RestoreValue(server, nullptr, server_);
        RegCloseKey(server);
      }
    } else {
      // The subkey goes before the class key, since RegDeleteKeyA refuses a key that still has
      // subkeys.
      RegDeleteKeyA(key_, "InprocServer32");
    }
    RegCloseKey(key_);
    if (createdKey_) RegDeleteKeyA(HKEY_LOCAL_MACHINE, kOwnIdentifier);
  }
  // Takes type and byte count as they are, so a test can store what a text setter would not, such
  // as a string without its terminator or a number.
  void SetPluginPath(DWORD type, const void* bytes, DWORD count) {
    RegSetValueExA(key_, "PluginPath", 0, type, static_cast<const BYTE*>(bytes), count);
  }
  void SetPluginPathText(const std::string& text) {
    // The count includes the terminator: a text of 4 characters is stored as 5 bytes.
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
  HKEY key_ = nullptr;
  bool createdKey_ = false;
  bool hadServerKey_ = false;
  SavedValue pluginPath_, server_;
};

// The CLSID line says which plug-in the file belongs to, and AForeignMainFileIsRefusedButImports
// depends on it. Data has two values, fewer than a ParamBlock holds, so a lookup shows which
// entries it fills.
void WritePresetFile(const std::string& folder, const char* identifier, const char* presetName) {
  WriteBytes(folder + "\\kvWahwahDX.ini",
             Crlf(std::string("[Plug-in]\nPluginName=kv:Wahwah\nCLSID=") + identifier +
                  "\n[Preset1]\nVersion=3\nName=" + presetName + "\nBank=\nData=1,2\n"));
}

// Both folders hold a file of the same name with differently named presets, so the name that comes
// back tells which file was read. Neither folder is registered until a test does so through guard.
class PresetRegistryTest : public ::testing::Test {
protected:
  PresetRegistryTest() {
    WritePresetFile(byPath.Path(), kOwnIdentifier, "from PluginPath");
    WritePresetFile(byServer.Path(), kOwnIdentifier, "from server");
  }
  // Loads through the registry (then beside module); returns the first preset's name or "".
  std::string Load(std::string* filePath, size_t* messages = nullptr, HMODULE module = nullptr) {
    // A new store for each load, so no presets or path from an earlier case can pass for the
    // result.
    PresetStore store(nullptr, nullptr, "kv:Wahwah");
    MessageRecorder recorder(store);
    store.LoadPresetFile(kOwnIdentifier, "kvWahwahDX.ini", module);
    *filePath = store.FilePath();
    if (messages) *messages = recorder.messages.size();
    return store.Presets().IsEmpty() ? "" : store.Presets().At(0)->name;
  }
  // Declared first, so it is destroyed last, and the old registry values return after the folders'
  // objects are gone.
  ClassKeyGuard guard;
  TempFolder byPath, byServer;
};

// The server folder stays registered for all cases. A PluginPath that can be used wins over it,
// and one that cannot be used must fall back to it and not end the search.
TEST_F(PresetRegistryTest, PluginPathFirstThenTheServerFolder) {
  const std::string pathFile = byPath.File("kvWahwahDX.ini");
  const std::string serverFile = byServer.File("kvWahwahDX.ini");
  // Just the folder part of this path matters to the test; no DLL is put there.
  guard.SetServer((byServer.Path() + "\\kvWahwahDX.DLL").c_str());
  // The expandable case stores the variable's name in percent signs, so its file is found only if
  // the value is expanded.
  SetEnvironmentVariableA("KVPRESETTESTDIR", byPath.Path().c_str());
  const std::string folder = byPath.Path();
  const std::string tooLong(300, 'x');
  // 260 characters are exactly MAX_PATH, which leaves no room for a terminator in a buffer of that
  // size. The value is stored without one too.
  const std::string unterminated(260, 'y');
  const DWORD number = 5;
  struct Case {
    const char* what;
    DWORD type;
    std::string bytes;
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
    // Cases that should be terminated carry the NUL inside bytes, so size() counts it. The others
    // are stored unterminated.
    guard.SetPluginPath(c.type, c.bytes.data(), static_cast<DWORD>(c.bytes.size()));
    std::string filePath;
    std::string name = Load(&filePath);
    EXPECT_EQ(*c.expected, filePath) << c.what;
    // Compares pointers, not texts: expected refers to one of the two path strings, and that
    // decides which preset name should come back.
    EXPECT_EQ(c.expected == &pathFile ? "from PluginPath" : "from server", name) << c.what;
  }
}

// PluginPath stays unset here, so the server value alone decides. Values without a usable folder
// must give an empty path, no presets and no message.
TEST_F(PresetRegistryTest, ServerValuesThatGiveNoLocation) {
  // 3 + 243 gives 246 characters. With "\a.dll" that is 252, below MAX_PATH; with
  // "\kvWahwahDX.ini" it is 261, above it.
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
  // The two paths are built at run time, so their cases start with null and are filled in here.
  // The indexes must follow if the table is reordered.
  cases[0].module = module.c_str();
  cases[4].module = longModule.c_str();
  for (const Case& c : cases) {
    guard.SetServer(c.module);
    std::string filePath;
    // Starts at a number no case expects, so a count that was never written cannot pass for 0.
    size_t messages = 99;
    std::string name = Load(&filePath, &messages);
    EXPECT_EQ(c.expected, filePath) << c.what;
    EXPECT_EQ(c.expected.empty() ? "" : "from server", name) << c.what;
    EXPECT_EQ(0u, messages) << c.what;
  }
}

// The file in the PluginPath folder carries the alternate identifier. Loading it as the main file
// gives one message and no presets, even with that identifier set on the store, while importing
// the same file brings its preset in.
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
  // The store keeps the path of the file it refused, so the import can name it through FilePath.
  EXPECT_TRUE(store.ImportPresetFile(store.FilePath()));
  ASSERT_EQ(1, store.Presets().Count());
  EXPECT_STREQ("borrowed", store.Presets().At(0)->name);
}

TEST_F(PresetRegistryTest, FindPresetParamsUsesTheRegisteredFile) {
  guard.SetPluginPathText(byPath.Path());
  // The nines show which entries the lookup writes: Data=1,2 replaces the first two, and the third
  // must still be 9.
  ParamBlock block = {{9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}};
  int version = 0;
  // Written in a different case from the stored name, as the lookup has to ignore case.
  EXPECT_TRUE(FindPresetParams("FROM pluginpath", &block, &version));
  EXPECT_EQ(3, version);
  EXPECT_EQ(1, block.v[0]);
  EXPECT_EQ(2, block.v[1]);
  EXPECT_EQ(9, block.v[2]);
  // This preset exists in the server folder's file, but that folder is not registered here, so it
  // must not be found.
  EXPECT_FALSE(FindPresetParams("from server", &block, &version));
  // A folder that does not exist must end in false, not in the result of the earlier lookup.
  guard.SetPluginPathText(byPath.Path() + "\\missing");
  EXPECT_FALSE(FindPresetParams("from pluginpath", &block, &version));
}

// Without a registered folder the store keeps its file beside the module it is given
// (the page gives its own DLL); a registered folder still comes first.
TEST_F(PresetRegistryTest, TheModulesFolderWhenTheRegistryGivesNone) {
  // A null module means the running test program, so its folder is the one expected below.
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string exeFolder(self);
  // Cuts at the last backslash and drops it, so the separator is added again when the file name is
  // joined on.
  exeFolder.resize(exeFolder.find_last_of('\\'));
  const HMODULE module = GetModuleHandleA(nullptr);
  std::string filePath;
  // The preset name is ignored here; the step checks which path is chosen, not what the file
  // holds.
  Load(&filePath, nullptr, module);
  EXPECT_EQ(exeFolder + "\\kvWahwahDX.ini", filePath) << "nothing registered";
  // From here the sources are added from weaker to stronger without removing any: the server
  // folder must beat the module's folder, and then PluginPath must beat both.
  guard.SetServer((byServer.Path() + "\\kvWahwahDX.dll").c_str());
  EXPECT_EQ("from server", Load(&filePath, nullptr, module));
  EXPECT_EQ(byServer.File("kvWahwahDX.ini"), filePath);
  guard.SetPluginPathText(byPath.Path());
  EXPECT_EQ("from PluginPath", Load(&filePath, nullptr, module));
  EXPECT_EQ(byPath.File("kvWahwahDX.ini"), filePath);
}

// No folder from anywhere: the save says which file and how to give it a folder.
TEST_F(PresetRegistryTest, ASaveWithoutAFolderSaysWhatToDo) {
  PresetStore store(nullptr, nullptr, "kv:Wahwah");
  MessageRecorder recorder(store);
  store.LoadPresetFile(kOwnIdentifier, "kvWahwahDX.ini");
  // The rest of the test rests on this: neither the registry nor a module gave a folder, so the
  // path is empty.
  ASSERT_STREQ("", store.FilePath());
  // Gives the store a preset, so the save has something to lose and has to report it.
  AddPreset(store, "kept", "", "1");
  EXPECT_FALSE(store.SavePresetFile(store.OwnIdentifier(), store.FilePath()));
  ASSERT_EQ(1u, recorder.messages.size());
  const std::string& text = recorder.messages[0].text;
  EXPECT_EQ(
      "The presets could not be saved because the folder of the preset file \"kvWahwahDX.ini\" "
      "is not known.\nRegister the plug-in (regsvr32 with the path of its DLL) so that the file "
      "is kept beside the DLL, or name a folder in the registry value PluginPath under\n"
      "HKEY_LOCAL_MACHINE\\" +
          std::string(kOwnIdentifier) + "\nthen save again.",
      text);
  EXPECT_EQ(UINT(MB_ICONERROR), recorder.messages[0].flags);
}

// The built DLL as `make editor` runs it: loaded from its folder, never registered.
class UnregisteredDll {
public:
  // Copies the built DLL from the test program's folder and loads the copy, so the module's own
  // path lies in the given folder. If the copy or the load fails, module_ stays null and the
  // caller has to check Module().
  explicit UnregisteredDll(const std::string& folder) {
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string built(self);
    // The + 1 keeps the backslash, so the DLL's name can follow directly.
    built = built.substr(0, built.find_last_of('\\') + 1) + KV_DLL_NAME;
    path_ = folder + "\\" + KV_DLL_NAME;
    if (CopyFileA(built.c_str(), path_.c_str(), FALSE)) module_ = LoadLibraryA(path_.c_str());
  }
  ~UnregisteredDll() {
    // Objects made by Create run code from this module, so they must be released before this
    // object goes out of scope.
    if (module_) FreeLibrary(module_);
  }
  HMODULE Module() const { return module_; }
  // An object of the DLL through its class factory; null on failure.
  template <class T>
  T* Create(REFCLSID clsid, REFIID iid) const {
    // Calls the DLL's exported function directly, as CoCreateInstance would need the registration
    // this test does without.
    typedef HRESULT(STDAPICALLTYPE * GetClassObjectFn)(REFCLSID, REFIID, void**);
    GetClassObjectFn get = module_ ? reinterpret_cast<GetClassObjectFn>(reinterpret_cast<void*>(
                                         GetProcAddress(module_, "DllGetClassObject")))
                                   : nullptr;
    IClassFactory* factory = nullptr;
    if (!get || FAILED(get(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory))))
      return nullptr;
    // Stays null when CreateInstance fails, so the caller sees one kind of failure for all steps.
    // On success the caller owns the reference.
    T* object = nullptr;
    factory->CreateInstance(nullptr, iid, reinterpret_cast<void**>(&object));
    // The new object does not depend on this reference to the factory, so it is given back whether
    // or not the creation worked.
    factory->Release();
    return object;
  }

private:
  std::string path_;
  HMODULE module_ = nullptr;
};

LRESULT CALLBACK PlainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND MakeHostWindow() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = PlainWindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "kvPresetDllHost";
  RegisterClassA(&wc);
  return CreateWindowExA(0, "kvPresetDllHost", "kv preset host", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                         40, 40, 460, 380, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

HWND FindChildDialog(HWND parent) {
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char name[16] = {};
    GetClassNameA(child, name, sizeof name);
    // "#32770" is the window class Windows gives to dialogs. Direct children alone are searched,
    // and null means none was found.
    if (std::string(name) == "#32770") return child;
  }
  return nullptr;
}

// Add Preset and the Preset Manager's Save on the page of a DLL that was never
// registered: both write kvWahwahDX.ini beside the DLL, and the render tool's
// lookup finds the preset there.
TEST_F(PresetRegistryTest, AnUnregisteredDllKeepsItsPresetsBesideItself) {
  // Declared outside the inner block, so the DLL is unloaded before this folder object is
  // destroyed. Windows does not delete a DLL while it is loaded.
  TempFolder dllFolder;
  const std::string presetFile = dllFolder.File(KV_PRESET_FILE_NAME);
  {
    UnregisteredDll dll(dllFolder.Path());
    ASSERT_NE(nullptr, dll.Module()) << "the built DLL did not load from " << dllFolder.Path();
    IBaseFilter* filter = dll.Create<IBaseFilter>(CLSID_kvWahwah, IID_IBaseFilter);
    IPropertyPage* page = dll.Create<IPropertyPage>(CLSID_kvWahwahPropPage, IID_IPropertyPage);
    ASSERT_NE(nullptr, filter);
    ASSERT_NE(nullptr, page);
    HWND host = MakeHostWindow();
    IUnknown* object = filter;
    RECT rect = {0, 0, 428, 330};
    // The page gets its object before it is activated and shown, the order a property page host
    // follows.
    ASSERT_HRESULT_SUCCEEDED(page->SetObjects(1, &object));
    ASSERT_HRESULT_SUCCEEDED(page->Activate(host, &rect, FALSE));
    page->Show(SW_SHOW);
    HWND window = FindChildDialog(host);
    ASSERT_NE(nullptr, window);
    HWND presets = GetDlgItem(window, IDC_PRESETS);
    // Sends the notification the Presets button would send to the page, so no mouse input is
    // needed.
    auto pressPresets = [&] {
      SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_PRESETS, BTNC_PRESSED),
                   reinterpret_cast<LPARAM>(presets));
    };
    // Reads the file again at each call, so WaitFor can repeat it until the write has reached the
    // disk.
    auto fileHolds = [&](const char* name) {
      return ProfileValue(presetFile, "Preset1", "Name") == name;
    };

    // Drive takes the press and the steps that answer it. An empty string is the expected result,
    // and any other text shows up in the failure output.
    EXPECT_EQ("", Drive(pressPresets, [&](UiDriver& ui) {
                ui.Choose(ui.Menu(), IDM_ADD_PRESET);
                HWND dialog = ui.Dialog("Add kv:Wahwah preset");
                ui.SetText(dialog, IDC_PRESET_NAME, "Beside the DLL");
                ui.Press(dialog, IDOK);
                ui.Gone(dialog);
                ui.WaitFor([&] { return fileHolds("Beside the DLL"); },
                           "Add Preset to write kvWahwahDX.ini beside the DLL");
              }));

    // Without this the file from Add Preset would already satisfy the next wait. The preset lives
    // on in the page's store, so the Manager's Save has to write the file anew.
    ASSERT_TRUE(DeleteFileA(presetFile.c_str()));
    EXPECT_EQ("", Drive(pressPresets, [&](UiDriver& ui) {
                ui.Choose(ui.Menu(), IDM_PRESET_MANAGER);
                HWND manager = ui.Dialog("kv:Wahwah Preset Manager");
                ui.Click(manager, IDOK);  // Save
                ui.Gone(manager);
                ui.WaitFor([&] { return fileHolds("Beside the DLL"); },
                           "the Manager's Save to write kvWahwahDX.ini beside the DLL");
              }));

    // The lookup is called from the test program, not from the DLL, and guard has left no
    // registered folder. The DLL must therefore still be loaded at this point. The null version
    // pointer says the caller does not want that value.
    ParamBlock block = {};
    EXPECT_TRUE(FindPresetParams("beside the dll", &block, nullptr))
        << "the lookup outside the page finds the file beside the loaded DLL";
    // The page lets go of the window and the filter before both are released. All of this happens
    // inside the block, before the destructor of dll unloads the code these calls run in.
    page->Deactivate();
    page->SetObjects(0, nullptr);
    page->Release();
    filter->Release();
    DestroyWindow(host);
  }
}

}  // namespace
