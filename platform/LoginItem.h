// SPDX-License-Identifier: MIT
#pragma once

#include "Environment.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

// Starting a program when the user logs in, the way freedesktop desktops do it: the session
// starts every entry in $XDG_CONFIG_HOME/autostart that is not hidden. The program owns one entry
// there, present only while the user wants it; nothing is there until the user asks.
class LoginItem {
public:
    // `fileName` is the entry's name in the folder ("jp.pomi.pomiOnAir.desktop"); the entry
    // starts `executable` with no arguments.
    LoginItem(std::string fileName, std::string name, std::string icon,
              std::filesystem::path executable, const Environment& environment);

    const std::filesystem::path& path() const { return m_path; }

    // The entry is there and the desktop has not hidden it (its settings hide an entry instead
    // of removing it).
    bool isEnabled() const;

    // Writes the entry (creating the folder) or removes it. On failure nothing changed.
    std::error_code setEnabled(bool enabled) const;

    // The entry's text as written.
    std::string entryText() const;

private:
    std::filesystem::path m_path;
    std::string m_name;
    std::string m_icon;
    std::filesystem::path m_executable;
};

// The argument as a desktop entry's Exec value holds it: quoted when it has a character the
// launcher would split or expand, with "%" doubled and the value's own backslash escaping.
std::string desktopExecArgument(std::string_view argument);
