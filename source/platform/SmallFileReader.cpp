#include "SmallFileReader.h"

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
 #include <cerrno>
#endif

namespace
{
   #if JUCE_WINDOWS
    // Owns a handle of the Windows file API.
    struct FileHandle
    {
        HANDLE handle;
        ~FileHandle() { if (handle != INVALID_HANDLE_VALUE) ::CloseHandle (handle); }
    };
   #else
    // Owns a file descriptor.
    struct FileDescriptor
    {
        int descriptor;
        ~FileDescriptor() { if (descriptor >= 0) ::close (descriptor); }
    };
   #endif
}

bool SmallFileReader::read (const juce::File& file, std::size_t maxBytes, juce::MemoryBlock& bytes)
{
    bytes.reset();

    if (file == juce::File())
        return false;

   #if JUCE_WINDOWS
    // Opening a device name ("CON", "COM1", a pipe) gives a handle that is not
    // a disk file: it is closed again unread.
    const FileHandle opened { ::CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_READ,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr) };

    LARGE_INTEGER size {};

    if (opened.handle == INVALID_HANDLE_VALUE || ::GetFileType (opened.handle) != FILE_TYPE_DISK
        || ! ::GetFileSizeEx (opened.handle, &size) || size.QuadPart < 0
        || static_cast<unsigned long long> (size.QuadPart) > maxBytes)
        return false;

    // One byte more than the limit is asked for, so that a file that grew
    // since its size was taken is noticed.
    juce::MemoryBlock content (maxBytes + 1);
    std::size_t total = 0;

    while (total < content.getSize())
    {
        const auto wanted = static_cast<DWORD> (juce::jmin<std::size_t> (content.getSize() - total, 1 << 20));
        DWORD got = 0;

        if (! ::ReadFile (opened.handle, static_cast<char*> (content.getData()) + total, wanted, &got, nullptr))
            return false;

        if (got == 0)
            break;

        total += got;
    }
   #else
    // Opened without waiting, which matters for a named pipe only; what is
    // opened is then asked what it is, so nothing can be swapped in between.
    const FileDescriptor opened { ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) };
    struct stat status {};

    if (opened.descriptor < 0 || ::fstat (opened.descriptor, &status) != 0 || ! S_ISREG (status.st_mode)
        || status.st_size < 0 || static_cast<unsigned long long> (status.st_size) > maxBytes)
        return false;

    // One byte more than the limit is asked for, so that a file that grew
    // since its size was taken is noticed.
    juce::MemoryBlock content (maxBytes + 1);
    std::size_t total = 0;

    while (total < content.getSize())
    {
        const auto got = ::read (opened.descriptor, static_cast<char*> (content.getData()) + total, content.getSize() - total);

        if (got < 0 && errno == EINTR)
            continue;

        if (got < 0)
            return false;

        if (got == 0)
            break;

        total += static_cast<std::size_t> (got);
    }
   #endif

    if (total > maxBytes)
        return false;

    content.setSize (total);
    bytes.swapWith (content);
    return true;
}
