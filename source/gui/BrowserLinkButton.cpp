/*
 * Sends clicks on well-formed addresses through WebBrowser.
 */
#include "BrowserLinkButton.h"

#include "WebBrowser.h"

void BrowserLinkButton::clicked()
{
    if (getURL().isWellFormed())
        WebBrowser::open (getURL());
}
