// Shared objects loaded at run time (plug-ins): dlopen with RTLD_NOW | RTLD_LOCAL, closed by the destructor.
#pragma once

#include <string>

namespace vantrelle::platform {

class SharedLibrary {
public:
    SharedLibrary() = default;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;
    ~SharedLibrary();

    // Opens the library at the host path; false with error set (dlerror's text) on failure.
    bool Open(const std::string& hostPath, std::string& error);
    void Close();
    bool IsOpen() const { return handle_ != nullptr; }
    // The address of an exported symbol, or nullptr.
    void* Symbol(const char* name) const;

private:
    void* handle_ = nullptr;
};

}  // namespace vantrelle::platform
