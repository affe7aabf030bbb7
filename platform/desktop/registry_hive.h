#pragma once

// One registry hive as a text file in the registry editor's export format
// ("Windows Registry Editor Version 5.00"), so a hive written here imports on
// Windows and an export from Windows loads here. Key and value names compare
// case-insensitively (ASCII and Latin-1) and keep the spelling they were
// first given; value types round-trip exactly.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "shared/platform.h"

namespace rv::desktop {

// The error number of a hive file that cannot be parsed (the platform's
// "registry database is corrupt").
inline constexpr long kBadHive = 1009;

// How deep keys may nest below the hive's root, as on Windows.
inline constexpr std::size_t kMaxKeyDepth = 512;

// The case-folded form of a key or value name: ASCII and Latin-1 letters in
// upper case, every other byte as it is.
std::string FoldRegistryName(std::string_view name);

class RegistryHive {
 public:
  struct NamedValue {
    std::string name;    // as first spelt
    std::string folded;  // FoldRegistryName(name)
    RegistryValue value;
    friend bool operator==(const NamedValue&, const NamedValue&) = default;
  };

  struct Key {
    std::string name;                    // the last part of the path, as first spelt
    std::string folded;                  // FoldRegistryName(name)
    std::vector<NamedValue> values;      // in the order they were set
    std::map<std::string, Key> subkeys;  // by `folded`: a key is found and added in O(log n)
    // False for a parent that the file it was read from only implied (no
    // line of its own); it is written the same way again.
    bool listed = true;
    friend bool operator==(const Key&, const Key&) = default;
  };

  // `root_name` is the hive's full name, "HKEY_CURRENT_USER" or
  // "HKEY_LOCAL_MACHINE"; every key line of the file begins with it.
  explicit RegistryHive(std::string root_name);

  // Reads the file's bytes: UTF-8 (with or without a byte-order mark) or
  // UTF-16LE with a byte-order mark. Empty bytes are an empty hive. Throws
  // AutomationError kBadHive naming `file_name` and the line for anything
  // else that is not a hive.
  static RegistryHive Parse(std::string_view bytes, const std::string& root_name,
                            const std::string& file_name);
  // The hive as UTF-8 text with LF line ends: the header line, then every
  // key in order with its values. REG_SZ texts that a quoted string cannot
  // carry (control or zero characters) are written as hex(1) UTF-16LE. A
  // parent that the file read only implied gets no line of its own, so a
  // hive read and written again unchanged gives the same text (and one deep
  // key stays one line).
  std::string Text() const;
  // The hive file's bytes, as the registry editor exports and `regedit /S`
  // imports: Text() in UTF-16LE with a byte-order mark, CR LF line ends and
  // a blank line at the end.
  std::string Write() const;

  const std::string& RootName() const { return root_name_; }
  const Key& Root() const { return root_; }

  // Key paths are relative to the hive, parts separated by "\"; the empty
  // path is the hive's root key.
  const Key* FindKey(std::string_view path) const;
  // For the parser: the key itself, valid until the next key is created or
  // deleted.
  Key* FindMutableKey(std::string_view path);
  // Creates the key and its missing parents; true when the key was new.
  // Without `list_parents` the parents it creates are only implied (the
  // parser's key lines).
  bool CreateKey(std::string_view path, bool list_parents = true);
  // Removes the key with everything below it; false when it does not exist.
  bool DeleteKey(std::string_view path);
  const RegistryValue* FindValue(std::string_view path, std::string_view name) const;
  // Sets a value of an existing key; false when the key does not exist.
  bool SetValue(std::string_view path, std::string_view name, const RegistryValue& value);
  // False when the key or the value does not exist.
  bool DeleteValue(std::string_view path, std::string_view name);

  // What a hive can hold: key paths of at most kMaxKeyDepth non-empty parts
  // without control characters, value names without control characters, texts of valid
  // UTF-8 (lone UTF-16 surrogates allowed, as REG_SZ data may hold them).
  static bool IsValidKeyPath(std::string_view path);
  static bool IsValidValueName(std::string_view name);
  static bool IsValidValue(const RegistryValue& value);

  friend bool operator==(const RegistryHive&, const RegistryHive&) = default;

 private:
  Key* Find(std::string_view path);

  std::string root_name_;
  Key root_;
};

}  // namespace rv::desktop
