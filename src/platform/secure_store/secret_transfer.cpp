#include "platform/secure_store/secret_transfer.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <cstring>

namespace secret_transfer {

namespace {

constexpr int kLimbs = 16;  // 1024 bits in 64-bit limbs, least significant first
constexpr int kBytes = 128;
using Number = std::array<std::uint64_t, kLimbs>;
using u128 = unsigned __int128;

// RFC 2409's second Oakley group: 2^1024 - 2^960 - 1 + 2^64 * (floor(2^894 * pi) + 129093).
constexpr char kPrimeHex[] =
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A0879"
    "8E3404DDEF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B"
    "0BFF5CB6F406B7EDEE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFF";

constexpr std::uint64_t hexDigit(char c) {
  return c <= '9' ? std::uint64_t(c - '0') : std::uint64_t(c - 'A' + 10);
}

constexpr Number parsePrime() {
  Number n{};
  for (int i = 0; i < kBytes * 2; ++i) {
    const int fromEnd = kBytes * 2 - 1 - i;  // nibble index from the least significant
    n[size_t(fromEnd / 16)] |= hexDigit(kPrimeHex[i]) << (4 * (fromEnd % 16));
  }
  return n;
}

constexpr Number kPrime = parsePrime();

Number fromBigEndian(const QByteArray& bytes) {
  Number n{};
  const qsizetype size = bytes.size();
  for (qsizetype i = 0; i < size && i < kBytes; ++i) {
    const auto byte = std::uint64_t(std::uint8_t(bytes[size - 1 - i]));
    n[size_t(i / 8)] |= byte << (8 * (i % 8));
  }
  return n;
}

QByteArray toBigEndian(const Number& n) {
  QByteArray out(kBytes, Qt::Uninitialized);
  for (int i = 0; i < kBytes; ++i) out[kBytes - 1 - i] = char(n[size_t(i / 8)] >> (8 * (i % 8)));
  return out;
}

// a - b into out; the borrow out of the top limb.
std::uint64_t subtract(Number& out, const Number& a, const Number& b) {
  std::uint64_t borrow = 0;
  for (int i = 0; i < kLimbs; ++i) {
    const u128 d = u128(a[size_t(i)]) - b[size_t(i)] - borrow;
    out[size_t(i)] = std::uint64_t(d);
    borrow = std::uint64_t(d >> 64) & 1;
  }
  return borrow;
}

// out = mask ? a : b, without a branch on the mask.
void select(Number& out, std::uint64_t mask, const Number& a, const Number& b) {
  for (int i = 0; i < kLimbs; ++i) out[size_t(i)] = (a[size_t(i)] & mask) | (b[size_t(i)] & ~mask);
}

// -p^-1 mod 2^64 by Newton's iteration (p is odd).
constexpr std::uint64_t montgomeryFactor() {
  std::uint64_t inverse = 1;
  for (int i = 0; i < 7; ++i) inverse *= 2 - kPrime[0] * inverse;
  return ~inverse + 1;
}
constexpr std::uint64_t kFactor = montgomeryFactor();

// a * b * 2^-1024 mod p (operands below p), by coarsely integrated operand scanning; the final
// subtraction is always computed and selected, so the time does not depend on the values.
Number montgomeryMultiply(const Number& a, const Number& b) {
  std::array<std::uint64_t, kLimbs + 2> t{};
  for (int i = 0; i < kLimbs; ++i) {
    std::uint64_t carry = 0;
    for (int j = 0; j < kLimbs; ++j) {
      const u128 sum = u128(a[size_t(j)]) * b[size_t(i)] + t[size_t(j)] + carry;
      t[size_t(j)] = std::uint64_t(sum);
      carry = std::uint64_t(sum >> 64);
    }
    u128 sum = u128(t[kLimbs]) + carry;
    t[kLimbs] = std::uint64_t(sum);
    t[kLimbs + 1] = std::uint64_t(sum >> 64);
    const std::uint64_t m = t[0] * kFactor;
    sum = u128(m) * kPrime[0] + t[0];
    carry = std::uint64_t(sum >> 64);
    for (int j = 1; j < kLimbs; ++j) {
      sum = u128(m) * kPrime[size_t(j)] + t[size_t(j)] + carry;
      t[size_t(j - 1)] = std::uint64_t(sum);
      carry = std::uint64_t(sum >> 64);
    }
    sum = u128(t[kLimbs]) + carry;
    t[kLimbs - 1] = std::uint64_t(sum);
    t[kLimbs] = t[kLimbs + 1] + std::uint64_t(sum >> 64);
  }
  Number low{};
  std::memcpy(low.data(), t.data(), sizeof(low));
  Number reduced{};
  const std::uint64_t borrow = subtract(reduced, low, kPrime);
  // The result is below 2p: take the difference unless it went negative with no top limb.
  const std::uint64_t keepLow = std::uint64_t(0) - (borrow & ~t[kLimbs] & 1);
  Number out{};
  select(out, keepLow, low, reduced);
  clearBytes(t.data(), sizeof(t));
  return out;
}

// 2^1024 mod p and 2^2048 mod p, the constants of the Montgomery form.
struct MontgomeryConstants {
  Number one;      // R mod p
  Number squared;  // R^2 mod p
};

MontgomeryConstants montgomeryConstants() {
  MontgomeryConstants c{};
  Number zero{};
  subtract(c.one, zero, kPrime);  // 2^1024 - p, as p > 2^1023
  Number x = c.one;
  for (int i = 0; i < 1024; ++i) {
    // x = 2x mod p (x < p): doubled, minus p when the double reaches p.
    const std::uint64_t top = x[kLimbs - 1] >> 63;
    Number doubled{};
    for (int j = kLimbs - 1; j > 0; --j) {
      doubled[size_t(j)] = (x[size_t(j)] << 1) | (x[size_t(j - 1)] >> 63);
    }
    doubled[0] = x[0] << 1;
    Number reduced{};
    const std::uint64_t borrow = subtract(reduced, doubled, kPrime);
    select(x, std::uint64_t(0) - (borrow & ~top & 1), doubled, reduced);
  }
  c.squared = x;
  return c;
}

const MontgomeryConstants& constants() {
  static const MontgomeryConstants c = montgomeryConstants();
  return c;
}

// base^exponent mod p (base below p): every bit squares and multiplies, the product is selected.
Number powerMod(const Number& base, const Number& exponent) {
  const MontgomeryConstants& c = constants();
  const Number b = montgomeryMultiply(base, c.squared);
  Number result = c.one;
  // From the highest limb that is not zero: the number of limbs an exponent has is no secret (a
  // fresh one always has four), its bits are.
  int top = kLimbs - 1;
  while (top > 0 && exponent[size_t(top)] == 0) --top;
  for (int bit = top * 64 + 63; bit >= 0; --bit) {
    result = montgomeryMultiply(result, result);
    const Number product = montgomeryMultiply(result, b);
    const std::uint64_t mask = std::uint64_t(0) - ((exponent[size_t(bit / 64)] >> (bit % 64)) & 1);
    select(result, mask, product, result);
  }
  Number one{};
  one[0] = 1;
  return montgomeryMultiply(result, one);
}

bool lessThan(const Number& a, const Number& b) {
  Number scratch{};
  return subtract(scratch, a, b) != 0;
}

// 2 <= y <= p - 2: a public key outside that range makes the secret 0, 1 or +-1.
bool acceptablePeerKey(const Number& y) {
  Number two{};
  two[0] = 2;
  Number pMinusOne = kPrime;
  pMinusOne[0] -= 1;  // p is odd: no borrow
  return !lessThan(y, two) && lessThan(y, pMinusOne);
}

// ---- AES-128 decryption, constant time: table entries are read by scanning the whole table.

struct AesTables {
  std::array<std::uint8_t, 256> sbox{};
  std::array<std::uint8_t, 256> inverse{};
};

std::uint8_t gfMultiply(std::uint8_t a, std::uint8_t b) {
  std::uint8_t product = 0;
  for (int i = 0; i < 8; ++i) {
    product ^= std::uint8_t(-(b & 1) & a);
    const std::uint8_t high = std::uint8_t(-(a >> 7));
    a = std::uint8_t((a << 1) ^ (high & 0x1b));
    b >>= 1;
  }
  return product;
}

AesTables makeAesTables() {
  AesTables t;
  for (int x = 0; x < 256; ++x) {
    // The multiplicative inverse in GF(2^8) (0 for 0) is x^254.
    std::uint8_t inverse = 1;
    std::uint8_t power = std::uint8_t(x);
    for (int e = 254; e; e >>= 1) {
      if (e & 1) inverse = gfMultiply(inverse, power);
      power = gfMultiply(power, power);
    }
    if (x == 0) inverse = 0;
    std::uint8_t s = inverse;
    for (int shift = 1; shift <= 4; ++shift) {
      s ^= std::uint8_t((inverse << shift) | (inverse >> (8 - shift)));
    }
    s ^= 0x63;
    t.sbox[size_t(x)] = s;
    t.inverse[s] = std::uint8_t(x);
  }
  return t;
}

const AesTables& aesTables() {
  static const AesTables t = makeAesTables();
  return t;
}

std::uint8_t lookUp(const std::array<std::uint8_t, 256>& table, std::uint8_t index) {
  std::uint8_t value = 0;
  for (int i = 0; i < 256; ++i) {
    // All ones when i == index, computed without a comparison the compiler could branch on.
    const std::uint32_t difference = std::uint32_t(i ^ index);
    const std::uint8_t mask = std::uint8_t(((difference - 1) >> 8) & 0xff);
    value |= table[size_t(i)] & mask;
  }
  return value;
}

using RoundKeys = std::array<std::uint8_t, 176>;

RoundKeys expandKey(const std::uint8_t* key) {
  RoundKeys w{};
  std::memcpy(w.data(), key, 16);
  std::uint8_t rcon = 1;
  for (int i = 16; i < 176; i += 4) {
    std::uint8_t word[4] = {w[size_t(i - 4)], w[size_t(i - 3)], w[size_t(i - 2)], w[size_t(i - 1)]};
    if (i % 16 == 0) {
      const std::uint8_t first = word[0];
      word[0] = std::uint8_t(lookUp(aesTables().sbox, word[1]) ^ rcon);
      word[1] = lookUp(aesTables().sbox, word[2]);
      word[2] = lookUp(aesTables().sbox, word[3]);
      word[3] = lookUp(aesTables().sbox, first);
      rcon = gfMultiply(rcon, 2);
    }
    for (int j = 0; j < 4; ++j) w[size_t(i + j)] = w[size_t(i - 16 + j)] ^ word[j];
  }
  return w;
}

void decryptBlock(const RoundKeys& keys, std::uint8_t* block) {
  const auto addRoundKey = [&](int round) {
    for (int i = 0; i < 16; ++i) block[i] ^= keys[size_t(round * 16 + i)];
  };
  const auto inverseShiftAndSubstitute = [&] {
    std::uint8_t shifted[16];
    // The state is column-major: byte (row r, column c) is block[4c + r]; row r moves right by r.
    for (int c = 0; c < 4; ++c) {
      for (int r = 0; r < 4; ++r) shifted[4 * ((c + r) % 4) + r] = block[4 * c + r];
    }
    for (int i = 0; i < 16; ++i) block[i] = lookUp(aesTables().inverse, shifted[i]);
    clearBytes(shifted, sizeof(shifted));
  };
  const auto inverseMixColumns = [&] {
    for (int c = 0; c < 4; ++c) {
      std::uint8_t* col = block + 4 * c;
      const std::uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
      col[0] = gfMultiply(a0, 14) ^ gfMultiply(a1, 11) ^ gfMultiply(a2, 13) ^ gfMultiply(a3, 9);
      col[1] = gfMultiply(a0, 9) ^ gfMultiply(a1, 14) ^ gfMultiply(a2, 11) ^ gfMultiply(a3, 13);
      col[2] = gfMultiply(a0, 13) ^ gfMultiply(a1, 9) ^ gfMultiply(a2, 14) ^ gfMultiply(a3, 11);
      col[3] = gfMultiply(a0, 11) ^ gfMultiply(a1, 13) ^ gfMultiply(a2, 9) ^ gfMultiply(a3, 14);
    }
  };
  addRoundKey(10);
  for (int round = 9; round >= 1; --round) {
    inverseShiftAndSubstitute();
    addRoundKey(round);
    inverseMixColumns();
  }
  inverseShiftAndSubstitute();
  addRoundKey(0);
}

}  // namespace

void clearBytes(void* data, std::size_t size) {
  auto* volatile bytes = static_cast<volatile std::uint8_t*>(data);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = 0;
}

DhKeyPair::DhKeyPair() {
  // 256 random bits: the group's security is about 80 bits, which an exponent of twice that already
  // gives (as in IKE's use of these groups); longer ones only make both sides' work slower.
  constexpr int kExponentBytes = 32;
  QByteArray random(kBytes, '\0');
  QRandomGenerator::system()->generate(
      reinterpret_cast<quint32*>(random.data() + kBytes - kExponentBytes),
      reinterpret_cast<quint32*>(random.data() + kBytes));
  // Never 0 or 1, whatever the random bits.
  random[kBytes - kExponentBytes] = char(random[kBytes - kExponentBytes] | 0x80);
  _derive(random);
  clearBytes(random);
}

DhKeyPair::DhKeyPair(const QByteArray& privateExponent) { _derive(privateExponent); }

void DhKeyPair::_derive(const QByteArray& privateExponent) {
  _private = fromBigEndian(privateExponent);
  Number generator{};
  generator[0] = 2;
  _public = powerMod(generator, _private);
}

DhKeyPair::~DhKeyPair() { clearBytes(_private.data(), sizeof(_private)); }

QByteArray DhKeyPair::publicKey() const { return toBigEndian(_public); }

std::optional<QByteArray> DhKeyPair::sharedSecret(const QByteArray& peerPublicKey) const {
  QByteArray digits = peerPublicKey;
  while (!digits.isEmpty() && digits[0] == '\0') digits.remove(0, 1);
  if (digits.size() > kBytes) return std::nullopt;
  const Number peer = fromBigEndian(digits);
  if (!acceptablePeerKey(peer)) return std::nullopt;
  Number secret = powerMod(peer, _private);
  QByteArray out = toBigEndian(secret);
  clearBytes(secret.data(), sizeof(secret));
  return out;
}

std::optional<QByteArray> DhKeyPair::sharedAesKey(const QByteArray& peerPublicKey) const {
  std::optional<QByteArray> secret = sharedSecret(peerPublicKey);
  if (!secret) return std::nullopt;
  QByteArray key = hkdfSha256(*secret, {}, {}, 16);
  clearBytes(*secret);
  return key;
}

QByteArray hkdfSha256(const QByteArray& ikm, const QByteArray& salt, const QByteArray& info,
                      int length) {
  constexpr int kHashLength = 32;
  if (length <= 0 || length > 255 * kHashLength) return {};
  // An absent salt is a string of zeros as long as the hash.
  const QByteArray extractKey = salt.isEmpty() ? QByteArray(kHashLength, '\0') : salt;
  QByteArray prk = QMessageAuthenticationCode::hash(ikm, extractKey, QCryptographicHash::Sha256);
  QByteArray out;
  QByteArray block;
  for (int counter = 1; out.size() < length; ++counter) {
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, prk);
    mac.addData(block);
    mac.addData(info);
    const char c = char(counter);
    mac.addData(&c, 1);
    clearBytes(block);
    block = mac.result();
    out += block;
  }
  clearBytes(block);
  clearBytes(prk);
  out.truncate(length);
  return out;
}

std::optional<QByteArray> aes128CbcDecryptRaw(const QByteArray& key, const QByteArray& iv,
                                              const QByteArray& cipherText) {
  if (key.size() != 16 || iv.size() != 16 || cipherText.size() % 16 != 0) return std::nullopt;
  RoundKeys keys = expandKey(reinterpret_cast<const std::uint8_t*>(key.constData()));
  QByteArray out(cipherText.size(), Qt::Uninitialized);
  const auto* previous = reinterpret_cast<const std::uint8_t*>(iv.constData());
  for (qsizetype offset = 0; offset < cipherText.size(); offset += 16) {
    const auto* in = reinterpret_cast<const std::uint8_t*>(cipherText.constData() + offset);
    std::uint8_t block[16];
    std::memcpy(block, in, 16);
    decryptBlock(keys, block);
    for (int i = 0; i < 16; ++i) out[offset + i] = char(block[i] ^ previous[i]);
    clearBytes(block, sizeof(block));
    previous = in;
  }
  clearBytes(keys.data(), keys.size());
  return out;
}

std::optional<QByteArray> aes128CbcDecrypt(const QByteArray& key, const QByteArray& iv,
                                           const QByteArray& cipherText) {
  if (cipherText.isEmpty()) return std::nullopt;
  std::optional<QByteArray> plain = aes128CbcDecryptRaw(key, iv, cipherText);
  if (!plain) return std::nullopt;
  const auto padding = std::uint8_t(plain->back());
  bool valid = padding >= 1 && padding <= 16;
  for (int i = 1; valid && i <= padding; ++i) {
    valid = std::uint8_t(plain->at(plain->size() - i)) == padding;
  }
  if (!valid) {
    clearBytes(*plain);
    return std::nullopt;
  }
  const qsizetype kept = plain->size() - padding;
  QByteArray text = plain->left(kept);
  clearBytes(*plain);
  return text;
}

}  // namespace secret_transfer
