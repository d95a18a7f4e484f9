#pragma once
// The TCP/IP page (run-time class "QRV3TcpIp", templates 104/195): the last step of the
// profile editor, the only one for a wired adapter. It edits the profile's name, its
// address and DNS settings and the printer it makes the default; it can copy the TCP/IP
// settings of another stored profile; a new profile starts from what the adapter has
// now. Complete checks the input, writes the name and the TCP/IP half of the editor's
// record and returns to the main page with the save request; Previous goes back (the
// input stays), Cancel returns without saving.

#include "common/message_catalogue.h"
#include "framework/resources.h"
#include "platform/ip_helper.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "profiles/profile_record.h"
#include "profiles/profile_store.h"
#include "ui/colour_scheme.h"
#include "ui/pages.h"

#include <functional>

namespace qrv::ui {

class TcpIpPage : public Page {
 public:
  // Control ids of the page's templates.
  static constexpr int kName = 1301;
  static constexpr int kDevice = 1303;
  static constexpr int kImportBox = 1306;
  static constexpr int kImport = 1307;
  static constexpr int kDhcpIp = 1311;
  static constexpr int kIp = 1313;
  static constexpr int kSubnet = 1315;
  static constexpr int kGateway = 1317;
  static constexpr int kDhcpDns = 1321;
  static constexpr int kDns1 = 1323;
  static constexpr int kDns2 = 1325;
  static constexpr int kPrinterBox = 1332;
  static constexpr int kPrevious = 1341;
  static constexpr int kCancel = 1342;
  static constexpr int kComplete = 1343;

  /// A profile name holds at most this many bytes (never cut inside a character).
  static constexpr size_t kNameBytes = profiles::kMaxNameBytes;
  /// The mask a blank-looking mask field gets when it takes the focus.
  static constexpr uint32_t kDefaultMask = 0x0000FFFF;  // 255.255.0.0 in network order

  /// How the page changes the shown page: `go(page, notification, fadeStyle)` shows
  /// `page` (null: the main page) and tells the main view `notification` (0 none, 1
  /// save the editor's record).
  struct Navigation {
    std::function<void(Page* page, int notification, int fadeStyle)> go;
  };

  /// Everything referenced outlives the page.
  struct Context {
    framework::Application& app;
    const common::DialogTemplateTable& templates;
    const common::MessageCatalogue& catalogue;
    platform::Registry& registry;
    platform::IpHelper& ipHelper;
    platform::Spooler& spooler;
    profiles::ProfileStore* store;  ///< null without the machine key: nothing to import
    const ColourScheme& scheme;
    Navigation navigation;
  };

  explicit TcpIpPage(Context context);

  /// Fills the page for the editor's `record` (which outlives the page's use of it) and
  /// remembers `back`, the page Previous returns to (null: the main page); a new
  /// profile (kEditNew) starts from the adapter's present settings. Then shows the page
  /// (drifting left).
  void open(profiles::ProfileRecord& record, Page* back);

  /// The buttons' work, as the user gives it.
  void complete();
  void previous();
  void cancel();
  /// Copies the TCP/IP settings and printer of the profile chosen in the import box.
  void importSelected();

  /// Enter completes; Escape goes back.
  void pressEnter() override { complete(); }
  void pressEscape() override { previous(); }

  /// The settings a new profile starts from: the adapter's present address (or its
  /// configured one while it has none) and DNS servers, found by the adapter's GUID.
  static profiles::TcpipSettings prefill(const netconfig::AdapterEntry& adapter, platform::IpHelper& ipHelper,
                                         platform::Registry& registry);

 protected:
  std::unique_ptr<framework::Control> makeControl(const framework::ControlTemplate& t) override;
  std::optional<framework::ControlColours> onControlColour(framework::Control& control) override;
  bool paintsItself() const override { return true; }
  void onPaint(framework::Canvas& canvas) override;
  bool onCommand(uint16_t id, uint16_t code, framework::WindowHandle from) override;
  void OnInitialUpdate() override;

 private:
  void fillImportBox();
  void fillPrinterBox(const std::string& selected);
  void showSettings(const profiles::TcpipSettings& t);
  void onDhcpIpClicked();
  void onDhcpDnsClicked();
  void enableFields();
  void onMaskFocus();
  /// A message box of the page ("Quorvane (3.0107.0216.01)", exclamation).
  void tell(const std::string& text);
  bool checked(int id) const;
  void check(int id, bool on);
  /// The field's address in network order; 0 when blank.
  uint32_t address(int id) const;
  bool blank(int id) const;
  void setAddress(int id, uint32_t address);
  void clearAddress(int id);
  /// Why `name` cannot be a profile name (empty when it can).
  std::string nameProblem(const std::string& name) const;

  static constexpr int kDriftLeft = 6;
  static constexpr int kDriftRight = 5;
  static constexpr int kSaveRecord = 1;

  Context context_;
  profiles::ProfileRecord* record_ = nullptr;
  Page* back_ = nullptr;
  framework::ImageList pictures_{16, 16};
  int wirelessPicture_ = -1;
  int cardPicture_ = -1;
  int naPicture_ = -1;
};

}  // namespace qrv::ui
