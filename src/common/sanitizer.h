#pragma once
// KR_ADDRESS_SANITIZER is 1 in a build with the address sanitizer: its heap
// is its own, and it sees each allocation only when the code makes it.

#if defined(__SANITIZE_ADDRESS__)
#define KR_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KR_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef KR_ADDRESS_SANITIZER
#define KR_ADDRESS_SANITIZER 0
#endif
