#include "common/message_catalogue.h"

#include <gtest/gtest.h>

#include <string>

namespace qrv::common {
namespace {

TEST(MessageCatalogue, LanguageIsKoreanOnlyForLocale1042) {
  EXPECT_EQ(languageForLocale(1042), Language::Korean);
  for (uint32_t other : {1033u, 2066u /* another Korean locale */, 0u, 0x0812u}) {
    EXPECT_EQ(languageForLocale(other), Language::English) << other;
  }
}

TEST(MessageCatalogue, TextsByNumberInBothLanguages) {
  std::atomic<int32_t> style{1};
  const MessageCatalogue en(Language::English, style), ko(Language::Korean, style);
  struct Case {
    int number;
    const char* english;
    const char* korean;
  } cases[] = {
      {0, "Failed to intialize driver\nPlease Reinstall Quorvane",
       "드라이버 초기화 실패!\n프로그램을 다시 설치하여 주시기 바랍니다"},
      {1, "Illegal IP address!", "IP 주소 오류!"},
      {10, "Tahoma", "굴림"},
      {57, "Wireless mode is mismatch to current device ", "프로파일의 무선 모드 사용 불가능"},
      {87, "Quorvane \n: Initializing", "Quorvane\n: 초기화 중입니다"},
      {98, "Quorvane \n[%s]\nWireless Connected(%s)\nProfile : %s\nLinkspeed : %3.1f Mbps",
       "Quorvane \n[%s]\n무선 네트워크 연결됨(%s)\n프로파일 : %s\n연결속도 : %3.1f Mbps"},
      {110, "%s\\QRV_Eng.chm", "%s\\QRV_Kor.chm"},
      {117, "Another Wireless Client sets this device", "다른 프로그램에서 무선 네트워크를 설정하였습니다."},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(en.text(c.number), c.english) << c.number;
    EXPECT_STREQ(ko.text(c.number), c.korean) << c.number;
  }
}

TEST(MessageCatalogue, EveryNumberAnswersWithAText) {
  std::atomic<int32_t> style{0};
  for (Language lang : {Language::English, Language::Korean}) {
    const MessageCatalogue cat(lang, style);
    for (int n = -2; n <= 120; ++n) {
      ASSERT_NE(cat.text(n), nullptr) << n;
      EXPECT_GT(std::string(cat.text(n)).size(), 0u) << n;
    }
    for (int n = -2; n <= 10; ++n) ASSERT_NE(cat.noticeText(n), nullptr) << n;
  }
}

TEST(MessageCatalogue, OutOfTableNumbersGiveTheFallbacks) {
  std::atomic<int32_t> style{0};
  const MessageCatalogue en(Language::English, style), ko(Language::Korean, style);
  const std::string general = en.text(118);
  EXPECT_EQ(general.rfind("Undefined Exception(General)\nmailto : ", 0), 0u) << general;
  EXPECT_EQ(en.text(-1), general);
  EXPECT_EQ(en.text(68), general) << "68 has no text of its own";
  const std::string koGeneral = ko.text(118);
  EXPECT_EQ(koGeneral.rfind("예외처리 : 정의되지 않음(일반)\n", 0), 0u);
  EXPECT_NE(koGeneral.find("으로 연락주세요"), std::string::npos);
  EXPECT_EQ(std::string(en.noticeText(9)).rfind("Undefined Exception(Popup)\nmailto : ", 0), 0u);
  EXPECT_EQ(std::string(ko.noticeText(-1)).rfind("예외처리 : 정의되지 않음(팝업)\n", 0), 0u);
}

TEST(MessageCatalogue, NoticeFormFollowsTheStyleAtEachCall) {
  std::atomic<int32_t> style{1};
  const MessageCatalogue en(Language::English, style), ko(Language::Korean, style);
  EXPECT_STREQ(en.noticeText(0), "Profile \"%s\" is saved successfully");
  EXPECT_STREQ(ko.noticeText(1), "무선 네트워크에 연결되었습니다\n이름 : %s");
  for (int32_t popupStyle : {0, 2}) {
    style = popupStyle;
    EXPECT_STREQ(en.noticeText(0), "Profile \n\"%s\"\nis saved successfully!") << popupStyle;
    EXPECT_STREQ(ko.noticeText(8), "케이블이 연결되었습니다\n\n네트워크를 분석합니다") << popupStyle;
  }
}

}  // namespace
}  // namespace qrv::common
