/*
 * Draws random bytes from the kernel and hashes bytes with OpenSSL, throwing when either fails.
 */
#include "system/secrets.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <openssl/evp.h>

namespace kestrova {

std::string SecureRandomBytes(size_t count) {
  std::string bytes(count, '\0');
  size_t filled = 0;
  // getrandom may return fewer bytes than asked: of 300, a first return of 256 leaves 44 for the
  // next pass.
  while (filled < count) {
    const ssize_t n = getrandom(bytes.data() + filled, count - filled, 0);
    if (n < 0) {
      // A signal came before any byte was delivered, so filled is unchanged and the same request
      // is repeated.
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("No random numbers from the system: ") + std::strerror(errno));
    }
    filled += static_cast<size_t>(n);
  }
  return bytes;
}

std::string Sha256Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 failed");
  // length is 32 for SHA-256, so only that part of the buffer becomes text.
  return HexText(std::string_view(reinterpret_cast<const char*>(digest), length));
}

}  // namespace kestrova
