/*
 * Asks the operating system for the volume and file number of whatever a path leads to, and packs
 * the two into a FileIdentity; every failure on the way, from an empty path onwards, gives no
 * identity at all rather than a partial one.
 */
#include "FileIdentity.h"

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <sys/stat.h>
#endif

std::optional<FileIdentity> FileIdentity::of (const juce::File& file)
{
    // An empty File has no path to open or stat, so it is turned away before any system call.
    if (file == juce::File())
        return std::nullopt;

   #if JUCE_WINDOWS
    // Folders open only with backup semantics; the handle reads attributes
    // and nothing else, and shares everything.
    const auto handle = ::CreateFileW (file.getFullPathName().toWideCharPointer(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);

    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;

    BY_HANDLE_FILE_INFORMATION information {};
    // The handle is closed before the result is checked, so it is released whether or not the
    // information was read.
    const bool known = ::GetFileInformationByHandle (handle, &information) != 0;
    ::CloseHandle (handle);

    if (! known)
        return std::nullopt;

    // The 64-bit index is the high word shifted up 32 bits and or-ed with the low word: high 1 and
    // low 2 give 0x100000002.
    return FileIdentity (information.dwVolumeSerialNumber,
                         (static_cast<std::uint64_t> (information.nFileIndexHigh) << 32) | information.nFileIndexLow);
   #else
    struct stat status {};

    // stat follows symbolic links, so a link and the file it points to give the same device and
    // inode.
    if (::stat (file.getFullPathName().toRawUTF8(), &status) != 0)
        return std::nullopt;

    return FileIdentity (static_cast<std::uint64_t> (status.st_dev), static_cast<std::uint64_t> (status.st_ino));
   #endif
}
