#include "platform/sim/kernel/sim_crypto.h"

#include <algorithm>
#include <cstring>

#include "platform/base64.h"
#include "platform/sim/kernel/scheduler.h"
#include "platform/sim/kernel/seam_gate.h"
#include "platform/sim/kernel/sim_token_cipher.h"

namespace corvane::platform::sim {

namespace {

constexpr DWORD kBadAsn = 0x8009310B;  // CRYPT_E_ASN1_BADTAG
constexpr auto kInvalidHandle = static_cast<NTSTATUS>(0xC0000008);
constexpr auto kInvalidParameter = static_cast<NTSTATUS>(0xC000000D);
constexpr auto kBufferTooSmall = static_cast<NTSTATUS>(0xC0000023);
constexpr auto kNotFound = static_cast<NTSTATUS>(0xC0000225);

constexpr std::string_view kKeyBytes = "the key of the clients of every simulated PC, no secret";
constexpr std::string_view kBlobHead("\x07\x02\x00\x00\x00\xA4\x00\x00", 8);

// A failed call's code as a status, as the system turns them.
NTSTATUS StatusOf(DWORD code) { return static_cast<NTSTATUS>(0xC0070000 | (code & 0xFFFF)); }

}  // namespace

bool SimCrypto::Passes(const char* operation, DWORD ordinary) {
  const DWORD code = m_Gate.Enter(operation, ordinary);
  if (code != ERROR_SUCCESS) Fail(code);
  return code == ERROR_SUCCESS;
}

BOOL SimCrypto::Fail(DWORD code) {
  m_Scheduler.Current().lastError = code;
  return FALSE;
}

void* SimCrypto::Open(std::string key) {
  void* const handle = reinterpret_cast<void*>(m_LastHandle += 4);
  m_Objects.emplace(handle, std::move(key));
  return handle;
}

// A version 4 UUID (RFC 4122, 4.4), as the system makes them.
HRESULT SimCrypto::CoCreateGuid(GUID* guid) {
  if (const DWORD code = m_Gate.Enter("CoCreateGuid"); code != ERROR_SUCCESS) {
    return HRESULT_FROM_WIN32(code);
  }
  const std::uint64_t halves[2] = {m_Random.Next(), m_Random.Next()};
  guid->Data1 = static_cast<std::uint32_t>(halves[0]);
  guid->Data2 = static_cast<std::uint16_t>(halves[0] >> 32);
  guid->Data3 = static_cast<std::uint16_t>((halves[0] >> 48 & 0x0FFF) | 0x4000);
  std::memcpy(guid->Data4, &halves[1], sizeof guid->Data4);
  guid->Data4[0] = static_cast<std::uint8_t>((guid->Data4[0] & 0x3F) | 0x80);
  return S_OK;
}

// An octet string where a real key has a sequence of numbers.
std::string SimCrypto::ClientKeyText() {
  std::string der{'\x04', static_cast<char>(kKeyBytes.size())};
  der += kKeyBytes;
  return "-----BEGIN RSA PRIVATE KEY-----\n" + ToBase64(der) + "\n-----END RSA PRIVATE KEY-----\n";
}

DWORD SimCrypto::ReadClientKey(std::string* text) {
  if (const DWORD code = m_Gate.Enter("ReadClientKey", ERROR_ACCESS_DENIED)) return code;
  if (!m_KeyText) return ERROR_FILE_NOT_FOUND;
  *text = *m_KeyText;
  return ERROR_SUCCESS;
}

BOOL SimCrypto::CryptStringToBinaryA(const char* text, DWORD length, DWORD flags, BYTE* data,
                                     DWORD* size) {
  if (!Passes("CryptStringToBinaryA", ERROR_INVALID_DATA)) return FALSE;
  if (flags != CRYPT_STRING_BASE64HEADER) return Fail(ERROR_NOT_SUPPORTED);
  const auto bytes = FromBase64WithHeaders({text, length != 0 ? length : std::strlen(text)});
  if (!bytes) return Fail(ERROR_INVALID_DATA);
  const DWORD room = *size;
  *size = static_cast<DWORD>(bytes->size());
  if (!data) return TRUE;
  if (room < bytes->size()) return Fail(ERROR_MORE_DATA);
  std::ranges::copy(*bytes, data);
  return TRUE;
}

BOOL SimCrypto::CryptDecodeObjectEx(DWORD, const char* structType, const BYTE* encoded,
                                    DWORD encodedSize, DWORD, void* info, DWORD* infoSize) {
  if (!Passes("CryptDecodeObjectEx", kBadAsn)) return FALSE;
  if (std::string_view(structType) != PKCS_RSA_PRIVATE_KEY) return Fail(ERROR_FILE_NOT_FOUND);
  const bool whole = encodedSize >= 2 && encoded[0] == 4 && encoded[1] == encodedSize - 2;
  if (!whole) return Fail(kBadAsn);
  const auto needed = static_cast<DWORD>(kBlobHead.size() + encodedSize - 2);
  const DWORD room = *infoSize;
  *infoSize = needed;
  if (!info) return TRUE;
  if (room < needed) return Fail(ERROR_MORE_DATA);
  std::memcpy(info, kBlobHead.data(), kBlobHead.size());
  std::memcpy(static_cast<BYTE*>(info) + kBlobHead.size(), encoded + 2, encodedSize - 2);
  return TRUE;
}

NTSTATUS SimCrypto::BCryptOpenAlgorithmProvider(BCRYPT_ALG_HANDLE* algorithm, LPCWSTR name) {
  if (const DWORD code = m_Gate.Enter("BCryptOpenAlgorithmProvider")) return StatusOf(code);
  if (std::u16string_view(name) != BCRYPT_RSA_ALGORITHM) return kNotFound;
  *algorithm = Open("");
  return ERROR_SUCCESS;
}

NTSTATUS SimCrypto::BCryptImportKeyPair(BCRYPT_ALG_HANDLE algorithm, LPCWSTR blobType,
                                        BCRYPT_KEY_HANDLE* key, const BYTE* blob, DWORD size) {
  if (const DWORD code = m_Gate.Enter("BCryptImportKeyPair")) return StatusOf(code);
  if (!m_Objects.contains(algorithm)) return kInvalidHandle;
  const std::string_view bytes(reinterpret_cast<const char*>(blob), size);
  const bool valid = std::u16string_view(blobType) == CAPIPRIVATEBLOB &&
                     bytes.starts_with(kBlobHead) && bytes.size() > kBlobHead.size();
  if (!valid) return kInvalidParameter;
  *key = Open(std::string(bytes.substr(kBlobHead.size())));
  return ERROR_SUCCESS;
}

NTSTATUS SimCrypto::BCryptDecrypt(BCRYPT_KEY_HANDLE key, const BYTE* input, DWORD inputSize,
                                  BYTE* output, DWORD outputSize, DWORD* resultSize, DWORD flags) {
  if (const DWORD code = m_Gate.Enter("BCryptDecrypt")) return StatusOf(code);
  const auto found = m_Objects.find(key);
  if (found == m_Objects.end() || found->second.empty()) return kInvalidHandle;
  if (flags != BCRYPT_PAD_PKCS1 || inputSize != token_cipher::kBlockSize) return kInvalidParameter;
  if (!output) {
    *resultSize = token_cipher::kMostPlain;
    return ERROR_SUCCESS;
  }
  const auto plain =
      token_cipher::Decrypt({reinterpret_cast<const char*>(input), inputSize}, found->second);
  if (!plain) return kInvalidParameter;
  *resultSize = static_cast<DWORD>(plain->size());
  if (outputSize < plain->size()) return kBufferTooSmall;
  std::ranges::copy(*plain, output);
  return ERROR_SUCCESS;
}

NTSTATUS SimCrypto::BCryptDestroyKey(BCRYPT_KEY_HANDLE key) {
  if (const DWORD code = m_Gate.Enter("BCryptDestroyKey")) return StatusOf(code);
  return m_Objects.erase(key) ? NTSTATUS{ERROR_SUCCESS} : kInvalidHandle;
}

NTSTATUS SimCrypto::BCryptCloseAlgorithmProvider(BCRYPT_ALG_HANDLE algorithm) {
  if (const DWORD code = m_Gate.Enter("BCryptCloseAlgorithmProvider")) return StatusOf(code);
  return m_Objects.erase(algorithm) ? NTSTATUS{ERROR_SUCCESS} : kInvalidHandle;
}

std::string SimCrypto::EncryptToken(std::string_view plain) {
  const auto block = token_cipher::Encrypt(plain, kKeyBytes);
  return block ? ToBase64(*block) : std::string();
}

}  // namespace corvane::platform::sim
