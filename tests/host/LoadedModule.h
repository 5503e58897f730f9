#pragma once

#if defined(_WIN32)
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
 #include <string>
#else
 #include <dlfcn.h>
#endif

// Whether the shared library at this path is mapped into the process right
// now, asked without loading it.
inline bool isModuleLoaded (const char* path)
{
   #if defined(_WIN32)
    std::string windowsPath (path);
    for (auto& c : windowsPath)
        if (c == '/')
            c = '\\';

    return ::GetModuleHandleA (windowsPath.c_str()) != nullptr;
   #else
    void* handle = ::dlopen (path, RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr)
        ::dlclose (handle);

    return handle != nullptr;
   #endif
}
