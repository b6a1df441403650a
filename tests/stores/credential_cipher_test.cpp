#include "stores/credential_cipher.h"

#include <gtest/gtest.h>

#include <random>

namespace Lumoba::Utils {
namespace {

struct Vector {
    const char* plain;
    const char* cipher;
};

// Produced with the openssl command line, independently of this code:
//   printf '<plain><padding>' |
//       openssl enc -des-ede3 -nopad -K 413431626439653366376332444535423038613631393363 |
//       base64 -w0
const Vector kVectors[] = {
    {"a", "8Y1i5J/O/eE="},
    {"password", "MkRodGnbsSTXn007Xx3F6w=="},
    {"12345678", "mGvuORc4PAPXn007Xx3F6w=="},
    {"hello world", "hPYD90MRhy+AVp9mQr5oag=="},
    {"中文密码", "CyvKNw91DToSPJQ/MwHYrw=="},
    {"user@example.com", "hZ4ZCRh1m7QW1AOvNSksktefTTtfHcXr"},
    {"A much longer secret value of forty-one!!",
     "mUbPShBK5NY+WLHE5uXW9pi4fzqb8uhlSkQsb1EngOzJtZW/rdU9BOYc/OSS+NYJ"},
};

class CipherVectorTest : public ::testing::TestWithParam<Vector> {};

TEST_P(CipherVectorTest, MatchesOpensslBothWays) {
    std::string cipher, plain;
    ASSERT_TRUE(CredentialCipher::Encrypt(GetParam().plain, cipher));
    EXPECT_EQ(cipher, GetParam().cipher);
    ASSERT_TRUE(CredentialCipher::Decrypt(GetParam().cipher, plain));
    EXPECT_EQ(plain, GetParam().plain);
}

INSTANTIATE_TEST_SUITE_P(Openssl, CipherVectorTest, ::testing::ValuesIn(kVectors));

// Text without zero bytes that does not end in bytes 1..8 survives the round trip.
std::string RandomText(std::size_t length, std::mt19937& rng) {
    std::uniform_int_distribution<int> byte(9, 255);
    std::string text(length, '\0');
    for (char& c : text) c = static_cast<char>(byte(rng));
    return text;
}

TEST(CredentialCipherTest, RoundTripsEveryLengthFrom1To64) {
    std::mt19937 rng(7);
    for (std::size_t length = 1; length <= 64; ++length) {
        const std::string text = RandomText(length, rng);
        std::string cipher, plain;
        ASSERT_TRUE(CredentialCipher::Encrypt(text, cipher)) << length;
        EXPECT_EQ(cipher.size(), (length / 8 + 1) * 8 / 3 * 4 + ((length / 8 + 1) * 8 % 3 ? 4 : 0))
            << length;
        EXPECT_EQ(cipher.find_first_of("\r\n"), std::string::npos);
        ASSERT_TRUE(CredentialCipher::Decrypt(cipher, plain)) << length;
        EXPECT_EQ(plain, text) << length;
    }
}

// The longest text that may be encrypted must also decrypt again.
TEST(CredentialCipherTest, RoundTripsTheLongestValue) {
    std::mt19937 rng(11);
    const std::string text = RandomText(CredentialCipher::kMaxPlainBytes - 1, rng);
    std::string cipher, plain;
    ASSERT_TRUE(CredentialCipher::Encrypt(text, cipher));
    ASSERT_TRUE(CredentialCipher::Decrypt(cipher, plain));
    EXPECT_EQ(plain, text);
}

TEST(CredentialCipherTest, EightBytesGiveOneFullPaddingBlock) {
    std::string cipher;
    ASSERT_TRUE(CredentialCipher::Encrypt("abcdefgh", cipher));
    EXPECT_EQ(cipher.size(), 24u);
}

TEST(CredentialCipherTest, RefusedPlainTextLeavesOutputUntouched) {
    std::string out = "before";
    EXPECT_FALSE(CredentialCipher::Encrypt("", out));
    EXPECT_FALSE(
        CredentialCipher::Encrypt(std::string(CredentialCipher::kMaxPlainBytes, 'x'), out));
    EXPECT_FALSE(CredentialCipher::Encrypt("short key", "abc", out));
    EXPECT_EQ(out, "before");
}

TEST(CredentialCipherTest, TrailingBytesUpToEightAreDroppedAndZeroEndsTheText) {
    std::string cipher, plain;
    ASSERT_TRUE(CredentialCipher::Encrypt(std::string("ab\x05\x08", 4), cipher));
    ASSERT_TRUE(CredentialCipher::Decrypt(cipher, plain));
    EXPECT_EQ(plain, "ab");
    ASSERT_TRUE(CredentialCipher::Encrypt(std::string("ab\0cd", 5), cipher));
    ASSERT_TRUE(CredentialCipher::Decrypt(cipher, plain));
    EXPECT_EQ(plain, "ab");
}

TEST(CredentialCipherTest, SkipsCharactersOutsideTheAlphabet) {
    std::string plain;
    ASSERT_TRUE(CredentialCipher::Decrypt("MkRodGnb\r\nsSTXn007 Xx3F6w==\n", plain));
    EXPECT_EQ(plain, "password");
}

struct BadCipherText {
    const char* name;
    std::string text;
};

class CipherRefusesTest : public ::testing::TestWithParam<BadCipherText> {};

TEST_P(CipherRefusesTest, OutputKeepsItsValue) {
    std::string out = "kept";
    EXPECT_FALSE(CredentialCipher::Decrypt(GetParam().text, out));
    EXPECT_EQ(out, "kept");
}

INSTANTIATE_TEST_SUITE_P(
    Malformed, CipherRefusesTest,
    ::testing::Values(BadCipherText{"Empty", ""}, BadCipherText{"OnlySkippedCharacters", "!!**\n"},
                      BadCipherText{"IncompleteQuartet", "MkRodGnbsSTXn007Xx3F6w="},
                      BadCipherText{"ThreePaddingCharacters", "MkRodGnbsSTXn007Xx3F6==="},
                      BadCipherText{"PaddingInTheMiddle", "MkRo=GnbsSTXn007Xx3F6w=="},
                      BadCipherText{"DataAfterPadding", "8Y1i5J/O/eE=AAAA"},
                      BadCipherText{"NotAMultipleOf8", "QUJDREVGRw=="},  // 7 bytes
                      BadCipherText{"TwelveBytes", "QUJDREVGR0hJSktM"},
                      BadCipherText{"TooLong",
                                    std::string(CredentialCipher::kMaxCipherTextChars + 4, 'A')}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Lumoba::Utils
