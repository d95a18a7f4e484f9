// The editor's TCP/IP page through the whole program on virtual time: what a new
// profile starts from, the check-box rules, the checks of Complete with their messages,
// the overwrite question, the import, and what the save stores.

#include "tests/app/startup_fixture.h"

#include "framework/combo_box.h"
#include "framework/control.h"
#include "framework/ip_address.h"
#include "platform/ipv4_dword.h"
#include "ui/tcpip_page.h"

#include <arpa/inet.h>

namespace qrv::app::testing {
namespace {

using framework::CheckButton;
using framework::ComboBox;
using framework::IpAddress;
using ui::TcpIpPage;

uint32_t ipv4(const char* dotted) {
  in_addr a{};
  inet_pton(AF_INET, dotted, &a);
  return a.s_addr;
}

// A notebook with two printers, stored profiles to import from and to collide with, and
// a wired adapter with `wiredAdapter` as its further lines (its address, its cable). Neither
// adapter has a PnP id or a connection name in the registry.
std::string editorNotebook(const std::string& wiredAdapter) {
  AdapterSpec wlan = builtInWireless("Built-in Wireless");
  AdapterSpec eth = builtInWired("Integrated Ethernet");
  wlan.pnpId = wlan.connection = eth.pnpId = eth.connection = "";
  eth.more = wiredAdapter;
  return NotebookBuilder()
      .machine("locale = 1033")
      .printer("Office Laser")
      .printer("Home Inkjet")
      .adapter(wlan)
      .adapter(eth)
      .profile({"Cafe", "wireless",
                "ssid = \"cafe\"\ndhcp = false\nip = \"172.16.4.20\"\nsubnet = \"255.255.0.0\"\n"
                "gateway = \"172.16.0.1\"\ndns1 = \"172.16.0.2\"\nprinter = \"Home Inkjet\""})
      .profile({"Lab", "wired", "dhcp = true"});
}

// Drives the page through its controls as a user would and reads results back from the profile
// store. A test has to call start() first, because the helpers reach through program_, and then
// open the editor.
class TcpIpPageTest : public StartupTest {
 protected:
  TcpIpPage& page() {
    auto* p = dynamic_cast<TcpIpPage*>(program_->page(ui::kTcpIpPage.key));
    EXPECT_NE(p, nullptr);
    return *p;
  }
  /// Opens the editor for a new profile on the wired adapter.
  void openNew(const std::string& name = "") {
    profiles::ProfileRecord record;
    // Index 1 is the wired adapter of editorNotebook. It goes into the field named wireless all
    // the same, since the record has this one place for its adapter.
    record.wireless = program_->adapters().at(1);
    record.name = name;
    record.editMode = profiles::kEditNew;
    program_->editProfile(record);
    runFor(10);
    ASSERT_EQ(program_->frame()->activeView(), &page());
  }
  std::string text(int id) { return page().control(id)->text(); }
  bool checked(int id) { return page().controlAs<CheckButton>(id)->checked(); }
  bool enabled(int id) { return page().control(id)->enabled(); }
  void click(int id) {
    // Serves both kinds of button: an id that is no check box gives null here and is clicked as a
    // push button.
    if (auto* b = page().controlAs<CheckButton>(id)) return b->click();
    page().controlAs<framework::PushButton>(id)->click();
  }
  void type(int id, const std::string& dotted) {
    auto* field = page().controlAs<IpAddress>(id);
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
      const size_t dot = dotted.find('.', start);
      field->typeField(i, dotted.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
      start = dot == std::string::npos ? dotted.size() : dot + 1;
    }
  }
  void name(const std::string& n) { page().controlAs<framework::Edit>(TcpIpPage::kName)->type(n); }
  std::string lastMessage() {
    const auto boxes = traced("msgbox");
    return boxes.empty() ? "" : boxes.back();
  }
  // Reads the profile back from the store and not from the page, so the tests see what was really
  // saved. EXPECT is used because a GoogleTest ASSERT cannot stand in a function that returns a
  // value.
  profiles::TcpipSettings stored(const std::string& profile) {
    profiles::TcpipSettings t;
    EXPECT_TRUE(program_->view()->profileStore()->readTcpip(profile, t)) << profile;
    return t;
  }
};

// With the address given by DHCP all five fields are both empty and disabled, so the user has to
// clear a box before typing.
TEST_F(TcpIpPageTest, ANewProfileOnADhcpAdapterStartsWithBothBoxesTickedAndEmptyFields) {
  ASSERT_EQ(start(editorNotebook("cable = \"\"")), StartResult::running);
  openNew();
  EXPECT_TRUE(checked(TcpIpPage::kDhcpIp));
  EXPECT_TRUE(checked(TcpIpPage::kDhcpDns));
  for (int id : {TcpIpPage::kIp, TcpIpPage::kSubnet, TcpIpPage::kGateway, TcpIpPage::kDns1, TcpIpPage::kDns2}) {
    EXPECT_EQ(text(id), "") << id;
    EXPECT_FALSE(enabled(id)) << id;
  }
  EXPECT_EQ(text(TcpIpPage::kDevice), "Integrated Ethernet");
  // The printer box: keep the default printer first, then the spooler's printers.
  auto* printers = page().controlAs<ComboBox>(TcpIpPage::kPrinterBox);
  // The fixed first entry shifts the printers by one: Office Laser is item 1 and Home Inkjet item
  // 2. Later tests choose and compare by these positions.
  ASSERT_EQ(printers->count(), 3);
  EXPECT_EQ(printers->itemText(0), "Doesn't change default printer");
  EXPECT_EQ(printers->itemText(2), "Home Inkjet");
  EXPECT_EQ(printers->selection(), 0);
  // The import box lists both stored profiles, the first chosen.
  auto* imports = page().controlAs<ComboBox>(TcpIpPage::kImportBox);
  ASSERT_EQ(imports->count(), 2);
  EXPECT_EQ(imports->itemText(0), "Cafe");
  EXPECT_TRUE(enabled(TcpIpPage::kImport));
}

TEST_F(TcpIpPageTest, AFixedAdapterWithoutCableShowsItsConfiguredAddress) {
  ASSERT_EQ(start(editorNotebook("dhcp = false\nip = \"10.1.2.3\"\nmask = \"255.255.255.0\"\ngateway = \"10.1.2.1\"\n"
                                 "dns = [\"10.1.2.53\"]")),
            StartResult::running);
  openNew();
  EXPECT_FALSE(checked(TcpIpPage::kDhcpIp));
  EXPECT_EQ(text(TcpIpPage::kIp), "10.1.2.3");
  EXPECT_EQ(text(TcpIpPage::kSubnet), "255.255.255.0");
  EXPECT_EQ(text(TcpIpPage::kGateway), "10.1.2.1");
  EXPECT_FALSE(checked(TcpIpPage::kDhcpDns)) << "its DNS server is fixed";
  EXPECT_FALSE(enabled(TcpIpPage::kDhcpDns)) << "DNS by DHCP needs the address by DHCP";
}

// One click on the address box has three effects: the DNS box loses its tick, it can no longer be
// ticked, and the address fields open.
TEST_F(TcpIpPageTest, ClearingDhcpClearsDhcpDnsAndOpensAllFiveFields) {
  ASSERT_EQ(start(editorNotebook("")), StartResult::running);
  openNew();
  click(TcpIpPage::kDhcpIp);
  EXPECT_FALSE(checked(TcpIpPage::kDhcpIp));
  EXPECT_FALSE(checked(TcpIpPage::kDhcpDns));
  EXPECT_FALSE(enabled(TcpIpPage::kDhcpDns));
  for (int id : {TcpIpPage::kIp, TcpIpPage::kSubnet, TcpIpPage::kGateway, TcpIpPage::kDns1, TcpIpPage::kDns2}) {
    EXPECT_TRUE(enabled(id)) << id;
  }
}

// The first three cases fail on the name alone. The last three have a good name and leave out one
// value each: a missing address and a missing gateway share a message, a missing DNS server has
// its own. The mask is left empty throughout and is not what gets refused.
TEST_F(TcpIpPageTest, CompleteRefusesWhatCannotBeStoredAndStays) {
  struct Case {
    const char* name;
    bool dhcp;
    const char* ip;
    const char* gateway;
    const char* dns1;
    const char* message;
  } cases[] = {
      {"", true, "", "", "", "Enter a Profile name"},
      {"Home\\Lab", true, "", "", "", "A profile name cannot contain a backslash (\\\\)."},
      {"   ", true, "", "", "", "A profile name cannot be only spaces."},
      {"Desk", false, "", "192.168.1.1", "192.168.1.2", "Illegal IP address!"},
      {"Desk", false, "192.168.1.5", "", "192.168.1.2", "Illegal IP address!"},
      {"Desk", false, "192.168.1.5", "192.168.1.1", "", "Illegal DNS address!"},
  };
  ASSERT_EQ(start(editorNotebook("")), StartResult::running);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    openNew();
    name(c.name);
    if (!c.dhcp) {
      click(TcpIpPage::kDhcpIp);
      type(TcpIpPage::kIp, c.ip);
      type(TcpIpPage::kGateway, c.gateway);
      type(TcpIpPage::kDns1, c.dns1);
    }
    click(TcpIpPage::kComplete);
    runFor(10);
    EXPECT_NE(lastMessage().find(std::string("text=\"") + c.message + "\""), std::string::npos) << lastMessage();
    EXPECT_NE(lastMessage().find("caption=\"Quorvane (3.0107.0216.01)\" icon=exclamation"), std::string::npos);
    EXPECT_EQ(program_->frame()->activeView(), &page()) << "the page stays with its input";
    // Cancel leaves the editor, so the next round opens it anew and does not inherit the refused
    // input.
    click(TcpIpPage::kCancel);
    runFor(10);
  }
  // Three refused cases used this name, and none of them may have left a profile behind.
  EXPECT_FALSE(program_->view()->profileStore()->exists("Desk"));
}

TEST_F(TcpIpPageTest, AFixedAddressWithAnEmptyMaskIsStoredWithMaskZeroAndAPrinter) {
  ASSERT_EQ(start(editorNotebook("")), StartResult::running);
  openNew();
  name("Desk");
  click(TcpIpPage::kDhcpIp);
  type(TcpIpPage::kIp, "192.168.1.5");
  type(TcpIpPage::kGateway, "192.168.1.1");
  type(TcpIpPage::kDns1, "192.168.1.2");
  // Item 1 is the first real printer, after the entry that keeps the default one.
  page().controlAs<ComboBox>(TcpIpPage::kPrinterBox)->choose(1);
  page().pressEnter();  // Enter completes
  runFor(10);
  EXPECT_EQ(program_->frame()->activeView(), program_->view());
  const profiles::TcpipSettings t = stored("Desk");
  EXPECT_EQ(t.dhcpIp, 0u);
  EXPECT_EQ(t.dhcpDns, 0u);
  EXPECT_EQ(t.ip, ipv4("192.168.1.5"));
  // An empty mask is accepted and stored as zero, while an empty address, gateway or first DNS
  // server stops Complete. The second DNS server may be empty as well.
  EXPECT_EQ(t.subnet, 0u);
  EXPECT_EQ(t.gateway, ipv4("192.168.1.1"));
  EXPECT_EQ(t.dns1, ipv4("192.168.1.2"));
  EXPECT_EQ(t.dns2, 0u);
  EXPECT_EQ(t.printer, "Office Laser");
}

TEST_F(TcpIpPageTest, ANameOfAnotherStoredProfileAsksBeforeOverwritingAndKeepingTheOldOneDoesNot) {
  ASSERT_EQ(start(editorNotebook("")), StartResult::running);
  openNew();
  name("Lab");
  // The queue holds the answer for the next message box. It is filled before the click, because
  // the question comes up while Complete is being handled.
  answers_.queue.push_back(framework::kIdNo);
  click(TcpIpPage::kComplete);
  runFor(10);
  EXPECT_NE(lastMessage().find("icon=question buttons=yesno"), std::string::npos) << lastMessage();
  EXPECT_EQ(program_->frame()->activeView(), &page()) << "No keeps the page";
  answers_.queue.push_back(framework::kIdYes);
  click(TcpIpPage::kComplete);
  runFor(10);
  EXPECT_EQ(program_->frame()->activeView(), program_->view());
  // Editing "Lab" under its own name asks nothing.
  const size_t boxes = traced("msgbox").size();
  profiles::ProfileRecord record;
  record.wireless = program_->adapters().at(1);
  // The same text in both names marks the profile as keeping its name, so finding it in the store
  // is no collision.
  record.name = record.previousName = "Lab";
  record.editMode = profiles::kEditExisting;
  // With both boxes on, the page needs no addresses, so a message could only come from the name.
  record.tcpip.dhcpIp = record.tcpip.dhcpDns = 1;
  program_->editProfile(record);
  runFor(10);
  click(TcpIpPage::kComplete);
  runFor(10);
  EXPECT_EQ(traced("msgbox").size(), boxes);
  EXPECT_EQ(program_->frame()->activeView(), program_->view());
}

TEST_F(TcpIpPageTest, ImportFromAWirelessProfileCopiesOnlyTheTcpipSettingsAndThePrinter) {
  ASSERT_EQ(start(editorNotebook("")), StartResult::running);
  openNew("Wired copy");
  // Cafe is wireless and the new profile is wired, which tests that the import leaves the kind and
  // the name alone.
  page().controlAs<ComboBox>(TcpIpPage::kImportBox)->choose(0);  // "Cafe", a wireless profile
  click(TcpIpPage::kImport);
  runFor(10);
  EXPECT_FALSE(checked(TcpIpPage::kDhcpIp));
  EXPECT_EQ(text(TcpIpPage::kIp), "172.16.4.20");
  EXPECT_EQ(text(TcpIpPage::kSubnet), "255.255.0.0");
  EXPECT_EQ(text(TcpIpPage::kDns1), "172.16.0.2");
  EXPECT_EQ(page().controlAs<ComboBox>(TcpIpPage::kPrinterBox)->selection(), 2) << "Home Inkjet";
  EXPECT_EQ(text(TcpIpPage::kName), "Wired copy") << "the name is the page's own";
  click(TcpIpPage::kComplete);
  runFor(10);
  const profiles::TcpipSettings t = stored("Wired copy");
  EXPECT_EQ(t.ip, ipv4("172.16.4.20"));
  EXPECT_EQ(t.printer, "Home Inkjet");
  profiles::ProfileStore* store = program_->view()->profileStore();
  // Starts as false, so a profile missing from the list fails the check just as a wireless one
  // would.
  bool wired = false;
  for (const auto& p : store->storedProfiles()) {
    if (p.name == "Wired copy") wired = !p.wireless;
  }
  EXPECT_TRUE(wired) << "the profile stays a wired one";
}

// The limit counts bytes, not characters. Looking the profile up by its shortened name shows that
// the cut text is the one stored.
TEST_F(TcpIpPageTest, AKoreanNameIsCutAtThirtyBytesOnACharacterBoundary) {
  ASSERT_EQ(start(editorNotebook("")), StartResult::running);
  openNew();
  // Eleven three-byte characters: 33 bytes; the limit keeps ten (30 bytes).
  name("가나다라마바사아자차카");
  click(TcpIpPage::kComplete);
  runFor(10);
  EXPECT_TRUE(program_->view()->profileStore()->exists("가나다라마바사아자차"));
}

TEST_F(TcpIpPageTest, TheMaskFieldTakingTheFocusAtZeroBecomesAClassBMask) {
  ASSERT_EQ(start(editorNotebook("")), StartResult::running);
  openNew();
  // The mask field is closed while DHCP supplies the address, so the box is cleared before
  // anything is typed.
  click(TcpIpPage::kDhcpIp);
  type(TcpIpPage::kSubnet, "0.0.0.0");
  page().send(framework::kWmCommand, framework::makeWParam(TcpIpPage::kSubnet, framework::kEnSetFocus), 0);
  EXPECT_EQ(text(TcpIpPage::kSubnet), "255.255.0.0");
  type(TcpIpPage::kSubnet, "255.255.255.0");
  page().send(framework::kWmCommand, framework::makeWParam(TcpIpPage::kSubnet, framework::kEnSetFocus), 0);
  EXPECT_EQ(text(TcpIpPage::kSubnet), "255.255.255.0");
}

}  // namespace
}  // namespace qrv::app::testing
