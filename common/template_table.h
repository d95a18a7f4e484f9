#pragma once
// The dialog template table: ten slots, each the resource number of one template in the
// interface language. Every page and dialog takes its template from here, never from a
// constant.

#include "common/message_catalogue.h"

#include <array>

namespace qrv::common {

enum class TemplateSlot : int {
  about = 0,
  conversionPrompt = 1,
  conversionProgress = 2,
  initializing = 3,
  mainView = 4,
  noDevice = 5,
  settings = 6,
  tcpip = 7,
  wireless = 8,
  inspector = 9,
};

class DialogTemplateTable {
 public:
  explicit DialogTemplateTable(Language language) : slots_(language == Language::Korean ? kKorean : kEnglish) {}
  int operator[](TemplateSlot slot) const { return slots_[static_cast<size_t>(slot)]; }

 private:
  static constexpr std::array<int, 10> kKorean = {100, 181, 180, 184, 101, 187, 185, 104, 103, 183};
  static constexpr std::array<int, 10> kEnglish = {188, 189, 190, 191, 192, 193, 194, 195, 196, 197};
  std::array<int, 10> slots_;
};

/// The language number of resources (1042 Korean, 1033 English).
inline uint16_t resourceLanguage(Language language) { return language == Language::Korean ? 1042 : 1033; }

}  // namespace qrv::common
