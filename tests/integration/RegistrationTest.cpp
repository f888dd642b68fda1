// Registration with the system's regsvr32 in the prefix: the keys, the filter mapper's
// view of the filter, removal, and a failing mapper step.
#include <gtest/gtest.h>
#include <dshow.h>
#include <cstring>
#include <string>
#include "kvGuids.h"
#include "tests/support/Server.h"
#include "tests/support/MapperFinds.h"

namespace {

// Both paths are relative to HKEY_CLASSES_ROOT, the root that the reading helpers below open.
// Tests append subkeys such as "\\InprocServer32" or "\\Pins\\In" to them.
const char kFilterKey[] = "CLSID\\{B654CD80-1CD2-4E70-8FB9-017CCC52ED68}";
const char kPageKey[] = "CLSID\\{B654CD81-1CD2-4E70-8FB9-017CCC52ED68}";
const char kTypes[] =
    "\\Types\\{73647561-0000-0010-8000-00AA00389B71}\\{00000000-0000-0000-0000-000000000000}";

// Runs regsvr32 on the built DLL and returns its exit code, where 0 means success. The quotes keep
// a server path with spaces in one argument. A result of -1 means that regsvr32 did not start at
// all.
int Regsvr32(const char* options, const char* environment = nullptr) {
  return RunProcess(std::string("regsvr32 ") + options + " \"" + ServerPath() + "\"", environment);
}

// Opens the key and closes it again at once. A key that cannot be opened for reading counts as
// absent, whatever the reason.
bool KeyExists(const std::string& key) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

// Reads one string value; a null name reads the key's default value. Failures come back as marker
// texts in angle brackets, so a failed comparison prints whether the key, the value or the string
// type was wrong.
std::string StringValue(const std::string& key, const char* name) {
  char data[MAX_PATH] = {};
  // One byte less than the buffer is offered, so a value stored without its ending zero still ends
  // in one from the cleared array.
  DWORD size = sizeof(data) - 1, type = 0;
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
    return "<no key>";
  LONG rc = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(k);
  if (rc != ERROR_SUCCESS) return "<no value>";
  return type == REG_SZ ? std::string(data) : "<not a string>";
}

// Returns the value, -1 when the key does not open, or -2 when the value is missing or is not a
// DWORD. The expected values here are 0 and 1, so neither marker can pass for one.
long DwordValue(const std::string& key, const char* name) {
  DWORD data = 0, size = sizeof(data), type = 0;
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return -1;
  LONG rc = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
  RegCloseKey(k);
  return (rc == ERROR_SUCCESS && type == REG_DWORD) ? static_cast<long>(data) : -2;
}

// Each test starts from a registered server and leaves one behind, so a test may unregister it
// without affecting the tests that follow.
class RegistrationTest : public ::testing::Test {
protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // A fatal failure here skips the test body, which would otherwise report missing keys one by
    // one. TearDown still runs after it.
    ASSERT_EQ(0, Regsvr32("/s"));
  }
  // Leave the prefix with the server registered, as a developer expects it.
  void TearDown() override {
    EXPECT_EQ(0, Regsvr32("/s"));
    CoUninitialize();
  }
};

TEST_F(RegistrationTest, RegisterWritesEveryKeyAndTheMapperSeesBothPins) {
  const std::string filter = kFilterKey, page = kPageKey;
  struct StringCase {
    std::string key;
    const char* name;
    std::string expected;
  } strings[] = {
      {filter, nullptr, "Velunor:kv Wahwah"},
      {filter + "\\InprocServer32", "ThreadingModel", "Both"},
      {page, nullptr, "Velunor:kv Wahwah Property Page"},
      {page + "\\InprocServer32", "ThreadingModel", "Both"},
      {"Filter\\{B654CD80-1CD2-4E70-8FB9-017CCC52ED68}", nullptr, "Velunor:kv Wahwah"},
  };
  for (const StringCase& c : strings) EXPECT_EQ(c.expected, StringValue(c.key, c.name)) << c.key;
  // The path is compared without regard to case, because Windows file names ignore case and the
  // registered spelling may differ from the one ServerPath gives.
  for (const std::string& key : {filter, page})
    EXPECT_EQ(
        0, _stricmp(ServerPath().c_str(), StringValue(key + "\\InprocServer32", nullptr).c_str()))
        << StringValue(key + "\\InprocServer32", nullptr);

  // Direction holds the PIN_DIRECTION value: 0 for input and 1 for output. It is the one value
  // that differs between the two pins.
  struct DwordCase {
    const char* pin;
    const char* name;
    long expected;
  } dwords[] = {
      {"In", "AllowedMany", 0}, {"In", "AllowedZero", 0},  {"In", "IsRendered", 0},
      {"In", "Direction", 0},   {"Out", "AllowedMany", 0}, {"Out", "AllowedZero", 0},
      {"Out", "IsRendered", 0}, {"Out", "Direction", 1},
  };
  for (const DwordCase& c : dwords)
    EXPECT_EQ(c.expected, DwordValue(filter + "\\Pins\\" + c.pin, c.name))
        << c.pin << " " << c.name;
  EXPECT_TRUE(KeyExists(filter + "\\Pins\\In" + kTypes));
  EXPECT_TRUE(KeyExists(filter + "\\Pins\\Out" + kTypes));

  EXPECT_TRUE(MapperFinds(true, MEDIATYPE_Audio));
  EXPECT_TRUE(MapperFinds(false, MEDIATYPE_Audio));
  // The video query must fail; otherwise a mapper that answers yes to any type would pass the two
  // audio checks.
  EXPECT_FALSE(MapperFinds(true, MEDIATYPE_Video));
}

TEST_F(RegistrationTest, UnregisterRemovesTheKeysAndTheMapperEntry) {
  // The removal is undone by TearDown, which registers the server again.
  ASSERT_EQ(0, Regsvr32("/u /s"));
  EXPECT_FALSE(KeyExists(kFilterKey));
  EXPECT_FALSE(KeyExists(kPageKey));
  EXPECT_FALSE(KeyExists("Filter\\{B654CD80-1CD2-4E70-8FB9-017CCC52ED68}"));
  EXPECT_FALSE(MapperFinds(true, MEDIATYPE_Audio));
}

// Run in a child process by FailingMapperStepLeavesEveryKey: unregisters the server in a
// program for which the system's DirectShow runtime (both filter mappers) is switched off.
TEST(RegistrationChild, DISABLED_UnregisterServer) {
  // The HRESULT becomes the exit code of the process, so the parent can cast it back. Leaving here
  // also bypasses the test framework's own exit code, which would only tell pass or fail.
  ExitProcess(static_cast<UINT>(TheServer().unregisterServer()));
}

// Starts this same program again as a child that runs only the unregister step, with quartz
// disabled for it through a registry override. The child must report a failure, and the
// registration must still be whole afterwards.
TEST_F(RegistrationTest, FailingMapperStepLeavesEveryKey) {
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  // Wine looks up per-program overrides by the bare file name, so the folder is cut off. The whole
  // path is used if it has no backslash.
  const char* name = std::strrchr(exe, '\\') ? std::strrchr(exe, '\\') + 1 : exe;
  // This program keeps the runtime it has already loaded; only the child goes without.
  HMODULE quartz = LoadLibraryA("quartz.dll");
  const std::string appKey = std::string("Software\\Wine\\AppDefaults\\") + name + "\\DllOverrides";
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, appKey.c_str(), 0, nullptr, 0,
                                           KEY_WRITE, nullptr, &key, nullptr));
  // The size is in bytes and includes the ending zero: eight letters of "disabled" plus one.
  RegSetValueExA(key, "quartz", 0, REG_SZ, reinterpret_cast<const BYTE*>("disabled"), 9);
  RegCloseKey(key);
  const int result =
      RunProcess(std::string("\"") + exe +
                 "\" --gtest_also_run_disabled_tests --gtest_filter=RegistrationChild.*");
  // The override goes before the result is checked. If it stayed, later runs of this program would
  // start without quartz too.
  RegDeleteKeyA(HKEY_CURRENT_USER, appKey.c_str());
  EXPECT_TRUE(FAILED(static_cast<HRESULT>(result))) << std::hex << result;

  // A failed unregistration must not leave half a registration, so the filter's, the page's and
  // the category's entries are looked up again, and then the mapper is asked.
  EXPECT_EQ("Velunor:kv Wahwah", StringValue(kFilterKey, nullptr));
  EXPECT_EQ("Both", StringValue(std::string(kFilterKey) + "\\InprocServer32", "ThreadingModel"));
  EXPECT_TRUE(KeyExists(std::string(kFilterKey) + "\\Pins\\Out" + kTypes));
  EXPECT_EQ("Velunor:kv Wahwah Property Page", StringValue(kPageKey, nullptr));
  EXPECT_EQ("Velunor:kv Wahwah",
            StringValue("Filter\\{B654CD80-1CD2-4E70-8FB9-017CCC52ED68}", nullptr));
  EXPECT_TRUE(MapperFinds(true, MEDIATYPE_Audio));
  if (quartz) FreeLibrary(quartz);
}

}  // namespace
