#pragma once

// The interface of a language library, <program folder>/<language>/MVLanguage.so. It copies
// the text of one id into the buffer (at most size-1 bytes, NUL-terminated) and returns its
// length, or 0 when it has no text for the id.
extern "C" {
typedef int (*MVLoadStringFunction)(unsigned id, char* buffer, int size);
}

#define MV_LOAD_STRING_SYMBOL "MVLoadString"
