// Our stand-in for the framework's localized text library msgtext.
//
//   GUserText                          the text of a numbered message
//   GUserText::FormatStringWithVargs   formats a message of a resource library with arguments
//   GUserText::LoadFormat              a message as a C format, for callers that keep the
//                                      format of a message they write often (ours)
#pragma once

#include "platform/win32/win32.h"

#include <cstdarg>
#include <string>

class GUserText {
  public:
    // Formats message `id` of the resource library (LoadLibraryExA as a data file, or
    // localekit's AttachLocaleResDLL) with the arguments. A message is a printf format whose
    // conversions may name their argument by position ("%2$d"); "%S" takes 8-bit text as "%s"
    // does. FALSE, and an empty text, when the library has no such message, when the message
    // holds a %n conversion, or when formatting fails.
    BOOL FormatStringWithVargs(HINSTANCE resources, UINT id, va_list args);
    // Message `id` of the resource library as a C format: FALSE when the library has no such
    // message or the message holds a %n conversion.
    static BOOL LoadFormat(HINSTANCE resources, UINT id, std::string *format);

    const char *text() const { return text_.c_str(); }
    operator const char *() const { return text_.c_str(); }

  private:
    std::string text_;
};
