#pragma once
// The refused-installer marker: pembaruan-diblokir.txt in the local folder,
// holding the one version whose installer the system's application control
// refused. The UI thread writes it while the update thread may read it.
#include <optional>
#include <string>
#include <string_view>

// None when there is no local folder.
std::optional<std::string> blocked_marker_path();

// True when the marker, trimmed, is exactly this version text.
bool is_version_blocked(std::string_view version);

// Best effort: the folder and the file are made if they can be.
void write_blocked_marker(std::string_view version);
