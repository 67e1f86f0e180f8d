// SPDX-License-Identifier: MIT
#include "LoginItem.h"

#include "AtomicFile.h"
#include "XdgPaths.h"

#include <fstream>
#include <sstream>

namespace {

// Keeps one autostart entry in step with the user's choice, with the file itself as the only
// record. isEnabled() reads the file afresh and lets hiddenByDesktop() look for the marks that
// switch an entry off. setEnabled() removes the file or writes the whole of entryText(), whose
// Exec value goes through desktopExecArgument().
bool hiddenByDesktop(const std::string& text)
{
    std::istringstream lines(text);
    bool inMainGroup = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with('[')) {
            // Any other group header ends the main group, so a "Hidden=true" further down in
            // another group does not count.
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (inMainGroup && (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false")) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string desktopExecArgument(std::string_view argument)
{
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string quoted;
    // An empty argument needs quotes as well, or it would disappear from the command line.
    const bool quote = argument.empty() || argument.find_first_of(reserved) != argument.npos;
    if (quote) {
        quoted += '"';
    }
    for (char c : argument) {
        // Within double quotes these four characters need a backslash. The percent sign is doubled
        // with or without quotes, since it starts a field code in Exec.
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) {
            quoted += '\\';
        }
        quoted += c;
        if (c == '%') {
            quoted += '%';
        }
    }
    if (quote) {
        quoted += '"';
    }
    // A string value escapes its backslashes once more, and cannot hold a line break.
    std::string value;
    // This must come after the quoting, as it escapes the backslashes added there too: a$b is
    // first "a\$b" and then "a\\$b", and one backslash in the argument ends up as four.
    for (char c : quoted) {
        if (c == '\\') {
            value += "\\\\";
        } else if (c == '\n') {
            value += "\\n";
        } else if (c == '\r') {
            value += "\\r";
        } else {
            value += c;
        }
    }
    return value;
}

LoginItem::LoginItem(std::string fileName, std::string name, std::string icon,
                     std::filesystem::path executable, const Environment& environment)
    : m_path(xdgDirectory(environment, "XDG_CONFIG_HOME", ".config") / "autostart" / fileName)
    , m_name(std::move(name))
    , m_icon(std::move(icon))
    , m_executable(std::move(executable))
{
}

bool LoginItem::isEnabled() const
{
    std::ifstream file(m_path, std::ios::binary);
    if (!file) {
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return !hiddenByDesktop(text.str());
}

std::string LoginItem::entryText() const
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           m_name + "\nIcon=" + m_icon + "\nExec=" + desktopExecArgument(m_executable.string()) +
           "\nTerminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

std::error_code LoginItem::setEnabled(bool enabled) const
{
    std::error_code error;
    if (!enabled) {
        // Removing a file that is not there sets no error, so switching off twice succeeds.
        std::filesystem::remove(m_path, error);
        return error;
    }
    std::filesystem::create_directories(m_path.parent_path(), error);
    if (error) {
        return error;
    }
    const std::string text = entryText();
    return writeFileAtomically(m_path, Bytes(text.begin(), text.end()));
}
