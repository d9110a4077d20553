#pragma once
// Per-user folders. The settings folder holds settings.json, terakhir.json and
// posisi.json; the local folder holds the engine library, startup-error.log and
// the refused-installer marker.
#include <optional>
#include <string>

// $APPDATA/Quillora, else $XDG_CONFIG_HOME/Quillora, else ~/.config/Quillora;
// none when none of APPDATA, XDG_CONFIG_HOME and HOME is set. An empty or
// relative APPDATA, LOCALAPPDATA or XDG_* value counts as unset; with an
// empty or relative HOME, the home folder is the password database's.
std::optional<std::string> settings_folder();

// $LOCALAPPDATA/Quillora, else $XDG_DATA_HOME/Quillora, else ~/.local/share/Quillora;
// none when none of LOCALAPPDATA, XDG_DATA_HOME and HOME is set.
std::optional<std::string> local_folder();

// $TMPDIR, else /tmp.
std::string temp_folder();

// Joins two path parts with one '/'.
std::string join_path(const std::string& folder, const std::string& name);

// The path made absolute without resolving links: a relative one is joined
// to the working folder (as the shell names it, when $PWD is accurate), its
// "." components and repeated separators dropped; ".." stays, since a link
// before it decides where it leads. An absolute path comes back as it is;
// none when the working folder cannot be found.
std::optional<std::string> absolute_path(const std::string& path);

// Creates a folder and every missing parent; errno-style error code or 0.
int create_folders(const std::string& path);
