#include "platform/sim/kernel/sim_crypto.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base64.h"
#include "support/pc_fixture.h"

namespace corvane::test {

using namespace platform;

namespace {

CryptoApi& Crypto() { return Os().crypto; }

std::vector<BYTE> DerOf(const std::string& text) {
  DWORD size = 0;
  const auto length = static_cast<DWORD>(text.size());
  if (!Crypto().CryptStringToBinaryA(text.c_str(), length, 0, nullptr, &size)) return {};
  std::vector<BYTE> bytes(size);
  EXPECT_TRUE(Crypto().CryptStringToBinaryA(text.c_str(), 0, 0, bytes.data(), &size));
  return bytes;
}

std::vector<BYTE> BlobOf(const std::vector<BYTE>& der) {
  DWORD size = 0;
  const auto decode = [&](void* info) {
    return Crypto().CryptDecodeObjectEx(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING,
                                        PKCS_RSA_PRIVATE_KEY, der.data(),
                                        static_cast<DWORD>(der.size()), 0, info, &size);
  };
  if (!decode(nullptr)) return {};
  std::vector<BYTE> blob(size);
  EXPECT_TRUE(decode(blob.data()));
  return blob;
}

// The bytes of base64 in one line.
std::string Decoded(const std::string& base64) {
  return FromBase64WithHeaders("-----BEGIN X-----" + base64 + "-----END X-----").value();
}

}  // namespace

class SimCryptoTest : public KernelTest {
 protected:
  SimCryptoTest() {
    std::string text;
    EXPECT_EQ(Crypto().ReadClientKey(&text), ERROR_SUCCESS);
    const std::vector<BYTE> blob = BlobOf(DerOf(text));
    EXPECT_EQ(Crypto().BCryptOpenAlgorithmProvider(&m_Algorithm, BCRYPT_RSA_ALGORITHM), 0);
    EXPECT_EQ(Crypto().BCryptImportKeyPair(m_Algorithm, CAPIPRIVATEBLOB, &m_Key, blob.data(),
                                           static_cast<DWORD>(blob.size())),
              0);
  }
  void TearDown() override {
    EXPECT_EQ(Crypto().BCryptDestroyKey(m_Key), 0);
    EXPECT_EQ(Crypto().BCryptCloseAlgorithmProvider(m_Algorithm), 0);
    KernelTest::TearDown();
  }

  std::optional<std::string> Decrypt(std::string_view block) {
    const auto* input = reinterpret_cast<const BYTE*>(block.data());
    const auto inputSize = static_cast<DWORD>(block.size());
    DWORD size = 0;
    if (Crypto().BCryptDecrypt(m_Key, input, inputSize, nullptr, 0, &size, BCRYPT_PAD_PKCS1) < 0) {
      return std::nullopt;
    }
    std::string plain(size, '\0');
    if (Crypto().BCryptDecrypt(m_Key, input, inputSize, reinterpret_cast<BYTE*>(plain.data()), size,
                               &size, BCRYPT_PAD_PKCS1) < 0) {
      return std::nullopt;
    }
    plain.resize(size);
    return plain;
  }

  BCRYPT_ALG_HANDLE m_Algorithm = nullptr;
  BCRYPT_KEY_HANDLE m_Key = nullptr;
};

TEST_F(SimCryptoTest, OpensWhatAClientHasMadeAndNothingElse) {
  for (const std::string& plain :
       {std::string("{guid},1004,7,x"), std::string(), std::string(245, 'a')}) {
    const std::string token = sim::SimCrypto::EncryptToken(plain);
    EXPECT_EQ(token.size(), 344u);
    EXPECT_EQ(Decrypt(Decoded(token)), plain);
  }
  EXPECT_EQ(sim::SimCrypto::EncryptToken(std::string(246, 'a')), "");

  const std::string block = Decoded(sim::SimCrypto::EncryptToken("{guid},1004,7,x"));
  for (const std::size_t at : {0u, 1u, 100u, 128u, 200u, 255u}) {
    std::string touched = block;
    touched[at] = static_cast<char>(touched[at] ^ 1);
    EXPECT_FALSE(Decrypt(touched)) << at;
  }
  EXPECT_FALSE(Decrypt(block.substr(1)));
  EXPECT_FALSE(Decrypt(""));
}

TEST_F(SimCryptoTest, AKeyThatIsMissingOrBrokenFailsAtItsStep) {
  std::string text;
  Crypto().ReadClientKey(&text);
  EXPECT_TRUE(DerOf("no key at all").empty());
  EXPECT_TRUE(DerOf("-----BEGIN RSA PRIVATE KEY-----\n!\n-----END RSA PRIVATE KEY-----").empty());
  std::vector<BYTE> der = DerOf(text);
  der.pop_back();
  EXPECT_TRUE(BlobOf(der).empty());
  BCRYPT_KEY_HANDLE key = nullptr;
  EXPECT_LT(Crypto().BCryptImportKeyPair(m_Algorithm, CAPIPRIVATEBLOB, &key, der.data(), 8), 0);
  EXPECT_LT(Crypto().BCryptOpenAlgorithmProvider(&key, u"DSA"), 0);
  kernel.Crypto().SetClientKey(std::nullopt);
  EXPECT_EQ(Crypto().ReadClientKey(&text), ERROR_FILE_NOT_FOUND);
}

TEST_F(SimCryptoTest, EveryOperationFailsAsItIsTold) {
  std::string text;
  DWORD size = 0;
  void* handle = nullptr;
  const BYTE byte = 0;
  const auto fails = [&](const char* operation, auto&& call) {
    kernel.Faults().FailCall(operation, 1, 1234);
    EXPECT_TRUE(call()) << operation;
    EXPECT_EQ(handle, nullptr) << operation;
  };
  fails("ReadClientKey", [&] { return Crypto().ReadClientKey(&text) == 1234; });
  fails("CryptStringToBinaryA",
        [&] { return !Crypto().CryptStringToBinaryA("", 0, 0, nullptr, &size); });
  fails("CryptDecodeObjectEx", [&] {
    return !Crypto().CryptDecodeObjectEx(0, PKCS_RSA_PRIVATE_KEY, &byte, 1, 0, nullptr, &size);
  });
  fails("BCryptOpenAlgorithmProvider",
        [&] { return Crypto().BCryptOpenAlgorithmProvider(&handle, BCRYPT_RSA_ALGORITHM) < 0; });
  fails("BCryptImportKeyPair", [&] {
    return Crypto().BCryptImportKeyPair(m_Algorithm, CAPIPRIVATEBLOB, &handle, &byte, 1) < 0;
  });
  fails("BCryptDecrypt", [&] {
    return Crypto().BCryptDecrypt(m_Key, &byte, 1, nullptr, 0, &size, BCRYPT_PAD_PKCS1) < 0;
  });
  fails("BCryptDestroyKey", [&] { return Crypto().BCryptDestroyKey(m_Key) < 0; });
  fails("BCryptCloseAlgorithmProvider",
        [&] { return Crypto().BCryptCloseAlgorithmProvider(m_Algorithm) < 0; });
}

}  // namespace corvane::test
