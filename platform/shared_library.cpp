// Run-time loading of shared objects with dlopen, owned by a move-only handle.
#include "platform/shared_library.h"

#include <dlfcn.h>

#include <utility>

namespace vantrelle::platform {

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
    if (this != &other) {
        Close();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

SharedLibrary::~SharedLibrary() { Close(); }

bool SharedLibrary::Open(const std::string& hostPath, std::string& error) {
    Close();
    dlerror();  // forget an earlier failure so that the text below is this one's
    // RTLD_NOW reports missing symbols here rather than in the middle of a call; RTLD_LOCAL keeps one
    // plug-in's symbols from satisfying another's.
    handle_ = dlopen(hostPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* text = dlerror();
        error = text != nullptr ? text : "cannot load " + hostPath;
        return false;
    }
    return true;
}

void SharedLibrary::Close() {
    if (handle_ != nullptr) dlclose(std::exchange(handle_, nullptr));
}

void* SharedLibrary::Symbol(const char* name) const {
    // dlsym with a null handle would search every loaded object (RTLD_DEFAULT), not this library.
    if (handle_ == nullptr || name == nullptr) return nullptr;
    return dlsym(handle_, name);
}

}  // namespace vantrelle::platform
