#pragma once
// The cryptography of the Secret Service's encrypted transfer ("dh-ietf1024-sha256-aes128-cbc-
// pkcs7"): a Diffie-Hellman exchange in the 1024-bit MODP group of RFC 2409 (generator 2), the
// shared secret padded to the prime's 128 bytes and stretched by HKDF-SHA-256 (no salt, no info)
// into an AES-128 key, and the secrets sent as AES-128-CBC with PKCS#7 padding.
//
// Only what a client needs: a key pair, the shared key and the decryption of a secret. Everything
// that touches the private exponent, the key or a decrypted secret runs in time independent of
// their values (no secret-dependent branches or table indexes), and buffers holding them are
// cleared before they are freed.

#include <QByteArray>
#include <array>
#include <cstdint>
#include <optional>

namespace secret_transfer {

// One side of the exchange. The private exponent is random, never leaves the object and is
// cleared with it.
class DhKeyPair {
 public:
  // A fresh pair from the system's cryptographic random source.
  DhKeyPair();
  // A pair over a given private exponent (128 bytes, big-endian), for tests.
  explicit DhKeyPair(const QByteArray& privateExponent);
  ~DhKeyPair();
  DhKeyPair(const DhKeyPair&) = delete;
  DhKeyPair& operator=(const DhKeyPair&) = delete;

  // g^x mod p, 128 bytes, big-endian.
  QByteArray publicKey() const;

  // The 16-byte AES key agreed with the peer whose public key (big-endian, any length up to 128
  // bytes after leading zeros) is given; none when that key is not in 2..p-2, where the exchange
  // would give a predictable secret.
  std::optional<QByteArray> sharedAesKey(const QByteArray& peerPublicKey) const;

  // The shared secret itself (y^x mod p, 128 bytes), for tests; none as above.
  std::optional<QByteArray> sharedSecret(const QByteArray& peerPublicKey) const;

 private:
  using Number = std::array<std::uint64_t, 16>;
  void _derive(const QByteArray& privateExponent);
  Number _private{};
  Number _public{};
};

// HKDF (RFC 5869) over HMAC-SHA-256: `length` bytes (at most 255 * 32) from `ikm`.
QByteArray hkdfSha256(const QByteArray& ikm, const QByteArray& salt, const QByteArray& info,
                      int length);

// AES-128-CBC decryption without padding; none unless the key and IV are 16 bytes and the text a
// whole number of blocks.
std::optional<QByteArray> aes128CbcDecryptRaw(const QByteArray& key, const QByteArray& iv,
                                              const QByteArray& cipherText);

// AES-128-CBC decryption that also checks and removes the PKCS#7 padding; none when anything is
// malformed.
std::optional<QByteArray> aes128CbcDecrypt(const QByteArray& key, const QByteArray& iv,
                                           const QByteArray& cipherText);

// Overwrites the bytes in a way the compiler cannot drop.
void clearBytes(void* data, std::size_t size);
inline void clearBytes(QByteArray& bytes) {
  if (!bytes.isEmpty()) clearBytes(bytes.data(), std::size_t(bytes.size()));
}

}  // namespace secret_transfer
