#pragma once

#include <string>

// Constants that name and version this product. One instance per processor;
// immutable after construction, so any thread may read it.
class Settings
{
public:
    Settings();
    virtual ~Settings() = default;

    virtual std::string getProductName() const;
    virtual std::string getParentFolderName() const;

    std::string productName;
    std::string parentFolderName;
    std::string version;
    int deviceTypeId;
};
