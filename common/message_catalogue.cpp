/*
 * Picks a constant string from the catalogue tables by number and language, and for notices also
 * by the popup or balloon style. Both lookups range-check before indexing and answer a bad number
 * with a fallback in the same language, so callers need no null test.
 */
#include "common/message_catalogue.h"

namespace qrv::common {

namespace {
// The fallbacks name our support address so that a user who meets one can report it.
#define QRV_SUPPORT_ADDRESS "support@brenlow.example"
constexpr const char* kGeneralFallbackEnglish = "Undefined Exception(General)\nmailto : " QRV_SUPPORT_ADDRESS;
constexpr const char* kGeneralFallbackKorean = "예외처리 : 정의되지 않음(일반)\n" QRV_SUPPORT_ADDRESS "으로 연락주세요";
constexpr const char* kNoticeFallbackEnglish = "Undefined Exception(Popup)\nmailto : " QRV_SUPPORT_ADDRESS;
constexpr const char* kNoticeFallbackKorean = "예외처리 : 정의되지 않음(팝업)\n" QRV_SUPPORT_ADDRESS "으로 연락주세요";
#undef QRV_SUPPORT_ADDRESS
constexpr uint32_t kKoreanLocale = 1042;
}  // namespace

Language languageForLocale(uint32_t localeId) {
  return localeId == kKoreanLocale ? Language::Korean : Language::English;
}

MessageCatalogue::MessageCatalogue(Language language, const std::atomic<int32_t>& noticeStyle)
    : language_(language), noticeStyle_(noticeStyle) {}

const char* MessageCatalogue::text(int number) const {
  const bool korean = language_ == Language::Korean;
  const char* fallback = korean ? kGeneralFallbackKorean : kGeneralFallbackEnglish;
  // With 118 messages, 117 is the last number that passes; 118 and -1 get the fallback.
  if (number < 0 || number >= kMessageCount) return fallback;
  const auto& entry = catalogue_tables::kMessages[number];
  const char* found = korean ? entry.korean : entry.english;
  // Message 68 has no text; it is answered like a number outside the table.
  return found != nullptr ? found : fallback;
}

const char* MessageCatalogue::noticeText(int number) const {
  const bool korean = language_ == Language::Korean;
  if (number < 0 || number >= kNoticeCount) return korean ? kNoticeFallbackKorean : kNoticeFallbackEnglish;
  const auto& forms = catalogue_tables::kNotices[number];
  // Relaxed order is enough because the style is read alone and guards no other data.
  const bool balloon = noticeStyle_.load(std::memory_order_relaxed) == kBalloonStyle;
  // Unlike text(), nothing here replaces a null entry, so every notice in the table must fill all
  // four forms.
  if (korean) return balloon ? forms.koreanBalloon : forms.koreanPopup;
  return balloon ? forms.englishBalloon : forms.englishPopup;
}

}  // namespace qrv::common
