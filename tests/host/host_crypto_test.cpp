#include "platform/linux/host_crypto.h"

#include <gtest/gtest.h>
#include <openssl/rsa.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "any_host/temp_directory.h"
#include "host/client_token_maker.h"
#include "platform/linux/host_gate.h"
#include "platform/linux/host_processes.h"
#include "platform/linux/host_threads.h"

namespace corvane::test {

using namespace platform;
using namespace platform::linux_host;

namespace {

constexpr char kPrivate[] = "private/client_key.pem";
constexpr char kPublic[] = "client_key.pub.pem";

mode_t ModeOf(const std::string& path) {
  struct stat found {};
  return stat(path.c_str(), &found) == 0 ? found.st_mode & 07777 : 0;
}

std::string TextOf(const std::string& path) {
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

}  // namespace

class HostCryptoTest : public testing::Test {
 protected:
  ~HostCryptoTest() override { EXPECT_EQ(crypto.OpenHandles(), 0u); }

  std::string ReadKey(DWORD expected = ERROR_SUCCESS) {
    std::string text;
    EXPECT_EQ(crypto.ReadClientKey(&text), expected);
    return text;
  }
  // The key's text as a key, by the program's own steps; null with an expectation that failed.
  BCRYPT_KEY_HANDLE Import(const std::string& text) {
    DWORD size = 0;
    EXPECT_TRUE(crypto.CryptStringToBinaryA(text.c_str(), 0, 0, nullptr, &size));
    std::vector<BYTE> der(size);
    EXPECT_TRUE(crypto.CryptStringToBinaryA(text.c_str(), 0, 0, der.data(), &size));
    EXPECT_TRUE(crypto.CryptDecodeObjectEx(X509_ASN_ENCODING, PKCS_RSA_PRIVATE_KEY, der.data(),
                                           size, 0, nullptr, &size));
    std::vector<BYTE> blob(size);
    EXPECT_TRUE(crypto.CryptDecodeObjectEx(X509_ASN_ENCODING, PKCS_RSA_PRIVATE_KEY, der.data(),
                                           static_cast<DWORD>(der.size()), 0, blob.data(), &size));
    EXPECT_FALSE(crypto.CryptDecodeObjectEx(X509_ASN_ENCODING, PKCS_RSA_PRIVATE_KEY, der.data() + 1,
                                            static_cast<DWORD>(der.size()) - 1, 0, nullptr, &size));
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

  TempDirectory home;
  HostTime time{1.0};
  HostThreads threads{time};
  HostGate gate;
  HostCrypto crypto{gate, threads, home.Path()};
};

TEST_F(HostCryptoTest, MakesTheKeyOnce) {
  const std::string key = ReadKey();
  EXPECT_TRUE(key.starts_with("-----BEGIN RSA PRIVATE KEY-----\n"));
  EXPECT_EQ(ReadKey(), key);
  EXPECT_EQ(ModeOf(home / "private"), 0700u);
  EXPECT_EQ(ModeOf(home / kPrivate), 0600u);
  EXPECT_EQ(ModeOf(home / kPublic), 0644u);
  const std::string publicKey = TextOf(home / kPublic);
  EXPECT_TRUE(publicKey.starts_with("-----BEGIN PUBLIC KEY-----\n"));

  std::filesystem::remove(home / kPublic);
  EXPECT_EQ(ReadKey(), key);
  EXPECT_EQ(TextOf(home / kPublic), publicKey);

  // What somebody put back from a copy, with the modes of one, and beside another key.
  std::filesystem::permissions(home / kPrivate, std::filesystem::perms(0644));
  std::ofstream(home / kPublic) << "of the key that was here before";
  EXPECT_EQ(ReadKey(), key);
  EXPECT_EQ(ModeOf(home / kPrivate), 0600u);
  EXPECT_EQ(TextOf(home / kPublic), publicKey);

  std::filesystem::rename(home / kPrivate, home / "kept");
  ReadKey(ERROR_FILE_NOT_FOUND);
  ReadKey(ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(std::filesystem::exists(home / kPrivate));
  std::ofstream(home / kPrivate).close();
  ReadKey(ERROR_INVALID_DATA);
  std::filesystem::rename(home / "kept", home / kPrivate);
  EXPECT_EQ(ReadKey(), key);
}

// A stop at any step of the first start leaves what the next one goes on with.
TEST_F(HostCryptoTest, GoesOnWithAKeyThatWasHalfMade) {
  std::filesystem::create_directory(home / "private");
  std::ofstream(home / "private/client_key.pem.new") << "the beginning of a";
  std::ofstream(home / kPublic) << "of a key that nobody has";
  const std::string key = ReadKey();
  EXPECT_NE(TextOf(home / kPublic), "of a key that nobody has");
  EXPECT_EQ(ModeOf(home / "private"), 0700u);  // whoever made it
  std::filesystem::remove(home / "private/client_key.made");
  EXPECT_EQ(ReadKey(), key);
  EXPECT_TRUE(std::filesystem::exists(home / "private/client_key.made"));
  std::filesystem::remove(home / kPrivate);
  ReadKey(ERROR_FILE_NOT_FOUND);
}

TEST_F(HostCryptoTest, DecryptsWhatClientsEncryptAndNothingElse) {
  const BCRYPT_KEY_HANDLE key = Import(ReadKey());
  ASSERT_NE(key, nullptr);
  const ClientTokenMaker maker(home / kPublic);
  const std::string block = maker.Encrypt("guid,17,1,free text", RSA_PKCS1_PADDING);
  ASSERT_EQ(block.size(), 256u);
  EXPECT_EQ(Decrypt(key, block), "guid,17,1,free text");
  EXPECT_EQ(Decrypt(key, maker.Encrypt(std::string(245, 'x'), RSA_PKCS1_PADDING)),
            std::string(245, 'x'));
  // Blocks without the padding are failures, every time, and no invented bytes.
  for (int i = 0; i < 20; ++i) {
    std::string raw(256, static_cast<char>(i));
    raw[0] = '\0';
    raw[1] = i % 2 ? '\1' : '\2';
    if (i % 2 == 0) std::fill(raw.begin() + 2, raw.end(), 'p');  // no end of the padding
    EXPECT_EQ(Decrypt(key, maker.Encrypt(raw, RSA_NO_PADDING)), std::nullopt) << i;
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
  EXPECT_EQ(Decrypt(key, block), std::nullopt);
}

TEST(HostProcesses, NamesTheProgramOfAProcess) {
  EXPECT_EQ(ExecutableOfProcess(static_cast<DWORD>(getpid())), u"corvane_host_tests");
  EXPECT_EQ(ExecutableOfProcess(0), std::nullopt);
  EXPECT_EQ(ExecutableOfProcess(0xFFFFFFFF), std::nullopt);
  EXPECT_EQ(FileNameOfExecutable("/usr/bin/corvane-client"), "corvane-client");
  EXPECT_EQ(FileNameOfExecutable("/usr/bin/corvane-client (deleted)"), "corvane-client");
  EXPECT_EQ(FileNameOfExecutable("corvane-client"), "corvane-client");
}

}  // namespace corvane::test
