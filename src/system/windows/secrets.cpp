/*
 * Random bytes and SHA-256 digests from the Windows cryptography library (CNG). Both functions
 * throw std::runtime_error when the system call fails, so a caller never receives a zero-filled or
 * unfinished buffer as a result.
 */
#include "system/secrets.h"

#include <windows.h>
#include <bcrypt.h>

#include <stdexcept>

namespace kestrova {

std::string SecureRandomBytes(size_t count) {
  std::string bytes(count, '\0');
  // Zero bytes asked for gives an empty string without calling the system.
  if (count > 0 && !BCRYPT_SUCCESS(BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(bytes.data()),
                                                   static_cast<ULONG>(count), BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
    throw std::runtime_error("No random numbers from the system (BCryptGenRandom failed)");
  return bytes;
}

std::string Sha256Hex(std::string_view bytes) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
    throw std::runtime_error("SHA-256 is not available (BCryptOpenAlgorithmProvider failed)");
  unsigned char digest[32];
  const NTSTATUS status = BCryptHash(algorithm, nullptr, 0, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                                     static_cast<ULONG>(bytes.size()), digest, sizeof digest);
  // Closed before the status is checked, so the throw below does not leak the provider handle.
  BCryptCloseAlgorithmProvider(algorithm, 0);
  if (!BCRYPT_SUCCESS(status)) throw std::runtime_error("SHA-256 failed (BCryptHash)");
  return HexText(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

}  // namespace kestrova
