#pragma once
// LEKERDEZ_ADDRESS_SANITIZER is defined in a build with AddressSanitizer,
// whose allocator keeps memory that glibc's would not (redzones, a
// quarantine) and which maps terabytes of shadow memory at start.

#if defined(__SANITIZE_ADDRESS__)
#define LEKERDEZ_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LEKERDEZ_ADDRESS_SANITIZER 1
#endif
#endif
