/*
 * Holds the fixed colour table and answers lookups in it by index. A ColourScheme stores just an
 * index and reads its colours from the table on each call, so whoever holds a reference to it sees
 * a new selection at the next paint. Both the lookup and select turn an index out of range into 0.
 */
#include "ui/colour_scheme.h"

namespace qrv::ui {

namespace {
// Background, text, text shadow, group frame, group caption.
constexpr std::array<SchemeColours, ColourScheme::kCount> kSchemes = {{
    {{252, 251, 253}, {0, 0, 0}, {230, 230, 230}, {208, 208, 191}, {200, 180, 255}},
    {{255, 245, 225}, {128, 64, 32}, {215, 215, 215}, {158, 158, 131}, {255, 64, 64}},
    {{225, 255, 245}, {8, 8, 80}, {215, 215, 245}, {96, 96, 196}, {120, 150, 200}},
    {{255, 235, 235}, {100, 0, 0}, {255, 255, 255}, {230, 64, 160}, {200, 32, 96}},
    {{239, 226, 244}, {0, 0, 100}, {230, 255, 230}, {180, 180, 235}, {0, 160, 255}},
    {{220, 255, 220}, {0, 30, 0}, {255, 255, 255}, {0, 128, 128}, {0, 128, 128}},
    {{255, 255, 210}, {0, 0, 0}, {220, 220, 220}, {255, 196, 128}, {248, 201, 90}},
    {{190, 255, 190}, {0, 0, 0}, {255, 255, 255}, {170, 170, 170}, {160, 160, 0}},
    {{128, 255, 255}, {0, 0, 30}, {230, 220, 255}, {128, 196, 235}, {0, 64, 128}},
    {{240, 240, 220}, {45, 0, 85}, {255, 255, 255}, {208, 208, 191}, {150, 150, 150}},
    {{240, 240, 240}, {96, 96, 96}, {196, 196, 196}, {160, 160, 160}, {255, 128, 128}},
}};
}  // namespace

// The range is tested before the cast, since a negative index would become a huge size_t. The
// reference points into a constant table and stays valid for the whole run.
const SchemeColours& ColourScheme::colours(int index) {
  return kSchemes[index >= 0 && index < kCount ? static_cast<size_t>(index) : 0];
}

// The corrected value is what gets stored: select(11) makes index() return 0.
void ColourScheme::select(int index) { index_ = index >= 0 && index < kCount ? index : 0; }

std::string rgbText(Rgb c) { return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b); }

std::optional<framework::ControlColours> schemeControlColours(const framework::Control& child,
                                                              const ColourScheme& scheme) {
  // nullopt means no answer, unlike a ControlColours with default members.
  if ((child.style() & kKeepDefaultColours) != 0) return std::nullopt;
  framework::ControlColours colours;
  colours.background = scheme.brush();  // the text itself goes on a transparent background
  return colours;
}

}  // namespace qrv::ui
