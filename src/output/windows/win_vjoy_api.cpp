/*
 * Finds vJoy's feeder library on disk, binds its functions and turns joystick frames into calls on
 * them. Load tries the paths from Candidates in order and hands the first library that loads to
 * the constructor, which fills the function table the other methods call through. DeviceAcquired
 * records the library's window and thread, and the destructor uses both to let that thread end
 * before the library goes. Update remembers the previous frame's buttons, so that it can release
 * the ones no longer held.
 */
#include "output/windows/win_vjoy_api.h"

#include <shlobj.h>

namespace kestrova {

namespace {

constexpr DWORD kPathCharacters = 260;
constexpr UINT kFirstAxisUsage = 0x30;  // HID usage of X; the other axes follow in order
// How long the library's window thread gets to end before the library is left loaded instead.
constexpr DWORD kWindowThreadWaitMs = 2000;

// The uninstall entry vJoy's installer writes.
constexpr const wchar_t* kUninstallKey =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{8E31F76F-74C3-47F1-9550-E041EEDC5FBB}_is1";

// Gives an empty string when the key or the value is missing, is not a string type, or exceeds 260
// characters, because the query then fails with ERROR_MORE_DATA.
std::wstring ReadInstallLocation(REGSAM view) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) return {};
  wchar_t buffer[kPathCharacters + 1] = {};
  // The size offered is 520 bytes, one wchar_t less than the buffer, so the last element stays
  // zero whatever the registry holds.
  DWORD type = 0, size = sizeof buffer - sizeof(wchar_t);
  const LONG status = RegQueryValueExW(key, L"InstallLocation", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
  // Registry strings may be stored with or without a terminator, and size counts one that is
  // there. "C:\vJoy" with its terminator gives 16 bytes, so 8 characters, of which the loop below
  // leaves 7.
  std::wstring folder(buffer, size / sizeof(wchar_t));
  while (!folder.empty() && folder.back() == L'\0') folder.pop_back();
  if (type == REG_EXPAND_SZ) {
    wchar_t expanded[kPathCharacters] = {};
    const DWORD length = ExpandEnvironmentStringsW(folder.c_str(), expanded, kPathCharacters);
    // The returned length includes the terminator and exceeds the buffer when the result did not
    // fit; such a path is dropped rather than used cut short.
    folder = length > 0 && length <= kPathCharacters ? expanded : L"";
  }
  return folder;
}

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH * 2];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
  // A failed call returns length 0, which makes folder empty, so no slash is found and the result
  // is empty too.
  std::wstring folder(path, length);
  const size_t slash = folder.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash);
}

bool IsFolder(const wchar_t* path) {
  const DWORD attributes = GetFileAttributesW(path);
  // INVALID_FILE_ATTRIBUTES has every bit set, so the directory test alone would accept a path
  // that does not exist.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

using TSetThreadDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);

void NameThread(HANDLE thread, const wchar_t* name) {
  // Windows 10 1607 and later; older systems simply go without the name.
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (!kernel) return;
  // Looked up at run time, because a direct import would keep the program from starting on a
  // system without this function.
  auto setDescription =
      reinterpret_cast<TSetThreadDescription>(reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription")));
  if (setDescription) setDescription(thread, name);
}

}  // namespace

std::wstring TWinVJoyApi::ProgramFilesFolder() {
  wchar_t buffer[kPathCharacters] = {};
  const DWORD length = ExpandEnvironmentStringsW(L"%ProgramW6432%", buffer, kPathCharacters);
  // An undefined variable is left in the text as it stands, so a leading % means that there was
  // nothing to expand.
  if (length > 0 && length <= kPathCharacters && buffer[0] != L'%') return buffer;
  wchar_t folder[MAX_PATH] = {};
  if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, folder))) return folder;
  if (IsFolder(L"C:\\Program Files")) return L"C:\\Program Files";
  return {};
}

std::vector<std::wstring> TWinVJoyApi::RegisteredFolders() {
  std::vector<std::wstring> folders;
  for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
    std::wstring folder = ReadInstallLocation(view);
    if (folder.empty()) continue;
    // Dropping one trailing slash lets "C:\vJoy\" from one view and "C:\vJoy" from the other count
    // as the same folder. The comparison below ignores case for the same reason.
    if (folder.back() == L'\\' || folder.back() == L'/') folder.pop_back();
    bool seen = false;
    for (const std::wstring& known : folders)
      seen = seen || CompareStringOrdinal(known.c_str(), -1, folder.c_str(), -1, TRUE) == CSTR_EQUAL;
    if (!seen) folders.push_back(folder);
  }
  return folders;
}

// Two registered folders give four paths, Program Files two and the program's folder one, so the
// list holds at most seven. Nothing here checks that a file exists; Load finds out by trying.
std::vector<std::wstring> TWinVJoyApi::Candidates() {
  std::vector<std::wstring> candidates;
  for (const std::wstring& folder : RegisteredFolders()) {
    candidates.push_back(JoinPath(folder, {L"x64", L"vJoyInterface.dll"}));
    candidates.push_back(JoinPath(folder, {L"vJoyInterface.dll"}));
  }
  const std::wstring folder = ProgramFilesFolder();
  if (!folder.empty()) {
    candidates.push_back(JoinPath(folder, {L"vJoy", L"x64", L"vJoyInterface.dll"}));
    candidates.push_back(JoinPath(folder, {L"vJoy", L"vJoyInterface.dll"}));
  }
  if (const std::wstring program = ProgramFolder(); !program.empty())
    candidates.push_back(JoinPath(program, {L"vJoyInterface.dll"}));
  return candidates;
}

std::unique_ptr<TWinVJoyApi> TWinVJoyApi::Load() {
  for (const std::wstring& candidate : Candidates()) {
    // What the library itself imports comes from its own folder or the system's, never the current one.
    TLibrary library =
        TLibrary::LoadQuietly(candidate, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    // The first library that loads settles the search: if the constructor throws over a missing
    // function, the exception leaves Load and later candidates are not tried. The private
    // constructor is out of reach for std::make_unique, hence the plain new.
    if (library) return std::unique_ptr<TWinVJoyApi>(new TWinVJoyApi(std::move(library)));
  }
  return nullptr;
}

TWinVJoyApi::TWinVJoyApi(TLibrary library) : Library(std::move(library)) {
  // In the library's order; the first one missing ends the construction (the library with it).
  Library.Required(Fn.GetvJoyVersion, "GetvJoyVersion");
  Library.Required(Fn.vJoyEnabled, "vJoyEnabled");
  Library.Required(Fn.GetvJoyProductString, "GetvJoyProductString");
  Library.Required(Fn.GetvJoyManufacturerString, "GetvJoyManufacturerString");
  Library.Required(Fn.GetvJoySerialNumberString, "GetvJoySerialNumberString");
  // The one function that may be absent; its pointer starts as null, so test it before any call.
  Library.Optional(Fn.DriverMatch, "DriverMatch");
  Library.Required(Fn.GetVJDButtonNumber, "GetVJDButtonNumber");
  Library.Required(Fn.GetVJDDiscPovNumber, "GetVJDDiscPovNumber");
  Library.Required(Fn.GetVJDContPovNumber, "GetVJDContPovNumber");
  Library.Required(Fn.GetVJDAxisExist, "GetVJDAxisExist");
  Library.Required(Fn.GetVJDAxisMax, "GetVJDAxisMax");
  Library.Required(Fn.GetVJDAxisMin, "GetVJDAxisMin");
  Library.Required(Fn.AcquireVJD, "AcquireVJD");
  Library.Required(Fn.RelinquishVJD, "RelinquishVJD");
  Library.Required(Fn.UpdateVJD, "UpdateVJD");
  Library.Required(Fn.GetVJDStatus, "GetVJDStatus");
  Library.Required(Fn.ResetVJD, "ResetVJD");
  Library.Required(Fn.ResetAll, "ResetAll");
  Library.Required(Fn.ResetButtons, "ResetButtons");
  Library.Required(Fn.ResetPovs, "ResetPovs");
  Library.Required(Fn.SetAxis, "SetAxis");
  Library.Required(Fn.SetBtn, "SetBtn");
  Library.Required(Fn.SetDiscPov, "SetDiscPov");
  Library.Required(Fn.SetContPov, "SetContPov");
}

TWinVJoyApi::~TWinVJoyApi() {
  // Posting does not wait for the window's thread; the wait below does that. This body runs before
  // the members are destroyed, so Library is still loaded throughout and Keep comes in time.
  if (Window) PostMessageW(Window, WM_CLOSE, 0, 0);
  if (WindowThread) {
    // Unloading while the library's thread still runs its code would crash that thread.
    if (WaitForSingleObject(WindowThread, kWindowThreadWaitMs) != WAIT_OBJECT_0) Library.Keep();
    CloseHandle(WindowThread);
  }
}

void TWinVJoyApi::DeviceAcquired(uint32_t) {
  HWND window = FindWindowW(L"win32app_vJoyInterface_DLL", L"This should be seen only for debug");
  if (!window) return;
  DWORD process = 0;
  const DWORD thread = GetWindowThreadProcessId(window, &process);
  // Another program's feeder library has a window of the same name; that one is not ours to close.
  if (process != GetCurrentProcessId()) return;
  Window = window;
  if (!thread) return;
  // The destructor's wait needs SYNCHRONIZE, and setting the thread's description needs
  // THREAD_SET_LIMITED_INFORMATION. The handle stays open until the destructor closes it.
  WindowThread = OpenThread(THREAD_SET_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, thread);
  if (WindowThread) NameThread(WindowThread, L"vJoy DLL");
}

bool TWinVJoyApi::vJoyEnabled() { return Fn.vJoyEnabled() != FALSE; }
int TWinVJoyApi::GetVJDStatus(uint32_t device) { return Fn.GetVJDStatus(device); }
bool TWinVJoyApi::AcquireVJD(uint32_t device) { return Fn.AcquireVJD(device) != FALSE; }
void TWinVJoyApi::RelinquishVJD(uint32_t device) { Fn.RelinquishVJD(device); }

bool TWinVJoyApi::ResetAll() {
  Fn.ResetAll();
  // The library's function returns nothing, so true says only that the call was made.
  return true;
}

int TWinVJoyApi::GetVJDButtonNumber(uint32_t device) { return Fn.GetVJDButtonNumber(device); }
int TWinVJoyApi::GetVJDDiscPovNumber(uint32_t device) { return Fn.GetVJDDiscPovNumber(device); }
int TWinVJoyApi::GetVJDContPovNumber(uint32_t device) { return Fn.GetVJDContPovNumber(device); }
bool TWinVJoyApi::GetVJDAxisExist(uint32_t device, uint32_t usage) { return Fn.GetVJDAxisExist(device, usage) != FALSE; }

bool TWinVJoyApi::GetVJDAxisMin(uint32_t device, uint32_t usage, int32_t* value) {
  // LONG and int32_t are different types on Windows although both have 32 bits, so the library
  // writes to a local first. On failure *value keeps what the caller put there.
  LONG result = 0;
  if (!Fn.GetVJDAxisMin(device, usage, &result)) return false;
  *value = result;
  return true;
}

bool TWinVJoyApi::GetVJDAxisMax(uint32_t device, uint32_t usage, int32_t* value) {
  LONG result = 0;
  if (!Fn.GetVJDAxisMax(device, usage, &result)) return false;
  *value = result;
  return true;
}

void TWinVJoyApi::Update(uint32_t device, const TJoystickFrame& frame) {
  // With bits 0 and 1 held before and bits 1 and 2 in the new frame, released is bit 0: button 1
  // gets FALSE, buttons 2 and 3 get TRUE. Held must be read here before the next line replaces it;
  // the next update then no longer counts button 1 as released.
  const auto released = Held & ~frame.Buttons;
  Held = frame.Buttons;
  ForEachSet(frame.Buttons | released, [&](size_t i) {
    Fn.SetBtn(frame.Buttons[i] ? TRUE : FALSE, device, static_cast<UCHAR>(i + 1));
  });
  for (int i = 0; i < TJoystickFrame::AxisCount; ++i) {
    // Axis index i maps to usage 0x30 + i, so index 2 is sent as 0x32. An axis the frame leaves
    // unset gets no call.
    if (frame.Axes[i]) Fn.SetAxis(*frame.Axes[i], device, kFirstAxisUsage + i);
  }
  for (int i = 0; i < TJoystickFrame::HatCount; ++i) {
    // An unset hat is not the same as a centred one: the first is skipped, the second still sends
    // its centred value.
    if (!frame.Hats[i]) continue;
    const auto hat = static_cast<UCHAR>(i + 1);
    if (frame.Hats[i]->Discrete)
      Fn.SetDiscPov(DiscretePovValue(frame.Hats[i]->Direction), device, hat);
    else
      Fn.SetContPov(ContinuousPovValue(frame.Hats[i]->Direction), device, hat);
  }
}

int32_t DiscretePovValue(THatDirection direction) {
  switch (direction) {
    case THatDirection::N: return 0;
    case THatDirection::E: return 1;
    case THatDirection::S: return 2;
    case THatDirection::W: return 3;
    default: return -1;
  }
}

uint32_t ContinuousPovValue(THatDirection direction) {
  // Tested first, because the multiplication below would turn the centred value into a meaningless
  // angle. With north as 0 in steps of 45 degrees, east is 2 and gives 9000.
  if (direction == THatDirection::Centred) return 0xFFFFFFFF;
  return 4500u * static_cast<uint32_t>(direction);  // THatDirection runs clockwise from north
}

}  // namespace kestrova
