/*
 * Computes MD5 digests: update collects bytes into a 64-byte buffer and runs the compression step
 * on each full block, finalize pads the message and appends its bit length, and hexDigest renders
 * the resulting sixteen bytes. After finalize the buffer and count are cleared and finalized is
 * set, so later finalize calls do nothing while hexDigest keeps returning the same digits. Every
 * word is read and written little-endian, whatever the machine's own byte order.
 */
#include "MD5.h"

#include <cstring>

namespace
{
    std::uint32_t rotateLeft (std::uint32_t x, int n)
    {
        // n is always one of the shift amounts, between 4 and 23, so neither shift reaches 32.
        return (x << n) | (x >> (32 - n));
    }

    std::uint32_t F (std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (x & y) | (~x & z); }
    std::uint32_t G (std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (x & z) | (y & ~z); }
    std::uint32_t H (std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x ^ y ^ z; }
    std::uint32_t I (std::uint32_t x, std::uint32_t y, std::uint32_t z) { return y ^ (x | ~z); }

    // The sixty-four additive constants: floor (abs (sin (i + 1)) * 2^32).
    constexpr std::uint32_t sineTable[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
        0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
        0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
        0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
        0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391
    };

    // Rotation amounts, four per round.
    constexpr int shifts[4][4] = { { 7, 12, 17, 22 }, { 5, 9, 14, 20 }, { 4, 11, 16, 23 }, { 6, 10, 15, 21 } };

    // Least significant byte first: 0x12345678 becomes the bytes 78 56 34 12.
    void writeLittleEndian (std::uint32_t value, unsigned char* out)
    {
        for (int i = 0; i < 4; ++i)
            out[i] = (unsigned char) (value >> (8 * i));
    }
}

// The four state words are the standard MD5 starting values, and count starts at zero bits.
MD5::MD5()
    : finalized (false),
      buffer(),
      count { 0, 0 },
      state { 0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476 },
      digest()
{
}

void MD5::update (const unsigned char* input, std::uint32_t length)
{
    // The number of bytes already waiting in the buffer is the bit count divided by 8, modulo 64:
    // after 100 bytes count[0] is 800, which gives index 36.
    auto index = (std::uint32_t) ((count[0] >> 3) & 0x3f);

    // The 64-bit bit count is kept in two words: the low word gains length times 8, a wrap-around
    // of it carries one into the high word, and the top three bits of length, lost by the shift,
    // are added to the high word directly.
    const auto addedBits = (std::uint32_t) (length << 3);
    count[0] += addedBits;
    if (count[0] < addedBits)
        ++count[1];
    count[1] += length >> 29;

    const std::uint32_t partLength = 64 - index;
    std::uint32_t i = 0;

    // Example: index 36 and length 100 give partLength 28. The first 28 bytes complete the
    // buffered block, the loop then compresses input bytes 28 to 91 straight from the input, and
    // the last 8 bytes are kept at buffer position 0.
    if (length >= partLength)
    {
        std::memcpy (buffer + index, input, partLength);
        transform (buffer);

        for (i = partLength; i + 63 < length; i += 64)
            transform (input + i);

        index = 0;
    }

    if (length > i)
        std::memcpy (buffer + index, input + i, length - i);
}

void MD5::finalize()
{
    if (finalized)
        return;

    // A single 0x80 byte followed by zeros, since the aggregate initializer zero-fills the rest.
    static const unsigned char padding[64] = { 0x80 };

    unsigned char bitCount[8];
    // The bit count is captured before padding, because the update calls below add to count.
    writeLittleEndian (count[0], bitCount);
    writeLittleEndian (count[1], bitCount + 4);

    const auto index = (std::uint32_t) ((count[0] >> 3) & 0x3f);
    // Padding brings the buffered length to 56 modulo 64, leaving exactly 8 bytes for the bit
    // count; from index 56 upwards it spills into a further block. Index 10 gives 46 bytes of
    // padding, and index 60 gives 60.
    const std::uint32_t paddingLength = index < 56 ? 56 - index : 120 - index;
    update (padding, paddingLength);
    update (bitCount, 8);

    for (int i = 0; i < 4; ++i)
        writeLittleEndian (state[i], digest + 4 * i);

    std::memset (buffer, 0, sizeof (buffer));
    count[0] = count[1] = 0;
    finalized = true;
}

std::string MD5::hexDigest() const
{
    if (! finalized)
        return {};

    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve (32);

    for (auto byte : digest)
    {
        // High nibble first, so the byte 0x3a gives "3a".
        text += digits[byte >> 4];
        text += digits[byte & 0x0f];
    }

    return text;
}

void MD5::transform (const unsigned char block[64])
{
    std::uint32_t words[16];
    // Sixteen little-endian words are taken from the block.
    for (int i = 0; i < 16; ++i)
        words[i] = (std::uint32_t) block[4 * i]
                 | ((std::uint32_t) block[4 * i + 1] << 8)
                 | ((std::uint32_t) block[4 * i + 2] << 16)
                 | ((std::uint32_t) block[4 * i + 3] << 24);

    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

    for (int step = 0; step < 64; ++step)
    {
        const int round = step / 16;
        std::uint32_t mixed;
        int wordIndex;

        // Each sixteen-step round has its own mixing function and word order: the first round
        // walks the words in sequence, and the others step through them by 5, 3 and 7, modulo 16,
        // from different starting words.
        switch (round)
        {
            case 0:  mixed = F (b, c, d); wordIndex = step;                 break;
            case 1:  mixed = G (b, c, d); wordIndex = (5 * step + 1) % 16;  break;
            case 2:  mixed = H (b, c, d); wordIndex = (3 * step + 5) % 16;  break;
            default: mixed = I (b, c, d); wordIndex = (7 * step) % 16;      break;
        }

        const std::uint32_t sum = a + mixed + words[wordIndex] + sineTable[step];
        // The working words rotate by one place each step, and only b takes the new value.
        a = d;
        d = c;
        c = b;
        b = b + rotateLeft (sum, shifts[round][step % 4]);
    }

    // The block's result is added to the state rather than replacing it, so each block's digest
    // depends on every block before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;

    std::memset (words, 0, sizeof (words));
}

std::string md5Hex (std::string text)
{
    MD5 context;
    // The string's bytes are hashed as stored, with no terminator and no conversion.
    context.update (reinterpret_cast<const unsigned char*> (text.data()), (std::uint32_t) text.size());
    context.finalize();
    return context.hexDigest();
}
