// A fresh temporary folder for a test, removed with everything in it afterwards; optionally
// the working folder while it lives.
#pragma once

#include "Host/FS/FileSystem.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// The constructor makes the folder and the destructor deletes its tree, so files last as long as
// the object. The helpers take names relative to the folder and build full paths through
// operator/. m_previous links the two ends: it is filled on entering and tells the destructor
// whether there is a working folder to restore.
class ShellTempFolder {
public:
    explicit ShellTempFolder(bool enter = false) {
        std::string pattern = (std::filesystem::temp_directory_path() / "qf_test_XXXXXX").string();
        // mkdtemp replaces the six X's inside pattern's own buffer, so pattern holds the real name
        // once it succeeds.
        m_path = ::mkdtemp(pattern.data()) ? pattern : std::string();
        if (enter) {
            m_previous = std::filesystem::current_path();
            std::filesystem::current_path(m_path);
            Host::ForgetWorkingDirectory();
        }
    }
    ~ShellTempFolder() {
        std::error_code ec;
        // Leaving comes before the removal, so the process does not stay in a deleted folder.
        // Passing ec keeps a failure here from throwing out of the destructor.
        if (!m_previous.empty()) std::filesystem::current_path(m_previous, ec);
        Host::ForgetWorkingDirectory();
        // Read-only entries made by a test must not stop the clean-up.
        for (auto& e : std::filesystem::recursive_directory_iterator(m_path, ec))
            std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    ShellTempFolder(const ShellTempFolder&) = delete;
    ShellTempFolder& operator=(const ShellTempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    // The temporary stream closes at the end of the statement, so the text is flushed on return;
    // an existing file is overwritten.
    void Write(const std::string& name, const std::string& text) const { std::ofstream(*this / name) << text; }
    // A file that cannot be opened reads as an empty string; Exists tells it from an empty file.
    std::string Read(const std::string& name) const {
        std::ifstream in(*this / name);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(*this / name); }

private:
    std::string m_path;
    std::filesystem::path m_previous;
};
