// The keyring's encrypted transfer, against published test vectors and values computed apart.

#include "platform/secure_store/secret_transfer.h"

#include <gtest/gtest.h>

using namespace secret_transfer;

namespace {

QByteArray hex(const char* digits) { return QByteArray::fromHex(digits); }

// Consecutive byte values from first on. The largest use, counting(0x80, 128), ends exactly at
// 0xff; going further would wrap round to zero.
QByteArray counting(int first, int count) {
  QByteArray bytes;
  for (int i = 0; i < count; ++i) bytes.append(char(first + i));
  return bytes;
}

// An exponent of 32 bytes (01 02 .. 20) in the 128 the pair takes.
QByteArray shortExponent() { return QByteArray(96, '\0') + counting(1, 32); }

// 128 bytes in hexadecimal, most significant first, so index 127 is the byte to change for a
// neighbouring value.
const char kPrime[] =
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404"
    "DDEF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406"
    "B7EDEE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFF";

}  // namespace

TEST(SecretTransfer, AesCbcDecryptsThePublishedVectors) {
  // NIST SP 800-38A, F.2.2 (CBC-AES128.Decrypt).
  const QByteArray key = hex("2b7e151628aed2a6abf7158809cf4f3c");
  const QByteArray iv = hex("000102030405060708090a0b0c0d0e0f");
  const QByteArray cipher =
      hex("7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
          "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7");
  // The raw form returns the decrypted blocks as they are. These vectors carry no padding, so the
  // form that checks and removes it does not fit them.
  EXPECT_EQ(aes128CbcDecryptRaw(key, iv, cipher),
            hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710"));
  // FIPS-197, C.1: one block under a zero IV.
  EXPECT_EQ(aes128CbcDecryptRaw(counting(0, 16), QByteArray(16, '\0'),
                                hex("69c4e0d86a7b0430d8cdb78070b4c55a")),
            hex("00112233445566778899aabbccddeeff"));
}

TEST(SecretTransfer, PaddingIsCheckedAndRemoved) {
  const QByteArray key = counting(0x10, 16);
  const QByteArray block = counting(0x40, 16);
  // CBC's last block is the decrypted block XOR the IV: an IV chosen against it gives any plain
  // block wanted.
  const QByteArray decrypted = *aes128CbcDecryptRaw(key, QByteArray(16, '\0'), block);
  // With a zero IV the decryption above is the bare block, and CBC XORs the IV into it. Where that
  // block holds 0x5a and 0x04 is wanted, the IV byte is 0x5e, since 0x5a ^ 0x5e = 0x04. Each case
  // can so reuse one cipher block and one key.
  const auto ivFor = [&](const QByteArray& plain) {
    QByteArray iv(16, '\0');
    for (int i = 0; i < 16; ++i) iv[i] = char(decrypted[i] ^ plain[i]);
    return iv;
  };
  // No value in expected means the padding is refused, which differs from an empty array: a whole
  // block of padding is valid and leaves an empty text.
  struct Case {
    const char* name;
    QByteArray plain;
    std::optional<QByteArray> expected;
  };
  const QByteArray text("tajné ✓ o");  // 12 bytes
  const std::vector<Case> cases = {
      {"four bytes of padding", text + QByteArray(4, '\x04'), text},
      {"a whole block of padding", QByteArray(16, '\x10'), QByteArray()},
      {"one byte", QByteArray(15, 'a') + '\x01', QByteArray(15, 'a')},
      {"zero is no padding", QByteArray(15, 'a') + '\0', std::nullopt},
      {"longer than a block", QByteArray(15, 'a') + '\x11', std::nullopt},
      {"bytes that differ", QByteArray(13, 'a') + "\x03\x02\x03", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(aes128CbcDecrypt(key, ivFor(c.plain), block), c.expected) << c.name;
  }
  // A padded message has at least one block, so empty input is refused rather than read as an
  // empty text. The lines below refuse a cipher of 15 bytes, a key of 15 and an IV of 8 in the
  // same way, without throwing.
  EXPECT_EQ(aes128CbcDecrypt(key, QByteArray(16, '\0'), QByteArray()), std::nullopt);
  EXPECT_EQ(aes128CbcDecrypt(key, QByteArray(16, '\0'), block.left(15)), std::nullopt);
  EXPECT_EQ(aes128CbcDecrypt(key.left(15), QByteArray(16, '\0'), block), std::nullopt);
  EXPECT_EQ(aes128CbcDecrypt(key, QByteArray(8, '\0'), block), std::nullopt);
}

// One SHA-256 output is 32 bytes, so the 42 asked for need a second round, cut after its first 10
// bytes. That covers both the chaining of rounds and the cut.
TEST(SecretTransfer, HkdfMatchesRfc5869) {
  const QByteArray ikm(22, '\x0b');
  // Test case 1: salt and info.
  EXPECT_EQ(hkdfSha256(ikm, counting(0, 13), counting(0xf0, 10), 42),
            hex("3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf"
                "34007208d5b887185865"));
  // Test case 3: neither salt nor info, as the keyring's transfer uses it.
  EXPECT_EQ(hkdfSha256(ikm, {}, {}, 42),
            hex("8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d"
                "9d201395faa4b61a96c8"));
  EXPECT_TRUE(hkdfSha256(ikm, {}, {}, 0).isEmpty());
}

// The exponents are fixed, so public keys and secret can be compared with known values. Comparing
// only the two sides with each other would miss an error that both make alike.
TEST(SecretTransfer, KeyExchangeAgreesWithValuesComputedApart) {
  const DhKeyPair ours(shortExponent());
  EXPECT_EQ(ours.publicKey(),
            hex("457120764f3a1e6fd58103e41a4093a6c8bc1d97cb8759de41c21afdd2d3048a5ef3d88ce24aa6ba"
                "4fe30bcfb0b0f75abf1a8aeaff3723f1bf53740c902005e1199fabad7c538e94a7034fd585339a02"
                "f3634893f748929d2a7257643e398130541ae64124c17d4507a97f1cbebeb7b933642b8df479eb59"
                "e36cfeffbf1671dd"));
  const DhKeyPair theirs(counting(0x80, 128));
  const QByteArray secret = hex(
      "04cea1034a14a13713733cdcd3b99b91cef1afb1d783cfb56b2c729fddbec26c90a630aa4cda008ce5dc941d346c"
      "ae6be36eb548aac988361703bd8b5130cd1944fe723ebe20cb0ce4014d2635a35eb17b9253e204475b6fe29ac47a"
      "cc90d4eecf456867a58241aeb6d597e96ca579662f7089b81c11f483840e9e549aefe978");
  EXPECT_EQ(ours.sharedSecret(theirs.publicKey()), secret);
  // Each side raises the other's public key to its own exponent, so both must reach the same
  // number.
  EXPECT_EQ(theirs.sharedSecret(ours.publicKey()), secret);
  // The secret keeps its leading zero byte: the key comes from all 128 bytes.
  EXPECT_EQ(ours.sharedAesKey(theirs.publicKey()), hex("46b018fdd3eb06650624c38103e44327"));
  // A peer's key may come without its leading zeros, or with more of them.
  QByteArray trimmed = theirs.publicKey();
  while (trimmed.startsWith('\0')) trimmed.remove(0, 1);
  EXPECT_EQ(ours.sharedSecret(trimmed), secret);
  // Now 131 bytes, longer than the prime, yet the same number: a key is judged by its value once
  // leading zeros are set aside.
  EXPECT_EQ(ours.sharedSecret(QByteArray(3, '\0') + theirs.publicKey()), secret);

  // Fresh pairs agree with each other.
  const DhKeyPair a;
  const DhKeyPair b;
  EXPECT_NE(a.publicKey(), b.publicKey());
  // Two refusals would also compare equal here, so the size below matters: it shows that a key
  // came out, with the 16 bytes AES-128 takes.
  EXPECT_EQ(a.sharedAesKey(b.publicKey()), b.sharedAesKey(a.publicKey()));
  EXPECT_EQ(a.sharedAesKey(b.publicKey())->size(), 16);
}

// Zero and p give the secret 0, one gives 1, and p - 1 gives 1 or p - 1 depending on whether the
// exponent is even or odd. Anyone who sees such a public key could name the secret, so both the
// secret and the AES key must come back as none.
TEST(SecretTransfer, PeerKeysThatGiveAKnownSecretAreRefused) {
  const DhKeyPair ours(shortExponent());
  QByteArray primeMinusOne = hex(kPrime);
  // The prime ends in 0xff, so taking one from the last byte needs no borrow from the byte before.
  primeMinusOne[127] = char(primeMinusOne[127] - 1);
  const std::vector<std::pair<const char*, QByteArray>> refused = {
      {"empty", QByteArray()},
      {"zero", QByteArray(128, '\0')},
      {"one", hex("01")},
      {"p - 1", primeMinusOne},
      {"p", hex(kPrime)},
      {"all ones", QByteArray(128, '\xff')},
      {"longer than the prime", hex("01") + QByteArray(128, '\0')},
  };
  for (const auto& [name, key] : refused) {
    EXPECT_EQ(ours.sharedSecret(key), std::nullopt) << name;
    EXPECT_EQ(ours.sharedAesKey(key), std::nullopt) << name;
  }
  // Two is the smallest value that is accepted, which shows that the lower bound refuses no more
  // than zero and one. It is sent as a single byte, so a short key alone is no reason to refuse.
  EXPECT_NE(ours.sharedSecret(hex("02")), std::nullopt);
}
