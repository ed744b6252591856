// The key of an installation, and RSA, of the host.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "any_host/host_kernel.h"
#include "any_host/rsa_vectors.h"
#include "any_host/temp_directory.h"
#include "platform/base64.h"

#ifdef _WIN32
#include "platform/utf.h"
#include "platform/windows/windows_crypto.h"
#include "platform/windows/windows_home.h"
#include "platform/windows/windows_public_key.h"
#else
#include "platform/linux/host_crypto.h"
#include "platform/linux/public_key.h"
#endif

namespace corvane::test {

using namespace platform;

namespace {

constexpr char kPublic[] = "client_key.pub.pem";
#ifdef _WIN32
constexpr char kPrivate[] = "private/client_key.dpapi";

struct CryptoKernel : HostKernel {
  CryptoKernel() { crypto.SetHome(made.Path()); }
  std::string At(const std::string& name) const {
    return root.Path() + "/OstrelNetworks/Corvane/" + name;
  }
  std::string Encrypt(const std::string& plain) const {
    return windows::EncryptWithPublicKey(ToUtf16(At(kPublic)), plain);
  }
  std::size_t OpenHandles() const { return 0; }

  TempDirectory root;
  windows::WindowsHome made{root.Path()};
  windows::WindowsCrypto crypto;
};
#else
constexpr char kPrivate[] = "private/client_key.pem";

struct CryptoKernel : HostKernel {
  std::string At(const std::string& name) const { return root / name; }
  std::string Encrypt(const std::string& plain) const {
    return linux_host::EncryptWithPublicKey(At(kPublic), plain);
  }
  std::size_t OpenHandles() const { return crypto.OpenHandles(); }

  TempDirectory root;
  linux_host::HostCrypto crypto{gate, threads, root.Path()};
};
#endif

std::string Text(const std::string& path) {
  std::stringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

std::string Bytes(const std::string& base64) {
  return *FromBase64WithHeaders("-----BEGIN X-----" + base64 + "-----END X-----");
}

}  // namespace

class HostCryptoOfAny : public testing::Test, protected CryptoKernel {
 protected:
  ~HostCryptoOfAny() override { EXPECT_EQ(OpenHandles(), 0u); }

  std::string ReadKey(DWORD expected = ERROR_SUCCESS) {
    std::string text;
    EXPECT_EQ(crypto.ReadClientKey(&text), expected);
    return text;
  }
  bool Decode(const std::vector<BYTE>& der, std::size_t from, BYTE* blob, DWORD* size) {
    return crypto.CryptDecodeObjectEx(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, PKCS_RSA_PRIVATE_KEY,
                                      der.data() + from, static_cast<DWORD>(der.size() - from), 0,
                                      blob, size) != FALSE;
  }
  // The key's text as a key, by the program's own steps; null with an expectation that failed.
  BCRYPT_KEY_HANDLE Import(const std::string& text) {
    DWORD size = 0;
    EXPECT_TRUE(crypto.CryptStringToBinaryA(text.c_str(), 0, 0, nullptr, &size));
    std::vector<BYTE> der(size);
    EXPECT_TRUE(crypto.CryptStringToBinaryA(text.c_str(), 0, 0, der.data(), &size));
    EXPECT_TRUE(Decode(der, 0, nullptr, &size));
    std::vector<BYTE> blob(size);
    EXPECT_TRUE(Decode(der, 0, blob.data(), &size));
    EXPECT_FALSE(Decode(der, 1, nullptr, &size));
    size = 10;
    EXPECT_FALSE(Decode(der, 0, blob.data(), &size));
    EXPECT_EQ(threads.GetLastError(), ERROR_MORE_DATA);
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    EXPECT_EQ(crypto.BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_RSA_ALGORITHM), 0);
    BCRYPT_KEY_HANDLE key = nullptr;
    EXPECT_EQ(crypto.BCryptImportKeyPair(algorithm, CAPIPRIVATEBLOB, &key, blob.data(),
                                         static_cast<DWORD>(blob.size())),
              0);
    blob[0] = 6;  // a public key's blob
    BCRYPT_KEY_HANDLE none = nullptr;
    EXPECT_LT(crypto.BCryptImportKeyPair(algorithm, CAPIPRIVATEBLOB, &none, blob.data(),
                                         static_cast<DWORD>(blob.size())),
              0);
    EXPECT_EQ(crypto.BCryptCloseAlgorithmProvider(algorithm), 0);
    return key;
  }
  // None when it fails.
  std::optional<std::string> Decrypt(BCRYPT_KEY_HANDLE key, const std::string& block) {
    const auto* const input = reinterpret_cast<const BYTE*>(block.data());
    const auto inputSize = static_cast<DWORD>(block.size());
    DWORD size = 0;
    if (crypto.BCryptDecrypt(key, input, inputSize, nullptr, 0, &size, BCRYPT_PAD_PKCS1) < 0)
      return std::nullopt;
    std::vector<BYTE> plain(size);
    if (crypto.BCryptDecrypt(key, input, inputSize, plain.data(), size, &size, BCRYPT_PAD_PKCS1) <
        0) {
      return std::nullopt;
    }
    return std::string(plain.begin(), plain.begin() + size);
  }
};

TEST_F(HostCryptoOfAny, MakesTheKeyOnce) {
  const std::string key = ReadKey();
  EXPECT_TRUE(key.starts_with("-----BEGIN RSA PRIVATE KEY-----\n"));
  EXPECT_EQ(ReadKey(), key);
  const std::string publicKey = Text(At(kPublic));
  EXPECT_TRUE(publicKey.starts_with("-----BEGIN PUBLIC KEY-----\n"));

  std::filesystem::remove(At(kPublic));
  EXPECT_EQ(ReadKey(), key);
  EXPECT_EQ(Text(At(kPublic)), publicKey);
  std::ofstream(At(kPublic)) << "of the key that was here before";
  EXPECT_EQ(ReadKey(), key);
  EXPECT_EQ(Text(At(kPublic)), publicKey);

  std::filesystem::rename(At(kPrivate), At("kept"));
  ReadKey(ERROR_FILE_NOT_FOUND);
  ReadKey(ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(std::filesystem::exists(At(kPrivate)));
  std::ofstream(At(kPrivate)).close();
  ReadKey(ERROR_INVALID_DATA);
  std::filesystem::rename(At("kept"), At(kPrivate));
  EXPECT_EQ(ReadKey(), key);
}

// A stop at any step of the first start leaves what the next one goes on with.
TEST_F(HostCryptoOfAny, GoesOnWithAKeyThatWasHalfMade) {
  std::filesystem::create_directory(At("private"));
  std::ofstream(At(std::string(kPrivate) + ".new")) << "the beginning of a";
  std::ofstream(At(kPublic)) << "of a key that nobody has";
  const std::string key = ReadKey();
  EXPECT_NE(Text(At(kPublic)), "of a key that nobody has");
  EXPECT_FALSE(std::filesystem::exists(At(std::string(kPrivate) + ".new")));
  std::filesystem::remove(At("private/client_key.made"));
  EXPECT_EQ(ReadKey(), key);
  EXPECT_TRUE(std::filesystem::exists(At("private/client_key.made")));
  std::filesystem::remove(At(kPrivate));
  ReadKey(ERROR_FILE_NOT_FOUND);
}

TEST_F(HostCryptoOfAny, DecryptsWhatClientsEncryptToItsKey) {
  const BCRYPT_KEY_HANDLE key = Import(ReadKey());
  ASSERT_NE(key, nullptr);
  const std::string block = Encrypt("guid,17,1,free text");
  ASSERT_EQ(block.size(), 256u);
  EXPECT_NE(Encrypt("guid,17,1,free text"), block);  // the padding is random
  EXPECT_EQ(Decrypt(key, block), "guid,17,1,free text");
  EXPECT_EQ(Decrypt(key, Encrypt(std::string(245, 'y'))), std::string(245, 'y'));
  EXPECT_ANY_THROW(Encrypt(std::string(246, 'y')));
  EXPECT_EQ(crypto.BCryptDestroyKey(key), 0);
  std::ofstream(At(kPublic)) << "no key";
  EXPECT_ANY_THROW(Encrypt("text"));
  std::filesystem::remove(At(kPublic));
  EXPECT_ANY_THROW(Encrypt("text"));
}

TEST_F(HostCryptoOfAny, DecryptsKnownBlocksAndNothingElse) {
  const BCRYPT_KEY_HANDLE key = Import(kVectorKey);
  ASSERT_NE(key, nullptr);
  const std::string block = Bytes(kVectorShort);
  EXPECT_EQ(Decrypt(key, block), "guid,17,1,free text");
  EXPECT_EQ(Decrypt(key, Bytes(kVectorLong)), std::string(245, 'x'));
  // Blocks without the padding are failures, every time, and no invented bytes.
  for (const char* bad : kVectorsBad) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Decrypt(key, Bytes(bad)), std::nullopt) << bad;
  }
  EXPECT_EQ(Decrypt(key, block.substr(1)), std::nullopt);
  EXPECT_EQ(Decrypt(key, ""), std::nullopt);
  EXPECT_EQ(Decrypt(key, block), "guid,17,1,free text");  // none of them spoils the key
  BYTE small[4];
  DWORD size = 0;
  EXPECT_LT(crypto.BCryptDecrypt(key, reinterpret_cast<const BYTE*>(block.data()), 256, small, 4,
                                 &size, BCRYPT_PAD_PKCS1),
            0);
  EXPECT_EQ(crypto.BCryptDestroyKey(key), 0);
  DWORD bytes = 0;
  EXPECT_FALSE(crypto.CryptStringToBinaryA("no key", 0, 0, nullptr, &bytes));
  EXPECT_EQ(threads.GetLastError(), ERROR_INVALID_DATA);
  GUID one, two;
  EXPECT_EQ(crypto.CoCreateGuid(&one), S_OK);
  EXPECT_EQ(crypto.CoCreateGuid(&two), S_OK);
  EXPECT_FALSE(one == two);
  EXPECT_EQ(one.Data3 >> 12, 4);
}

}  // namespace corvane::test
