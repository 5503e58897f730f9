#pragma once

#include <cstdint>
#include <string>

// The MD5 message digest of RFC 1321. Feed bytes with update, close with
// finalize, then read the 32 lowercase hexadecimal digits with hexDigest.
class MD5
{
public:
    MD5();

    void update (const unsigned char* input, std::uint32_t length);

    // Appends the padding and the bit count and fixes the digest. Does nothing
    // on a context that is finalized already.
    void finalize();

    // 32 lowercase hexadecimal digits; empty until finalize has run.
    std::string hexDigest() const;

private:
    void transform (const unsigned char block[64]);

    bool finalized;
    unsigned char buffer[64];
    std::uint32_t count[2];   // number of bits, low word first
    std::uint32_t state[4];   // A, B, C, D
    unsigned char digest[16];
};

// The MD5 of the text's bytes, as 32 lowercase hexadecimal digits.
std::string md5Hex (std::string text);
