// SPDX-License-Identifier: Apache-2.0
// Work libnfc does for every input that this target need not pay for, each
// cut short here without changing what libnfc does with the chip:
// - the 50 ms it sleeps after opening a serial port, for the line to settle
//   (and a chip to wake): this chip is in the process and answers only when
//   asked, so libnfc's sleeps end at once;
// - its context (nfc_init reads the configuration files, nfc_exit frees
//   them): made once and kept for the process, since opening a device
//   reads it and never changes it;
// - the hex it formats of every frame sent or received (LOG_HEX, whatever
//   the log level), one snprintf a byte: those bytes are written here
//   directly, as snprintf would write them.
// Every other caller goes on to the system's (or the sanitizer's) function.
#include <dlfcn.h>
#include <link.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdint>

struct nfc_context;

namespace {

// Where libnfc's code lies in the process.
struct Range {
    uintptr_t begin = 0;
    uintptr_t end = 0;
    bool Holds(const void* address) const {
        const auto at = reinterpret_cast<uintptr_t>(address);
        return at >= begin && at < end;
    }
};

const Range& Libnfc() {
    static const Range range = [] {
        struct Search {
            uintptr_t address;  // libnfc's own nfc_init (this program has one of its own, below)
            Range found;
        } search{reinterpret_cast<uintptr_t>(dlsym(RTLD_NEXT, "nfc_init")), {}};
        dl_iterate_phdr(
            [](dl_phdr_info* object, size_t, void* data) {
                auto* s = static_cast<Search*>(data);
                for (int i = 0; i < object->dlpi_phnum; ++i) {
                    const ElfW(Phdr)& segment = object->dlpi_phdr[i];
                    const uintptr_t start = object->dlpi_addr + segment.p_vaddr;
                    if (segment.p_type == PT_LOAD && s->address >= start && s->address < start + segment.p_memsz) {
                        s->found = {start, start + segment.p_memsz};
                        return 1;
                    }
                }
                return 0;
            },
            &search);
        return search.found;
    }();
    return range;
}

template <typename F>
F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

nfc_context* keptContext = nullptr;

}  // namespace

extern "C" int nanosleep(const timespec* request, timespec* remaining) {
    if (Libnfc().Holds(__builtin_return_address(0))) {
        return 0;
    }
    return static_cast<int>(syscall(SYS_nanosleep, request, remaining));
}

extern "C" void nfc_init(nfc_context** context) {
    static const auto real = Next<void (*)(nfc_context**)>("nfc_init");
    if (keptContext == nullptr) {
        real(&keptContext);
    }
    *context = keptContext;
}

extern "C" void nfc_exit(nfc_context* context) {
    if (context != keptContext) {
        static const auto real = Next<void (*)(nfc_context*)>("nfc_exit");
        real(context);
    }
}

// libnfc is built with _FORTIFY_SOURCE: its snprintf calls come here.
extern "C" int __snprintf_chk(char* buffer, size_t size, int flag, size_t bufferSize, const char* format, ...) {
    // Compared by hand: strcmp is the fuzzer's, which records every call.
    const bool hexByte = format[0] == '%' && format[1] == '0' && format[2] == '2' && format[3] == 'x' &&
                         format[4] == ' ' && format[5] == '\0';
    if (size >= 4 && hexByte && Libnfc().Holds(__builtin_return_address(0))) {
        va_list args;
        va_start(args, format);
        const unsigned byte = va_arg(args, unsigned) & 0xFF;
        va_end(args);
        static const char digits[] = "0123456789abcdef";
        buffer[0] = digits[byte >> 4];
        buffer[1] = digits[byte & 0xF];
        buffer[2] = ' ';
        buffer[3] = '\0';
        return 3;
    }
    static const auto real = Next<int (*)(char*, size_t, int, size_t, const char*, va_list)>("__vsnprintf_chk");
    va_list args;
    va_start(args, format);
    const int n = real(buffer, size, flag, bufferSize, format, args);
    va_end(args);
    return n;
}
