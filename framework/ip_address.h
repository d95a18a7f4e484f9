#pragma once
// IpAddress: the IPv4 address field: four octet fields with a range each (0 to 255 by
// default), a blank test, and the address set and read in network order (the octets of
// the dotted form in order, as the program stores them). Focus entering or leaving the
// whole field sends EN_SETFOCUS / EN_KILLFOCUS; a changed field sends EN_CHANGE.

#include "framework/control.h"

#include <array>

class QLineEdit;

namespace qrv::framework {

class IpAddress : public Control {
 public:
  explicit IpAddress(Application& app) : Control(app, ControlKind::IpAddress) {}

  /// Octets in dotted order.
  using Octets = std::array<uint8_t, 4>;

  /// Sets all four fields.
  void setOctets(const Octets& octets);
  /// Reads the fields (blank ones as 0); returns how many fields are not blank.
  int octets(Octets* out) const;
  /// The address in network order: its bytes in memory are the octets in dotted order.
  void setNetworkOrder(uint32_t address);
  /// Reads the address in network order; returns how many fields are not blank.
  int networkOrder(uint32_t* address) const;
  /// True when every field is blank.
  bool isBlank() const;
  /// Blanks every field.
  void clear();
  /// Limits field `index` (0 to 3) to low..high; a typed value out of range is clamped.
  bool setFieldRange(int index, uint8_t low, uint8_t high);
  /// Types `text` into field `index` as the user would (range applied).
  void typeField(int index, const std::string& text);
  /// "a.b.c.d"; a blank field shows as nothing ("192..0.1"), all blank as "".
  std::string text() const override;

  /// Called by the fields' focus watcher.
  void fieldFocus(bool gained);

 protected:
  QWidget* makeWidget(QWidget* parent) override;
  void onCreate() override;

 private:
  QLineEdit* field(int index) const;
  void fieldEdited(int index);

  std::array<uint8_t, 4> low_{0, 0, 0, 0};
  std::array<uint8_t, 4> high_{255, 255, 255, 255};
  bool hasFocus_ = false;
  bool setting_ = false;
};

}  // namespace qrv::framework
