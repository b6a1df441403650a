#pragma once
// The installed version an installation records once the program folder has been
// switched. The updater, which knows the offered version, writes it beside the
// package ("<package>.version": the new version, then the installed one, one a
// line); Unfurl, whose four arguments stay as they are, reads it, records the new
// version right after the switch and the previous one again when it goes back.
#include <filesystem>
#include <optional>
#include <string>

namespace Lumoba::Updater {

inline constexpr const char* kPendingVersionSuffix = ".version";

struct PendingVersion {
    std::string next;
    std::string previous;
};

// Written atomically (0600); false when it cannot be written.
bool KeepPendingVersion(const std::filesystem::path& package, const PendingVersion& version);

// Nothing when the file is missing, longer than a few hundred bytes or has no new
// version.
std::optional<PendingVersion> ReadPendingVersion(const std::filesystem::path& package);

}  // namespace Lumoba::Updater
