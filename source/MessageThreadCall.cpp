/*
 * Posts one update when made; when it arrives on the message thread, it runs the stored function.
 */
#include "MessageThreadCall.h"

MessageThreadCall::MessageThreadCall (std::function<void()> functionToCall)
    : function (std::move (functionToCall))
{
    triggerAsyncUpdate();
}

MessageThreadCall::~MessageThreadCall()
{
    cancelPendingUpdate();
}

void MessageThreadCall::handleAsyncUpdate()
{
    function();
}
