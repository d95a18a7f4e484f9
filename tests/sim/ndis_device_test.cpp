// The simulated NdisQrv driver, raw request buffers in and raw replies out.

#include "sim_fixture.h"

#include "platform/sync.h"

namespace qrv::sim::test {
namespace {

using namespace qrv::platform;

// Sends raw requests to the simulated driver and checks the bytes, lengths and error codes that
// come back. A test builds a Notebook from scenario text, opens the driver on it and talks through
// DriverClient, or calls deviceIoControl itself where it must write the header fields by hand.
// Changes such as a pulled cable or a removed adapter go in through the notebook, and their effect
// is read back through the driver. The helper here decodes names inside replies: little-endian
// UTF-16 from a byte offset up to a NUL or the end of the data.
std::u16string utf16At(const std::vector<uint8_t>& data, uint32_t offset) {
  std::u16string out;
  // Needs two bytes per step, so an odd last byte is ignored and an offset at or past the end
  // gives an empty string. The bytes 41 00 become 0x41 | 0x00 << 8, the letter A.
  for (size_t i = offset; i + 1 < data.size(); i += 2) {
    const char16_t c = static_cast<char16_t>(data[i] | data[i + 1] << 8);
    if (c == 0) break;
    out += c;
  }
  return out;
}

// Bindings are listed by index until the driver answers ERROR_NO_MORE_ITEMS. With two adapters,
// indexes 0 and 1 succeed and 2 ends the list, so a caller needs no count beforehand.
TEST(NdisDevice, BindingRepliesNameAndDescriptionAtTheirOffsetsThenFail) {
  Notebook n(kBaseScenario);
  auto f = openDriver(n.nb());
  DriverClient c(*f);
  const char* expected[][2] = {{"\\DEVICE\\{11111111-2222-3333-4444-555555555555}", "Intel(R) PRO/Wireless 2200BG"},
                               {"\\DEVICE\\{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}", "Broadcom 440x 10/100"}};
  for (uint32_t i = 0; i < 2; ++i) {
    DriverClient::Reply r = c.request("", ndis::kQueryBinding, DriverClient::dword(i));
    ASSERT_TRUE(r.ok) << r.error;
    // The dwords at 4 and 12 are offsets from the start of the reply data, not of the whole
    // request buffer. They are asserted first because utf16At would turn an offset outside the
    // data into an empty name and hide the real fault.
    const uint32_t nameAt = *wire::u32(r.data, 4);
    const uint32_t descAt = *wire::u32(r.data, 12);
    ASSERT_LT(nameAt, r.data.size());
    ASSERT_LT(descAt, r.data.size());
    EXPECT_EQ(wire::utf8(utf16At(r.data, nameAt)), expected[i][0]);
    EXPECT_EQ(wire::utf8(utf16At(r.data, descAt)), expected[i][1]);
    // The returned byte count covers the header in front of the data area as well as the data.
    EXPECT_EQ(r.bytesReturned, ndis::kDataOffset + r.data.size());
  }
  DriverClient::Reply past = c.request("", ndis::kQueryBinding, DriverClient::dword(2));
  EXPECT_FALSE(past.ok);
  EXPECT_EQ(past.error, ERROR_NO_MORE_ITEMS);
}

TEST(NdisDevice, VersionIsAsciiAtTheDataStart) {
  Notebook n(std::string(kBaseScenario) + "[driver]\nversion = \"3.01\"\n");
  auto f = openDriver(n.nb());
  DriverClient::Reply r = DriverClient(*f).request("", ndis::kQueryVersion);
  ASSERT_TRUE(r.ok);
  // Comparing as a C string relies on the driver putting the NUL into the reply; the edge test
  // below shows that a four-character version needs five bytes of room.
  EXPECT_STREQ(reinterpret_cast<const char*>(r.data.data()), "3.01");
}

TEST(NdisDevice, RejectsMalformedRequestsAndUnknownCodesAndOids) {
  Notebook n(kBaseScenario);
  auto f = openDriver(n.nb());
  DriverClient c(*f);
  // A case spoils one thing and leaves the rest valid, so its error can be put down to that one
  // thing. The data length is given apart from the payload, which lets a request claim 32769
  // bytes, one more than the data area holds, while sending only eight.
  struct Case {
    const char* what;
    std::string device;
    uint32_t code;
    uint32_t oid;
    uint32_t dataLength;
    uint32_t error;
  } cases[] = {
      {"unknown code", kWlan, 0x12C8FC, 0, 32768, ERROR_INVALID_FUNCTION},
      {"unknown OID", kWlan, ndis::kQueryOid, 0x0D0101FF, 32768, ERROR_NOT_SUPPORTED},
      {"wireless OID on a wired adapter", kEth, ndis::kQueryOid, ndis::kOid80211Ssid, 32768, ERROR_NOT_SUPPORTED},
      {"set-only OID queried", kWlan, ndis::kQueryOid, ndis::kOid80211AddWep, 32768, ERROR_NOT_SUPPORTED},
      {"adapter request without a name", "", ndis::kQueryOid, ndis::kOidGenLinkSpeed, 32768, ERROR_INVALID_PARAMETER},
      {"unknown adapter", "\\DEVICE\\{00000000-0000-0000-0000-000000000000}", ndis::kQueryOid, ndis::kOidGenLinkSpeed, 32768, ERROR_FILE_NOT_FOUND},
      {"data length past the data area", kWlan, ndis::kQueryOid, ndis::kOidGenLinkSpeed, 32769, ERROR_INVALID_PARAMETER},
      {"reply larger than the room given", kWlan, ndis::kQueryOid, ndis::kOid80211Ssid, 20, ERROR_INSUFFICIENT_BUFFER},
  };
  for (const Case& k : cases) {
    // The OID comes first and four zero bytes stand where a value would be. The unknown code gets
    // the same layout, so only its code can be the cause of the refusal.
    std::vector<uint8_t> payload = DriverClient::dword(k.oid);
    payload.resize(8, 0);
    DriverClient::Reply r = c.request(k.device, k.code, payload, k.dataLength);
    EXPECT_FALSE(r.ok) << k.what;
    EXPECT_EQ(r.error, k.error) << k.what;
  }
  // A name length past the name field.
  std::vector<uint8_t> buf(ndis::kRequestBytes, 0);
  // Written by hand because DriverClient::request takes a name and not a name length. 258 is even
  // and one UTF-16 unit past the 256-byte field, so the refusal comes from the range and not from
  // an odd length.
  wire::putU32(buf, ndis::kNameLengthOffset, 258);
  wire::putU32(buf, ndis::kDataLengthOffset, 32768);
  EXPECT_FALSE(f->deviceIoControl(ndis::kQueryOid, buf.data(), static_cast<uint32_t>(buf.size()), buf.data(),
                                  static_cast<uint32_t>(buf.size()), nullptr));
  EXPECT_EQ(f->lastError(), ERROR_INVALID_PARAMETER);
  // A short buffer.
  EXPECT_FALSE(f->deviceIoControl(ndis::kQueryVersion, buf.data(), 100, buf.data(), 100, nullptr));
}

// Every length the driver checks, at its edge and one past it: the name length, the
// room for a reply (the value plus the OID in front of it, the version's NUL, the
// binding record), and the lengths inside an NDIS_802_11_WEP.
TEST(NdisDevice, LengthsAreCheckedAtTheirEdges) {
  Notebook n(kBaseScenario + std::string("[driver]\nversion = \"3.02\"\n"));
  auto f = openDriver(n.nb());
  DriverClient c(*f);
  // Name lengths in a request count bytes, not characters, so the size of this encoded form is
  // what the cases use.
  const std::vector<uint8_t> wlan = wire::utf16Bytes(wire::utf16(kWlan));
  const auto size = [](const std::vector<uint8_t>& v) { return static_cast<uint32_t>(v.size()); };
  auto query = [](uint32_t oid) { return DriverClient::dword(oid); };
  // NDIS_802_11_WEP after the OID: Length, KeyIndex, KeyLength, five key bytes.
  auto wep = [](uint32_t length) {
    std::vector<uint8_t> v = DriverClient::dword(ndis::kOid80211AddWep);
    // Only the Length field varies; the bytes sent stay the same. The structure is 12 bytes of
    // fields plus a 5-byte key, 17 in all, and the OID in front makes 21. A Length of 16 therefore
    // contradicts the key length, and a data length of 20 cuts off the last key byte.
    for (uint32_t field : {length, 0x80000000u, 5u}) wire::appendU32(v, field);
    v.insert(v.end(), {1, 2, 3, 4, 5});
    return v;
  };
  // The SSID and binding replies are measured first, so their edges follow the sizes the driver
  // really produces. If either request failed, the cases built on its size would mean nothing,
  // hence the assert.
  const DriverClient::Reply ssid = c.queryOid(kWlan, ndis::kOid80211Ssid);
  const DriverClient::Reply binding = c.request("", ndis::kQueryBinding, DriverClient::dword(0));
  ASSERT_TRUE(ssid.ok && binding.ok);
  // queryOid hands back the value without the OID, but the room in a request has to hold both, so
  // four bytes are added.
  const uint32_t ssidRoom = 4 + size(ssid.data);
  struct Case {
    const char* what;
    bool adapter;        // the request names kWlan
    uint32_t nameLength;  // as given in the request
    uint32_t code;
    std::vector<uint8_t> payload;
    uint32_t dataLength;
    uint32_t error;  // 0: answered
  } cases[] = {
      {"name length exact", true, size(wlan), ndis::kQueryOid, query(ndis::kOidGenLinkSpeed), 8, 0},
      {"name length odd", true, size(wlan) + 1, ndis::kQueryOid, query(ndis::kOidGenLinkSpeed), 8, ERROR_INVALID_PARAMETER},
      {"name length the whole field", true, 256, ndis::kQueryOid, query(ndis::kOidGenLinkSpeed), 8, ERROR_FILE_NOT_FOUND},
      {"name length past the field", true, 258, ndis::kQueryOid, query(ndis::kOidGenLinkSpeed), 8, ERROR_INVALID_PARAMETER},
      {"room for a dword value", true, size(wlan), ndis::kQueryOid, query(ndis::kOidGenLinkSpeed), 8, 0},
      {"room a byte short of a dword", true, size(wlan), ndis::kQueryOid, query(ndis::kOidGenLinkSpeed), 7, ERROR_INSUFFICIENT_BUFFER},
      {"room for the SSID value", true, size(wlan), ndis::kQueryOid, query(ndis::kOid80211Ssid), ssidRoom, 0},
      {"room a byte short of the SSID", true, size(wlan), ndis::kQueryOid, query(ndis::kOid80211Ssid), ssidRoom - 1, ERROR_INSUFFICIENT_BUFFER},
      {"no room for the OID", true, size(wlan), ndis::kQueryOid, query(ndis::kOidGenLinkSpeed), 3, ERROR_INVALID_PARAMETER},
      {"room for the version and its NUL", false, 0, ndis::kQueryVersion, {}, 5, 0},
      {"no room for the version's NUL", false, 0, ndis::kQueryVersion, {}, 4, ERROR_INSUFFICIENT_BUFFER},
      {"room for the binding record", false, 0, ndis::kQueryBinding, DriverClient::dword(0), size(binding.data), 0},
      {"room a byte short of the binding", false, 0, ndis::kQueryBinding, DriverClient::dword(0), size(binding.data) - 1, ERROR_INSUFFICIENT_BUFFER},
      {"room for the WPA answer", true, size(wlan), ndis::kQueryWpaSupport, {}, 4, 0},
      {"room a byte short of the WPA answer", true, size(wlan), ndis::kQueryWpaSupport, {}, 3, ERROR_INSUFFICIENT_BUFFER},
      {"WEP Length 12 + KeyLength", true, size(wlan), ndis::kSetOid, wep(17), 21, 0},
      {"WEP Length below 12 + KeyLength", true, size(wlan), ndis::kSetOid, wep(16), 21, ERROR_INVALID_PARAMETER},
      {"WEP key cut short by the data length", true, size(wlan), ndis::kSetOid, wep(17), 20, ERROR_INVALID_PARAMETER},
  };
  for (const Case& k : cases) {
    std::vector<uint8_t> buf(ndis::kRequestBytes, 0);
    // The rest of the name field stays zero. In the 256-byte case those zeros count as part of the
    // name, so the length is accepted but no adapter matches and the answer is
    // ERROR_FILE_NOT_FOUND. Requests that name no adapter leave the field empty with length 0.
    if (k.adapter) wire::putBytes(buf, ndis::kNameOffset, wlan);
    wire::putU32(buf, ndis::kNameLengthOffset, k.nameLength);
    wire::putU32(buf, ndis::kDataLengthOffset, k.dataLength);
    wire::putBytes(buf, ndis::kDataOffset, k.payload);
    uint32_t returned = 0;
    // One buffer serves as input and output, as in the other requests built by hand here, so the
    // reply overwrites the request and its length field.
    const bool ok = f->deviceIoControl(k.code, buf.data(), size(buf), buf.data(), size(buf), &returned);
    // Success is folded to 0 to match the table, and lastError is read only after a failure.
    EXPECT_EQ(ok ? 0u : f->lastError(), k.error) << k.what;
    if (!ok) continue;
    // On success the driver replaces the requested length with the length it wrote. This must stay
    // within the room given and agree with the returned count, which adds the header. A dword
    // query with room for 8 may report at most 8: the OID and its value.
    const uint32_t written = *wire::u32(buf, ndis::kDataLengthOffset);
    EXPECT_LE(written, k.dataLength) << k.what;
    EXPECT_EQ(returned, ndis::kDataOffset + written) << k.what;
  }
}

TEST(NdisDevice, FailedRequestLeavesTheBufferAsItWas) {
  Notebook n(kBaseScenario);
  auto f = openDriver(n.nb());
  // The bytes spell 0x0D0101FF in little-endian order, the OID the rejection test uses as an
  // unknown one, followed by an empty value.
  DriverClient::Reply r = DriverClient(*f).request(kWlan, ndis::kQueryOid, {0xFF, 0x01, 0x01, 0x0D, 0, 0, 0, 0});
  ASSERT_FALSE(r.ok);
  // After a failure the length field must still hold the 32768 of the request and the data area
  // its first OID byte. A driver that wrote part of a reply before checking would change one of
  // them.
  EXPECT_EQ(*wire::u32(r.raw, ndis::kDataLengthOffset), 32768u);
  EXPECT_EQ(r.raw[ndis::kDataOffset], 0xFF);
}

TEST(NdisDevice, AnswersTheQueriesDiscoveryMakes) {
  Notebook n(kBaseScenario);
  auto f = openDriver(n.nb());
  DriverClient c(*f);
  EXPECT_EQ(dwordOf(c.queryOid(kWlan, ndis::kOidGenPhysicalMedium).data), 1u);
  EXPECT_EQ(dwordOf(c.queryOid(kEth, ndis::kOidGenPhysicalMedium).data), 0u);
  // Media status counts the opposite way from indication records: here 0 is connected and 1 is
  // not, while a record carries 1 for connected.
  EXPECT_EQ(dwordOf(c.queryOid(kEth, ndis::kOidGenMediaConnectStatus).data), 0u);  // cable in
  EXPECT_EQ(dwordOf(c.queryOid(kWlan, ndis::kOidGenMediaConnectStatus).data), 1u);  // not joined
  // Link speed is in units of 100 bit/s, so 1000000 * 100 gives 100 Mbit/s.
  EXPECT_EQ(dwordOf(c.queryOid(kEth, ndis::kOidGenLinkSpeed).data), 1000000u);      // 100 Mbit/s
  EXPECT_EQ(c.queryOid(kEth, ndis::kOid8023CurrentAddress).data,
            (std::vector<uint8_t>{0x00, 0x0D, 0x56, 0x00, 0x00, 0x02}));
  // The list is a count followed by one dword per type, so two types take 4 + 2 * 4 = 12 bytes.
  const std::vector<uint8_t> types = c.queryOid(kWlan, ndis::kOid80211NetworkTypesSupported).data;
  ASSERT_EQ(types.size(), 12u);
  EXPECT_EQ(dwordOf(types), 2u);
  EXPECT_EQ(*wire::u32(types, 4), 1u);  // DS (b)
  EXPECT_EQ(*wire::u32(types, 8), 3u);  // OFDM24 (g)
  // These two have request codes of their own rather than OIDs, and the answer is a bare dword
  // with no OID in front.
  EXPECT_EQ(dwordOf(c.request(kWlan, ndis::kQueryWpaSupport).data), 1u);
  EXPECT_EQ(dwordOf(c.request(kWlan, ndis::kQueryRadioState).data), 1u);
}

// A medium named in the scenario is answered as a number, whereas "unsupported" makes the query
// itself fail. Code that sorts adapters by medium has to cope with both.
TEST(NdisDevice, PhysicalMediumOfDroppedKindsAndAFailingQuery) {
  Notebook n(std::string(kBaseScenario) + R"(
[[adapters]]
id = "fw"
guid = "{22222222-2222-3333-4444-555555555555}"
description = "1394 Net Adapter"
kind = "wired"
medium = "1394"

[[adapters]]
id = "odd"
guid = "{33333333-2222-3333-4444-555555555555}"
description = "Old Ethernet"
kind = "wired"
medium = "unsupported"
)");
  auto f = openDriver(n.nb());
  DriverClient c(*f);
  EXPECT_EQ(dwordOf(c.queryOid("\\DEVICE\\{22222222-2222-3333-4444-555555555555}", ndis::kOidGenPhysicalMedium).data), 7u);
  DriverClient::Reply r = c.queryOid("\\DEVICE\\{33333333-2222-3333-4444-555555555555}", ndis::kOidGenPhysicalMedium);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, ERROR_NOT_SUPPORTED);
}

TEST(NdisDevice, NetworkTypesCanBeGivenExactly) {
  Notebook n(R"(
[[adapters]]
id = "wlan"
guid = "{11111111-2222-3333-4444-555555555555}"
description = "Odd Wireless"
kind = "wireless"
network_types = [1, 2, 3, 0, 1, 2, 3, 0, 1, 2]
)");
  auto f = openDriver(n.nb());
  const std::vector<uint8_t> v = DriverClient(*f).queryOid(kWlan, ndis::kOid80211NetworkTypesSupported).data;
  // Ten entries need 4 + 10 * 4 = 44 bytes. The given list repeats values, so a count of 10 also
  // shows that duplicates are kept, and offset 8 is the second entry.
  ASSERT_EQ(v.size(), 44u);
  EXPECT_EQ(dwordOf(v), 10u);
  EXPECT_EQ(*wire::u32(v, 8), 2u);
}

TEST(NdisDevice, NotReadyAnswersTransientlyThenWorks) {
  Notebook n(kBaseScenario);
  auto f = openDriver(n.nb());
  DriverClient c(*f);
  // The count is used up by requests and not by time: two queries fail, and the third succeeds
  // although the clock has not moved.
  ASSERT_TRUE(n.nb().changes().setNotReady("wlan", 2));
  for (int i = 0; i < 2; ++i) {
    DriverClient::Reply r = c.queryOid(kWlan, ndis::kOidGenLinkSpeed);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, ERROR_NOT_READY);
  }
  EXPECT_TRUE(c.queryOid(kWlan, ndis::kOidGenLinkSpeed).ok);
  EXPECT_TRUE(c.queryOid(kEth, ndis::kOidGenLinkSpeed).ok);  // only that adapter
}

// An adapter that was there and is gone answers ERROR_DEVICE_NOT_CONNECTED, unlike a name that
// never existed, which gives ERROR_FILE_NOT_FOUND. The binding list closes up behind it: the wired
// adapter moves from index 1 to 0, so an index must not be kept across a removal.
TEST(NdisDevice, RemovedAdapterAnswers1167AndLeavesTheBindings) {
  Notebook n(kBaseScenario);
  auto f = openDriver(n.nb());
  DriverClient c(*f);
  ASSERT_TRUE(n.nb().changes().removeAdapter("wlan"));
  DriverClient::Reply r = c.queryOid(kWlan, ndis::kOid80211BssidList);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, ERROR_DEVICE_NOT_CONNECTED);
  DriverClient::Reply first = c.request("", ndis::kQueryBinding, DriverClient::dword(0));
  ASSERT_TRUE(first.ok);
  EXPECT_EQ(wire::utf8(utf16At(first.data, *wire::u32(first.data, 4))), kEth);
  EXPECT_FALSE(c.request("", ndis::kQueryBinding, DriverClient::dword(1)).ok);
}

TEST(NdisDevice, RegisterEventsTakesHandlesAndSignalsBindingChanges) {
  Notebook n(kBaseScenario);
  auto f = openDriver(n.nb());
  DriverClient c(*f);
  auto binding = std::make_shared<Event>(n.clock, false, false);
  auto media = std::make_shared<Event>(n.clock, false, false);
  // The payload is two dwords, the binding event first and the media event second. Swapped handles
  // would signal the wrong event.
  std::vector<uint8_t> handles = DriverClient::dword(n.handles.add(binding));
  wire::appendU32(handles, n.handles.add(media));
  EXPECT_FALSE(c.request("", ndis::kRegisterEvents, {0, 4, 0, 0, 4, 4, 0, 0}, 8).ok);  // unknown handles
  ASSERT_TRUE(c.request("", ndis::kRegisterEvents, handles, 8).ok);
  ASSERT_TRUE(n.nb().changes().removeAdapter("eth"));
  // A wait of zero and no run of the clock: the event has to be set by the time the change call
  // returns.
  EXPECT_TRUE(binding->wait(0));
  ASSERT_TRUE(n.nb().changes().addAdapter("eth"));
  EXPECT_TRUE(binding->wait(0));
  EXPECT_TRUE(media->wait(0));  // back on its cable
}

TEST(NdisDevice, IndicationBatchCarriesStateAndNameRecords) {
  Notebook n(kBaseScenario);
  auto f = openDriver(n.nb());
  DriverClient c(*f);
  ASSERT_TRUE(n.nb().changes().unplugCable("eth"));
  ASSERT_TRUE(n.nb().changes().plugCable("eth", "lan"));
  DriverClient::Reply r = c.request("", ndis::kFetchIndications);
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(dwordOf(r.data), 2u);
  // A count and then records of fixed size, with no padding after the last one. Inside a record
  // the state byte is at 0 and the adapter name starts at 2.
  ASSERT_EQ(r.data.size(), 4 + 2 * ndis::kIndicationRecordBytes);
  // Oldest first: the unplugging gives 0, then the plugging gives 1.
  const uint8_t states[] = {0, 1};
  for (size_t i = 0; i < 2; ++i) {
    const size_t at = 4 + i * ndis::kIndicationRecordBytes;
    EXPECT_EQ(r.data[at], states[i]);
    EXPECT_EQ(wire::utf8(utf16At(r.data, static_cast<uint32_t>(at + 2))), kEth);
  }
  EXPECT_EQ(dwordOf(c.request("", ndis::kFetchIndications).data), 0u);  // consumed
}

TEST(NdisDevice, IndicationBatchFitsTheRoomGiven) {
  Notebook n(kBaseScenario);
  auto f = openDriver(n.nb());
  DriverClient c(*f);
  // Three rounds of two changes queue six indications. Room for two records returns two, and only
  // those two leave the queue, so the next fetch finds four.
  for (int i = 0; i < 3; ++i) {
    n.nb().changes().unplugCable("eth");
    n.nb().changes().plugCable("eth", "lan");
  }
  DriverClient::Reply r = c.request("", ndis::kFetchIndications, {}, 4 + 2 * ndis::kIndicationRecordBytes);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(dwordOf(r.data), 2u);
  EXPECT_EQ(dwordOf(c.request("", ndis::kFetchIndications).data), 4u);  // the rest stays queued
}

TEST(NdisDevice, DeviceOpensOnlyOnceAndOnlyForAnAdministrator) {
  Notebook n(kBaseScenario);
  auto f = openDriver(n.nb());
  std::unique_ptr<DeviceFile> second;
  // The device is exclusive while the first handle is open. A wrong name gives a different error,
  // so callers can tell a busy driver from an absent one.
  EXPECT_EQ(n.nb().deviceFiles().open("\\\\.\\NdisQrv", second), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(n.nb().deviceFiles().open("\\\\.\\Other", second), ERROR_FILE_NOT_FOUND);
  // Closing releases the device for the next open, but the old object stays and refuses requests
  // with ERROR_INVALID_HANDLE, even with null buffers.
  f->close();
  EXPECT_FALSE(f->deviceIoControl(ndis::kQueryVersion, nullptr, 0, nullptr, 0, nullptr));
  EXPECT_EQ(f->lastError(), ERROR_INVALID_HANDLE);
  // Device names match without regard to case, and this open succeeds only because the first
  // handle was closed above.
  EXPECT_EQ(n.nb().deviceFiles().open("\\\\.\\ndisqrv", second), ERROR_SUCCESS);

  Notebook restricted(std::string(kBaseScenario) + "[machine]\nadmin = false\n");
  EXPECT_EQ(restricted.nb().deviceFiles().open("\\\\.\\NdisQrv", second), ERROR_ACCESS_DENIED);
}

}  // namespace
}  // namespace qrv::sim::test
