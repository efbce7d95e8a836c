/*
 * Walks the loaded shared libraries in address-sanitizer builds and pins those whose path matches
 * a GL driver name.
 */
#include "engine/render/DriverPin.h"

#if defined(__SANITIZE_ADDRESS__)
#define PD_LEAK_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PD_LEAK_CHECKS 1
#endif
#endif

#ifdef PD_LEAK_CHECKS
#include <dlfcn.h>
#include <link.h>

#include <string_view>
#endif

namespace engine {

void PinGlDriverForLeakChecks() {
#ifdef PD_LEAK_CHECKS
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) -> int {
            const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
            for (std::string_view part : {"/dri/", "libgallium", "libEGL_mesa", "libGLX_mesa", "libLLVM", "libglapi"})
                if (name.find(part) != std::string_view::npos) {
                    // NOLOAD only finds a library that is already loaded, and NODELETE keeps it
                    // mapped from then on, so the returned handle need not be kept.
                    dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
                    break;
                }
            // Zero continues the walk; several libraries may match.
            return 0;
        },
        nullptr);
#endif
}

}  // namespace engine
