#pragma once
// ColourScheme: the eleven colour schemes of the pages and dialogs and the one that is
// current. The main view owns the current scheme, sets it when it is built and whenever
// the user picks another (the Scheme option, 0 to 10), and hands it by reference to every
// page, dialog and skinned control; nothing reaches it as a global. The scheme brush is
// the solid background colour. The control-colour rule of the pages lives here as well.

#include "framework/canvas.h"
#include "framework/control.h"

#include <array>
#include <optional>
#include <string>

namespace qrv::ui {

using framework::Rgb;

/// The five colours of one scheme.
struct SchemeColours {
  Rgb background;    ///< also the scheme brush
  Rgb text;
  Rgb textShadow;
  Rgb groupFrame;
  Rgb groupCaption;
};

class ColourScheme {
 public:
  static constexpr int kCount = 11;

  /// The colours of scheme `index`; an index outside 0 to 10 gives scheme 0.
  static const SchemeColours& colours(int index);

  /// Scheme `index` as the current one (outside 0 to 10: scheme 0).
  explicit ColourScheme(int index = 0) { select(index); }
  /// Makes scheme `index` current; the owner repaints its windows afterwards.
  void select(int index);
  int index() const { return index_; }

  const SchemeColours& current() const { return colours(index_); }
  Rgb background() const { return current().background; }
  Rgb brush() const { return current().background; }
  Rgb text() const { return current().text; }
  Rgb textShadow() const { return current().textShadow; }
  Rgb groupFrame() const { return current().groupFrame; }
  Rgb groupCaption() const { return current().groupCaption; }

 private:
  int index_ = 0;
};

/// A colour as "r,g,b" (for traces and tests).
std::string rgbText(Rgb colour);

/// The style bit that keeps a child's default control colours (the no-prefix bit of a
/// static text, which every animated static carries).
inline constexpr uint32_t kKeepDefaultColours = 0x80;

/// The answer of a page or dialog to a child's control-colour request: a child whose
/// style lacks kKeepDefaultColours gets a transparent text background and the scheme
/// brush; one with the bit keeps the default colours (nullopt).
std::optional<framework::ControlColours> schemeControlColours(const framework::Control& child,
                                                              const ColourScheme& scheme);

}  // namespace qrv::ui
