#pragma once
// Shared by the stand-in driver libraries: every call is appended as one line to the file named
// by KESTROVA_FAKE_LOG, and the answers come from a scenario text in an environment variable
// ("key=value;key=value").

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fake {

inline std::string Env(const char* name) {
  char buffer[1024];
  DWORD length = GetEnvironmentVariableA(name, buffer, sizeof buffer);
  if (length == 0 || length >= sizeof buffer) return {};
  return std::string(buffer, length);
}

inline void Log(const char* format, ...) {
  const std::string path = Env("KESTROVA_FAKE_LOG");
  if (path.empty()) return;
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (FILE* file = std::fopen(path.c_str(), "a")) {
    std::fprintf(file, "%s\n", line);
    std::fclose(file);
  }
}

// The value of key in the scenario variable, or fallback.
inline std::string Setting(const char* variable, const std::string& key, const std::string& fallback) {
  const std::string scenario = ";" + Env(variable) + ";";
  const std::string needle = ";" + key + "=";
  const size_t at = scenario.find(needle);
  if (at == std::string::npos) return fallback;
  const size_t start = at + needle.size();
  return scenario.substr(start, scenario.find(';', start) - start);
}

inline long Number(const char* variable, const std::string& key, long fallback) {
  const std::string value = Setting(variable, key, "");
  // Parsed wide: error codes such as 0xE0000001 do not fit a 32-bit long (wrapped back on return).
  return value.empty() ? fallback : static_cast<long>(std::strtoll(value.c_str(), nullptr, 0));
}

// True when the comma-separated list under key holds the number.
inline bool Listed(const char* variable, const std::string& key, long number) {
  const std::string list = "," + Setting(variable, key, "") + ",";
  return list.find("," + std::to_string(number) + ",") != std::string::npos;
}

}  // namespace fake
