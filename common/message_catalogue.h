#pragma once
// Every run-time text of the program by number, in the interface language: the message
// table (0 to 117) and the notice table (0 to 8, each with a popup-window and a tray
// balloon form). Texts are UTF-8 constants and may hold printf conversions that the
// caller fills into its own buffer; the returned text is never modified.

#include <atomic>
#include <cstdint>

namespace qrv::common {

/// The interface language, fixed once at start-up.
enum class Language { English, Korean };

/// Korean exactly for the locale identifier 1042 (Korean as used in Korea).
Language languageForLocale(uint32_t localeId);

class MessageCatalogue {
 public:
  static constexpr int kMessageCount = 118;
  static constexpr int kNoticeCount = 9;
  /// Notice style value that selects the balloon forms (any other selects the popups).
  static constexpr int32_t kBalloonStyle = 1;

  /// `noticeStyle` is the notice-style option (DisablePopup); it is read at each call to
  /// noticeText and must outlive the catalogue.
  MessageCatalogue(Language language, const std::atomic<int32_t>& noticeStyle);

  Language language() const { return language_; }

  /// The text of message `number`; a number without a text gives the general fallback.
  /// Never null. Safe from any thread.
  const char* text(int number) const;

  /// The text of notice `number` in the form the notice style selects; a number outside
  /// the table gives the notice fallback. Never null. Safe from any thread.
  const char* noticeText(int number) const;

 private:
  Language language_;
  const std::atomic<int32_t>& noticeStyle_;
};

namespace catalogue_tables {
struct MessagePair {
  const char* english;
  const char* korean;
};
struct NoticeForms {
  const char* englishPopup;
  const char* englishBalloon;
  const char* koreanPopup;
  const char* koreanBalloon;
};
inline constexpr int kMessageCount = MessageCatalogue::kMessageCount;
inline constexpr int kNoticeCount = MessageCatalogue::kNoticeCount;
extern const MessagePair kMessages[kMessageCount];
extern const NoticeForms kNotices[kNoticeCount];
}  // namespace catalogue_tables

}  // namespace qrv::common
