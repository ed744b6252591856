#pragma once
// An RSA key that is nobody's, and blocks that were encrypted to it.

#include <string>

namespace corvane::test {

inline constexpr char kVectorKey[] =
    "-----BEGIN RSA PRIVATE KEY-----\n"
    "MIIEowIBAAKCAQEAngfn5UtzTkN9AaVuUFuKM0HQichB6BFeajsM/Dzz0J+voy4q\n"
    "JIjaFL7BHi/obGQSqSgklnW5KwOpxBwHcAc6GuY8MSq3JdSVKj9gWrze4bjRzibV\n"
    "Su9jdnexFDlouNL6hEVEU0WQoNUmGUFupfnuXMVV9SeQKCANrNCLjixh3ddlxWvp\n"
    "SE2zR0CUtJBuTQVOLfmCy2Z7r0laKEWDTdI4iEZyqFLFkS+x/xGPe5pPGqr1pqgV\n"
    "WcSYX7eWIipapNdIWSba7ugIpzATDr22/nzM1SxyKaeHzFakajVijAjHD2LK68+6\n"
    "ar+HoXzGvnfJpH6N1dR/kN9NqP/+MUC1azMJ0wIDAQABAoIBABemKDpkrac/K0Rl\n"
    "TNpisI5WIY6U9OP1QXNVTe6rcnM8imy5ml3oSvaCy2Sol7gsy6wb0Ung6Sp6PFwY\n"
    "M7a8piHjZYuYEFttcjsly9YYYKRX47HdltrFc1WFuO7FXpoWHJ5RvVVW2jtvWmm6\n"
    "JIRbICQq9d+foY+XqGQ9uzy2AJlRh/hR/jteKUeGlPVHEsBz7iZQdJJ9sG3iJC2l\n"
    "+E7tAwHY3XjZX2bEOZzDYvDn9B4LeJG0975KN8FOIkwnmVa+vZE8s3Ui0sj59gnl\n"
    "w0j4SHUz2xj1ry1pyHlw/153j7o3G7wJsF3CTniXiGNZOMSf7aKf+6dPFXAAEUcy\n"
    "bTKR0nECgYEAzJu1X6c9G9yDWRvfTDtIAvpUPEb8s3aRkox2iwBkHrIK04M7kn8S\n"
    "aQrZfGUZnhV7o1NvBnpLBdNBgTIDCCsUGnNxWFNtuAQoa4Oqgr5+YzriuWgp+r38\n"
    "mwdIEbJVjkzpigun4bNcluuR7fyVVD57XZcBqtigkmaWFlcqf9DU3CMCgYEAxblH\n"
    "EM3wEF71IbTbDYn9H+reghJJUA6S19Y40QwMT0xjmjFgOkjSZm/hKTpsJfJCHMVu\n"
    "6/5KNVYNtVfjNTtcxWjhR2lDKZsWnFyu3IbLg7tMpoCAP8BEZpD/pQt6tG0LZwia\n"
    "emIk9DYD4ScECU/pXcefn6in2k5eVcMz3VMU3pECgYBVfME9I+zeVTXz5zdW7HXb\n"
    "+Kd1P9uZR/Lung1xakpqoMzxLqWXQcx5YvUXik43xJYR2WxL8pCh8HAwAKtPoGAX\n"
    "5R/4XXM8LVCOC0cUtW6tGw9bk+/mObbvNw2fhzlD6VKyQMh1/rCyxd4E50GlHy4A\n"
    "HnWt4jDEumP/FZBGMwScrQKBgQCtWwjH3weAEwFxkBQPBtD7zv1PpaDJpD1zJ8ug\n"
    "3aNdU2hwpKHt+DMgxS7w6twvWPxGJYRfPRDrOovCV1BKN8Xa/12lMtFEBUoJxek6\n"
    "SKTe1rUZtsi7HGPcWX0Kw8nNr12z9IMckjg8Na+pFIAhegLtyjxVy5V/ff6PyxoK\n"
    "DvHZQQKBgB1l9pH4Q8y4a94gpJheWnffAFFWIBJWqBedhmdE91fQwORCJUeSZHZa\n"
    "XXBs8GYZZWax6fU0XxwhOHxs5qCZDADuwRVIrxGtOa8Wq9jW9C3VhM5PzwyAVp9l\n"
    "5AGQ3gAaemyhTNAlIoM0XgT58sZ5rTWTLjUr64p/XpoydT9TyFgo\n"
    "-----END RSA PRIVATE KEY-----\n";
inline constexpr char kVectorPublicKey[] =
    "-----BEGIN PUBLIC KEY-----\n"
    "MIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKCAQEAngfn5UtzTkN9AaVuUFuK\n"
    "M0HQichB6BFeajsM/Dzz0J+voy4qJIjaFL7BHi/obGQSqSgklnW5KwOpxBwHcAc6\n"
    "GuY8MSq3JdSVKj9gWrze4bjRzibVSu9jdnexFDlouNL6hEVEU0WQoNUmGUFupfnu\n"
    "XMVV9SeQKCANrNCLjixh3ddlxWvpSE2zR0CUtJBuTQVOLfmCy2Z7r0laKEWDTdI4\n"
    "iEZyqFLFkS+x/xGPe5pPGqr1pqgVWcSYX7eWIipapNdIWSba7ugIpzATDr22/nzM\n"
    "1SxyKaeHzFakajVijAjHD2LK68+6ar+HoXzGvnfJpH6N1dR/kN9NqP/+MUC1azMJ\n"
    "0wIDAQAB\n"
    "-----END PUBLIC KEY-----\n";

// In base64: "guid,17,1,free text", and 245 times "x", with PKCS#1 v1.5 padding.
inline constexpr char kVectorShort[] =
    "bQoO7FtskIOyYIrF/subogBaCUhRTofXfLVI+qHra0MnsH7ZmK7o89/in3vdOPo80ndqGqHzYwzBx4qz"
    "1gZo0LEJS1gNVCsYCqJwEG2sKzFssnKHNORdBRBqMgLpOtb5gWpfcqf+AtRIzlk7Q63xOdO05mvrPdK6"
    "uHikPxGxlgajgaLPLlKrdAW8dywcdf2wYs+iydoe8J8/RPN+0WcWs0gsW7/DHQ+5nHZG3uE56juhtrTG"
    "AwzZL+5BpjLsWSk+RG9Y3LT8MRkXoDRsbPd5kHqpFtiFR5E5vvyLi/73gaC343jVc/6g32Wnjd1h3e5q"
    "Wyx0xJ/ZRSPQa9K7Nnjwgw==";
inline constexpr char kVectorLong[] =
    "LVuXz5BOj8fB4JUvTZ9xBextaYyP6CkOtNfaonDtWT3wn+Y2gWGRP5EWCxMOTstGsCHCW5FrLcGTv/EQ"
    "kq314IItDyQ6zvu9uSMgjkw5toYAgq5CeWPjBPGPt9qfuSvSXEFgHhsKpcX0Ok5IXIA8cBMzMlTGo5VY"
    "OeN5U0SioNc3MXf+CTnRiuikt9eT3RXUQ3kDq8RvmSlDWU4CfcGUYZGx9v6CnluKGTjyNQGZon17AuJ6"
    "Ldk63XzIja5C9S6qt5jRxNab/pLyY49bJfcszfvM+CgwDBp1fnrZOMW6a+0k8+zgqisaLxnKp3yUOnA7"
    "Wr+cc9FmTZkWAiXouulXHQ==";
// Blocks of another type, without an end of the padding, with too little padding, and without a
// type.
inline constexpr const char* kVectorsBad[] = {
    "GQp8FrTMv+nv9Z9BRBG4XwqUrqWLSBy60KZeqVRQT9Lk2gLSzMuDoooVoFd81AH7yD/2BkCUB3HXSlUX"
    "fi30XktxU1mTR/NJN8KQZsNkX/kVC/ScluBrBNZ5Q/KwGTwJcvigf+/qRTzeRSDj+rXfiJ58Wg/OBOO9"
    "7jDI35fnYzhpdBXa4zy5N77/er22189hiWjt5oPnqRxkMLGdybjAUxhqG9n9XzAU2xhS7eKRBJCl2bby"
    "8JXflelzbQmlefU5PYfWf1g60aCEqogsKuz4JDILtpnVu/qLEeYT/TNuwOivKSJ0778Oj33Q7b+w1VQK"
    "Eeg2OR/IlNRhCtCFaBuSIQ==",
    "ezCvesC8GHzwtX4KkR1BJcWGci+3RneSa4gw2A44KhZoNzOqeihOyprQUZ5V/0GHJLrzIJbL8nBmqdCk"
    "+kD9miRS5++DE6B9HkF+Z9I8py5fCxB6HAkNADhQTvPfMgmQhOZREx0wBMu+Bs/iGat6Bfq/gJ3yFzoo"
    "btLONKQofZ53ZKxYUlTcEF4V2HbBu6zWk2VkOlhMqyueWTqCIKLI4mLlAIIFuHOUp6X1VkGkxaTBBefq"
    "MW9Vv2EQLfGXPsJ+uRiJGOavfsPCShlu857Q93cPIZ081DTafH/mbLBKLN/YRacq1ugEUZoAATn2aM0Y"
    "mB1neuBgtMnpZYgvv2i/sQ==",
    "OpCKqkV29eCvhHXZ65PN2oPrNCHEBdXipz0P/1Fke9CePWsaWMDRenHPg2yZxiTM0VaKd01E/IXCupX8"
    "iMCl/L5VPItUOvk7nvu9ER1owe7Op5KQBhqEP6Xh9pjN69RD/Ee0j45UMKF2DadWLq8wK5zVPpwhA5rV"
    "9wFTWYRPXdqPgUTZuUZIwnGizRpo6ZYVS7mX3BQaX8RXcYhJSwYq/qFYjEbG34bMaFp5gvpsOOTeknUY"
    "urSrM6Nn+IyG+7UR2QloLJFJy8+iQsbAvfxmCkFdQfesD5TUmTCgWxbxfemVdJBQ7+/zGaz6TgNDIEK3"
    "yCgrGErYOe6Cu+5YODW1mg==",
    "MQvwF+9sq2zTwMNxYv3EqNGHIzYq/RdO/Jw9SE2Heuzy8/gmBZ/3D0OSDQY7dSgsadkMnnQJXPoW6Z7L"
    "ukUKQJ+T9/Q1EpFiYHim0s+SgH8aZ3B2k1j/2Gh0KXOmfziX6zyTXbO3JNkEMBJWAWd0S6Jv0MZ/GhfJ"
    "9JV/VGP55D1w6bPcmsOBYLEm8rGfXB2XWxbDPePAPqskWv2brHtXlM30rw3JwWHgbJANKlQ4FJjHz72T"
    "7x8i9NHS0vkZoJnBRxOsQc6ihL18ANx8svJCZ1TMKIDjEzqb2nNqLwP9ySfWVV/HQF9GgJkbyJowMso/"
    "W+ZNn/wXDzy5WuPdGTPyXA=="};

}  // namespace corvane::test
