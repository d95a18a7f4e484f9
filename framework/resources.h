#pragma once
// Resources by type and number: bitmaps, icons, dialog templates and menus. Templates and
// menus are written in a readable text format (see docs/trace-and-runner.md and the demo
// set framework/demo/demo.qres), embedded into the binary by the build and parsed when
// the program starts; pictures are drawn by the artwork generator at build time and
// embedded as PNG. One template or menu per number and language (1042 Korean, 1033
// English); a lookup for a language that has none falls back to the number's first one.

#include "framework/canvas.h"

#include <QIcon>
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qrv::framework {

enum class ResourceType { Bitmap, Icon, Dialog, Menu };

/// The kinds of control a template can hold.
enum class ControlKind {
  Static, Button, Check, Radio, Group, Edit, Combo, List, UpDown, Progress, IpAddress, Picture, Placeholder
};

/// Control style bits a template can set by name (the system's numbers).
inline constexpr uint32_t kSsNoPrefix = 0x0080;  ///< also: keeps the default control colours
inline constexpr uint32_t kEsPassword = 0x0020;
inline constexpr uint32_t kEsReadOnly = 0x0800;
inline constexpr uint32_t kEsNumber = 0x2000;
inline constexpr uint32_t kCbsSort = 0x0100;

/// One control of a dialog template. Rectangles are in dialog units.
struct ControlTemplate {
  ControlKind kind = ControlKind::Static;
  int id = 0;
  int x = 0, y = 0, width = 0, height = 0;
  std::string text;
  uint32_t style = 0;        ///< kWs* and kind-specific bits
  bool isDefault = false;    ///< the default push button (Enter)
  bool hidden = false;
  bool disabled = false;
  bool tabStop = false;
  bool group = false;        ///< starts a group (radio buttons, tab order)
  int limit = 0;             ///< edit: text limit in bytes (0: none)
  int image = 0;             ///< picture: bitmap resource number
  int low = 0, high = 100;   ///< up-down, progress: range
};

/// A dialog template.
struct DialogTemplate {
  int id = 0;
  uint16_t language = 0;
  std::string caption;
  std::string className;     ///< the window class of the dialog ("#32770" when not given)
  int fontPoints = 9;
  std::string fontFace;
  int width = 0, height = 0; ///< dialog units
  uint32_t style = 0;
  std::vector<ControlTemplate> controls;
};

/// One item of a menu: a command, a separator or a pop-up with items of its own.
struct MenuItemTemplate {
  enum class Kind { Command, Separator, Popup };
  Kind kind = Kind::Command;
  int command = 0;
  std::string text;
  bool checked = false;
  bool grayed = false;
  std::vector<MenuItemTemplate> items;  ///< Popup
};

/// A menu (a bar or a menu of pop-ups).
struct MenuTemplate {
  int id = 0;
  uint16_t language = 0;
  std::vector<MenuItemTemplate> items;
};

/// A picture embedded by the artwork generator: type 'B' bitmap or 'I' icon (an icon
/// number may have several pictures of different sizes).
struct EmbeddedPicture {
  char type;
  int id;
  const unsigned char* png;
  std::size_t size;
};

/// The program's resources. Filled at start-up (single thread), read-only afterwards.
class ResourceTable {
 public:
  /// Parses resource text and adds its templates and menus. On a fault returns false and
  /// describes it ("line N: ...") in `error`; what came before the fault stays added.
  bool addSource(std::string_view text, std::string* error);
  /// Adds embedded pictures; false if one does not decode.
  bool addPictures(const EmbeddedPicture* pictures, std::size_t count);
  void addBitmap(int id, const QImage& image);
  void addIcon(int id, const QImage& image);

  const DialogTemplate* dialog(int id, uint16_t language) const;
  const MenuTemplate* menu(int id, uint16_t language) const;
  /// A bitmap; a null image when there is none.
  QImage bitmap(int id) const;
  /// An icon with all its sizes; a null icon when there is none. The same icon each time
  /// (made on first use, on the interface thread), so that what the painter scales and
  /// caches for it is cached once (the tray's icon changes with every signal reading).
  QIcon icon(int id) const;
  /// The icon's picture nearest to `size` pixels; null when none.
  QImage iconImage(int id, int size) const;
  bool has(ResourceType type, int id) const;

  /// For the parser: adds one parsed template or menu.
  void addDialog(DialogTemplate d);
  void addMenu(MenuTemplate m);

 private:
  std::multimap<int, DialogTemplate> dialogs_;
  std::multimap<int, MenuTemplate> menus_;
  std::map<int, QImage> bitmaps_;
  std::map<int, std::vector<QImage>> icons_;
  mutable std::map<int, QIcon> madeIcons_;
};

/// An image list: equal pictures cut from bitmaps, with a transparent (mask) colour.
class ImageList {
 public:
  ImageList(int width, int height, Rgb mask = Rgb{255, 255, 255});
  /// Adds every picture of `bitmap` (cut in `width` steps); returns the first new index.
  int add(const QImage& bitmap);
  int count() const { return static_cast<int>(images_.size()); }
  /// The picture with the mask colour transparent; null for a bad index.
  QImage image(int index) const;
  /// The picture as an icon, the same icon each time (made on first use, on the
  /// interface thread): what the painter scales and caches for a picture is cached once,
  /// however often a list cell or combo item shows it again. Null for a bad index.
  QIcon icon(int index) const;
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_;
  int height_;
  Rgb mask_;
  std::vector<QImage> images_;
  mutable std::vector<QIcon> icons_;
};

/// Parses the name of a control kind ("static", "button", ...).
bool parseControlKind(std::string_view name, ControlKind* kind);
/// The name of a control kind.
const char* controlKindName(ControlKind kind);

}  // namespace qrv::framework
