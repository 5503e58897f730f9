/*
 * Gives the product's name, version and device type id; the parent folder name stays empty.
 */
#include "Settings.h"

Settings::Settings()
    : productName ("Kestrova"),
      parentFolderName(),
      version ("1.2.5"),
      deviceTypeId (54)
{
}

std::string Settings::getProductName() const
{
    return "Kestrova";
}

std::string Settings::getParentFolderName() const
{
    return parentFolderName;
}
