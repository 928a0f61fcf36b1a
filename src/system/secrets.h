#pragma once
// Random secrets and their hashes, from the system's cryptography: pairing tokens and codes must
// not be guessable, and only a hash of a token is kept on disk.

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrova {

// count bytes from the system's cryptographic random source; throws std::runtime_error when the
// source fails (never silently weaker).
std::string SecureRandomBytes(size_t count);

// SHA-256 of bytes, as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);

// Lower-case hexadecimal digits of bytes.
std::string HexText(std::string_view bytes);

// Equal texts, compared in a time that does not depend on where they differ.
bool SameSecret(std::string_view a, std::string_view b);

}  // namespace kestrova
