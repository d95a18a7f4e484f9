// Finds a font file for a face name on this machine.
#pragma once

#include <string>
#include <string_view>

namespace tunnelux {

/// Asks fontconfig's `fc-match` (run directly, no shell, pattern as one argument) for
/// the file that best matches `face` (with ":bold" when `bold`); when that gives no
/// readable file, tries the DejaVu and Nanum fonts of the Debian packages
/// fonts-dejavu-core and fonts-nanum. Returns the path, or an empty string.
std::string locateFontFile(std::string_view face, bool bold);

/// The fixed fallback list alone (for tests and for machines without fontconfig).
std::string fallbackFontFile(bool bold);

}  // namespace tunnelux
