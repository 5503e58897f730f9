/*
 * Checks the MD5 digest code three ways. First against fixed pairs of text and digest. Then
 * against the system's md5sum for every prefix length of a 300-byte pattern, fed whole and in
 * pieces of several sizes. Last, that hexDigest stays empty until finalize and a second finalize
 * changes nothing. The prefix test runs md5sum as a child process, so it is built only off
 * Windows.
 */
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include "MD5.h"

#include <vector>

TEST (MD5Digest, MatchesTheStandardTestSuite)
{
    // Each pair is an input text and its lowercase hexadecimal digest. The empty text checks the
    // digest of the padding alone.
    const std::pair<const char*, const char*> vectors[] = {
        { "", "d41d8cd98f00b204e9800998ecf8427e" },
        { "a", "0cc175b9c0f1b6a831c399e269772661" },
        { "abc", "900150983cd24fb0d6963f7d28e17f72" },
        { "message digest", "f96b697d7cb7938d525a2f31aaf161d0" },
        { "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b" },
        { "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f" },
        { "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
          "57edf4a22be3c955ac49da2e2107b67a" },
    };

    for (const auto& [text, digest] : vectors)
        EXPECT_EQ (md5Hex (text), digest) << '"' << text << '"';
}

#if ! JUCE_WINDOWS
namespace
{
    // The digests of every prefix of the bytes, from the system's md5sum.
    std::vector<std::string> referencePrefixDigests (const std::vector<unsigned char>& bytes)
    {
        // A fresh, not yet existing child of the temp folder, so no earlier run's files mix in. It
        // is deleted again once md5sum's output is read.
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("kestrova-md5", "");
        folder.createDirectory();

        juce::StringArray command { "md5sum" };
        // One file per prefix length from 0 to bytes.size(), named by its length, and all passed
        // to a single md5sum call: for 300 bytes that is 301 files.
        for (size_t length = 0; length <= bytes.size(); ++length)
        {
            const auto prefix = folder.getChildFile (juce::String ((int) length));
            prefix.create();
            prefix.appendData (bytes.data(), length);
            command.add (prefix.getFullPathName());
        }

        juce::ChildProcess md5sum;
        std::vector<std::string> digests;

        // If md5sum cannot start, the list stays empty and the caller's size check fails.
        if (md5sum.start (command))
            for (auto line : juce::StringArray::fromLines (md5sum.readAllProcessOutput()))
                if (line.isNotEmpty())
                    digests.push_back (line.upToFirstOccurrenceOf (" ", false, false).toStdString());

        folder.deleteRecursively();
        return digests;
    }

    std::string digestInPieces (const std::vector<unsigned char>& bytes, size_t pieceSize)
    {
        ::MD5 context;

        // Feeds the bytes in chunks of pieceSize with a shorter last one: 10 bytes in pieces of 3
        // go in as 3, 3, 3 and 1. With no bytes, finalize runs with no update before it.
        for (size_t start = 0; start < bytes.size(); start += pieceSize)
            context.update (bytes.data() + start, (std::uint32_t) std::min (pieceSize, bytes.size() - start));

        context.finalize();
        return context.hexDigest();
    }
}

TEST (MD5Digest, EveryLengthAcrossBothPaddingPathsAndSeveralBlocksMatchesAnIndependentDigest)
{
    std::vector<unsigned char> all (300);
    // The cast wraps each value modulo 256, giving a repeatable pattern in which many byte values
    // occur.
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = (unsigned char) (i * 131 + 3);

    const auto reference = referencePrefixDigests (all);
    ASSERT_EQ (reference.size(), 301u);

    // Lengths 0 to 300 cover every remainder modulo the 64-byte block. So both cases occur: a
    // length field that fits in the last block (remainder up to 55) and one that needs an extra
    // padding block (56 to 63).
    for (size_t length = 0; length <= 300; ++length)
    {
        const std::vector<unsigned char> bytes (all.begin(), all.begin() + (long) length);
        const auto& expected = reference[length];
        EXPECT_EQ (md5Hex (std::string (bytes.begin(), bytes.end())), expected) << "length " << length;

        // Piece sizes 63, 64 and 65 straddle the block size, so chunks end just before, at and
        // just after block boundaries.
        for (size_t pieceSize : { 1, 3, 7, 63, 64, 65, 100 })
            EXPECT_EQ (digestInPieces (bytes, pieceSize), expected) << "length " << length << " in pieces of " << pieceSize;
    }
}

#endif

TEST (MD5Digest, HexDigestIsEmptyBeforeFinalizeAndASecondFinalizeChangesNothing)
{
    ::MD5 context;
    const unsigned char text[] = { 'a', 'b', 'c' };
    context.update (text, 3);
    EXPECT_EQ (context.hexDigest(), "");

    context.finalize();
    EXPECT_EQ (context.hexDigest(), "900150983cd24fb0d6963f7d28e17f72");

    context.finalize();
    EXPECT_EQ (context.hexDigest(), "900150983cd24fb0d6963f7d28e17f72");
}
