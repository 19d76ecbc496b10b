#pragma once

// Symbols of libmvutil.so are hidden unless marked: only the classes below form its interface.
#if defined(MVUTIL_BUILDING)
#define MVUTIL_API __attribute__((visibility("default")))
#else
#define MVUTIL_API
#endif
