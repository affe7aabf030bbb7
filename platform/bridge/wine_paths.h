#pragma once

// File paths between a Windows program under Wine and Linux: a drive letter
// stands for the folder its link in the prefix's dosdevices points to
// ("Z:\home\anna\map.mmap" is "/home/anna/map.mmap" when z: links to "/").

#include <filesystem>
#include <map>
#include <string>

#include "platform/bridge/bridge_server.h"

namespace rv::bridge {

class WinePathMapper : public PathMapper {
 public:
  // Reads the drives of a Wine prefix (its dosdevices folder); a prefix
  // without drives maps nothing.
  explicit WinePathMapper(const std::filesystem::path& prefix);

  // "X:\a\b" (or "X:/a/b") -> the drive's folder + "/a/b"; anything else as it is.
  std::string ToServer(const std::string& client_path) const override;
  // An absolute Linux path -> the drive with the longest folder holding it,
  // in Windows' form; anything else as it is.
  std::string ToClient(const std::string& server_path) const override;

 private:
  std::map<char, std::string>
      drives_;  // 'c' -> "/root/.wine/drive_c" (no trailing slash; "/" for the root)
};

}  // namespace rv::bridge
