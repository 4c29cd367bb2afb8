// The stand-in host's error operations (our libmex): format the message and
// end the running call.
#include <cstdarg>
#include <cstdio>

#include "standin_host.h"

extern "C" {

void mexErrMsgTxt(const char *message)
{
    standinRaise("", message);
}

void mexErrMsgIdAndTxt(const char *identifier, const char *format, ...)
{
    char message[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    standinRaise(identifier, message);
}

}
