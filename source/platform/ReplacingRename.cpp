#include "ReplacingRename.h"

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <cstdio>
#endif

bool ReplacingRename::rename (const juce::File& source, const juce::File& target)
{
    if (source == juce::File() || target == juce::File())
        return false;

   #if JUCE_WINDOWS
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of
    // copying; a folder under the target's name is never replaced.
    return ::MoveFileExW (source.getFullPathName().toWideCharPointer(),
                          target.getFullPathName().toWideCharPointer(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
   #else
    // POSIX rename replaces a file at the target atomically, and refuses to
    // put anything but a folder in a folder's place.
    return std::rename (source.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
   #endif
}
