#pragma once
// A fresh host directory for a test (made with mkdtemp under $TMPDIR or /tmp, removed with
// everything in it when the object goes), and small helpers for host files in it.
//
//   platform::testing::TempDir dir;
//   dir.WriteFile("Sonaxis/SNXMESG.OVL", "line 1\r\n");
//   machine.Get<platform::Dos>().MapDrive('C', dir.path());

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace platform::testing {

class TempDir {
 public:
  TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/snx-test-XXXXXX";
    if (::mkdtemp(templ.data())) path_ = templ;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) {
      // Read-only entries a test made must not stop the clean-up.
      for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
           it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
      }
      std::filesystem::remove_all(path_, ec);
    }
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view relative) const { return path_ / relative; }

  // Writes bytes to a file below the directory, making its directories.
  std::filesystem::path WriteFile(std::string_view relative, std::string_view bytes) const {
    std::filesystem::path p = path_ / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
  }
  std::filesystem::path MakeDir(std::string_view relative) const {
    std::filesystem::create_directories(path_ / relative);
    return path_ / relative;
  }
  // The bytes of a file below the directory ("" when it is missing).
  std::string ReadFile(std::string_view relative) const {
    std::ifstream in(path_ / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(std::string_view relative) const {
    std::error_code ec;
    return std::filesystem::exists(path_ / relative, ec);
  }

 private:
  std::filesystem::path path_;
};

}  // namespace platform::testing
