#pragma once
// Base of the XML property-file stores: a key/value table backed by one file.
//
// A subclass reads the file in its constructor (Load) and writes the table back
// in its destructor (Save); the base cannot do either itself because virtual calls
// do not reach the subclass during construction and destruction. Saving replaces
// the file atomically, so two objects on the same file never corrupt it: the one
// destroyed last wins.
#include <filesystem>

#include "stores/setting_value.h"

namespace Lumoba::Utils {

class CPropertyMgrBase {
  public:
    explicit CPropertyMgrBase(std::filesystem::path path) : path_(std::move(path)) {}
    virtual ~CPropertyMgrBase() = default;
    CPropertyMgrBase(const CPropertyMgrBase&) = delete;
    CPropertyMgrBase& operator=(const CPropertyMgrBase&) = delete;

    // Reads the file into the table. A missing or damaged file is not an error for
    // the program (defaults, or what was read before the damage); the result only
    // tells whether the whole file was understood.
    virtual bool Load() = 0;
    // Writes the table to the file; false (the old file left intact) when it fails,
    // or when the file could not be read and could not be kept aside either.
    virtual bool Save() = 0;

    const std::filesystem::path& Path() const { return path_; }
    SettingsTable& Table() { return table_; }
    const SettingsTable& Table() const { return table_; }

  protected:
    std::filesystem::path path_;
    SettingsTable table_;
    // Set when the file on disk is damaged and still in place: saving would destroy it.
    bool mustNotOverwrite_ = false;
};

}  // namespace Lumoba::Utils
