/*
 * Turns resource text and embedded pictures into lookup tables, and cuts bitmaps into image lists.
 * Text goes through a Parser, which splits the source into token lines, then walks them with one
 * method per block and hands finished templates back to the ResourceTable that created it.
 * Pictures skip the parser and are decoded straight into the bitmap and icon maps. Lookups by
 * number then read those maps. Both the table and ImageList build their QIcon objects on first
 * request and keep them in mutable members, so even const lookups write state.
 */
#include "framework/resources.h"

#include "framework/window.h"

#include <QPainter>

#include <charconv>
#include <cstdlib>

namespace qrv::framework {

namespace {

// The quoted flag lets the parser insist on a text where the grammar wants one: a caption must be
// written "5", while a bare 5 is refused there.
struct Token {
  std::string text;
  bool quoted = false;
};

// Splits one line into words and quoted texts ("..." with \" \\ \n \t); '#' outside a
// quoted text starts a comment. False on an unterminated text.
bool tokenize(std::string_view line, std::vector<Token>* out) {
  out->clear();
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      // The token is pushed even when nothing stands between the quotes, so an empty caption ""
      // still fills its position in the line.
      Token t{"", true};
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d == '\\' && i < line.size()) {
          const char e = line[i++];
          d = e == 'n' ? '\n' : e == 't' ? '\t' : e;
        }
        t.text += d;
      }
      if (!closed) return false;
      out->push_back(std::move(t));
    } else {
      Token t;
      // A quote inside a bare word does not end it or start a text: ab"c is one unquoted token.
      // Stopping at '\r' keeps the carriage return of a CRLF line out of its last word.
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#') {
        t.text += line[i++];
      }
      out->push_back(std::move(t));
    }
  }
  return true;
}

// Reads a decimal or 0x number with an optional minus, and leaves *v untouched on failure.
bool toInt(const std::string& s, int* v) {
  if (s.empty()) return false;
  const char* b = s.data();
  const char* e = s.data() + s.size();
  int base = 10;
  bool negative = false;
  if (*b == '-') {
    negative = true;
    ++b;
  }
  // Needs at least one digit after the prefix. A lone "0x" stays decimal, where the parse stops at
  // the x and the number is refused.
  if (e - b > 2 && b[0] == '0' && (b[1] == 'x' || b[1] == 'X')) {
    base = 16;
    b += 2;
  }
  long long value = 0;
  auto [p, ec] = std::from_chars(b, e, value, base);
  // The whole word must be consumed, so "12px" fails. The limit is the unsigned 32-bit maximum
  // rather than INT_MAX so that style bits fit: 0x80000000 becomes a negative int here and gets
  // the same bits back when windowStyle casts it to uint32_t.
  if (ec != std::errc() || p != e || value > 0xFFFFFFFFLL) return false;
  *v = static_cast<int>(negative ? -value : value);
  return true;
}

// State of one pass over one source. Blank and comment-only lines keep their (empty) entry in
// lines, because an index there doubles as the line number in error messages.
struct Parser {
  ResourceTable& table;
  std::string* error;
  int lineNo = 0;
  std::vector<std::vector<Token>> lines;
  size_t pos = 0;

  // The result is always false, so a caller can report and give up in one return statement. The
  // error pointer may be null.
  bool fail(const std::string& what) {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + what;
    return false;
  }

  // Moves to the next line that has tokens, so callers may read element 0 unchecked. As pos has
  // already advanced, it equals the 1-based line number: a dialog on the second line gives lineNo
  // 2. The pointer handed out stays valid because lines no longer grows once parsing starts.
  bool next(std::vector<Token>** line) {
    while (pos < lines.size()) {
      auto& l = lines[pos++];
      if (!l.empty()) {
        lineNo = static_cast<int>(pos);
        *line = &l;
        return true;
      }
    }
    return false;
  }

  // Bits are only ever added, so several style lines in one dialog accumulate. A number is
  // accepted beside the names for bits that have no name here.
  bool windowStyle(const std::vector<Token>& t, size_t from, uint32_t* style) {
    for (size_t i = from; i < t.size(); ++i) {
      const std::string& w = t[i].text;
      int n = 0;
      if (w == "popup") *style |= kWsPopup;
      else if (w == "caption") *style |= kWsCaption;
      else if (w == "sysmenu") *style |= kWsSysMenu;
      else if (w == "minimizebox") *style |= kWsMinimizeBox;
      else if (w == "visible") *style |= kWsVisible;
      else if (w == "child") *style |= kWsChild;
      else if (toInt(w, &n)) *style |= static_cast<uint32_t>(n);
      else return fail("unknown style '" + w + "'");
    }
    return true;
  }

  bool controlAttribute(const std::string& a, ControlTemplate* c) {
    int n = 0;
    // Gives the part of the attribute after the key, or null when the key does not match or
    // nothing follows it. "limit=20" gives "20"; a bare "limit=" matches no branch and is reported
    // as an unknown attribute.
    auto value = [&](const char* key) -> const char* {
      const size_t k = std::char_traits<char>::length(key);
      return a.size() > k && a.compare(0, k, key) == 0 ? a.c_str() + k : nullptr;
    };
    if (a == "default") c->isDefault = true;
    else if (a == "hidden") c->hidden = true;
    else if (a == "disabled") c->disabled = true;
    else if (a == "tabstop") c->tabStop = true;
    else if (a == "group") c->group = true;
    else if (a == "password") c->style |= kEsPassword;
    else if (a == "readonly") c->style |= kEsReadOnly;
    else if (a == "number") c->style |= kEsNumber;
    else if (a == "sort") c->style |= kCbsSort;
    else if (a == "noprefix") c->style |= kSsNoPrefix;
    else if (const char* v = value("limit=")) {
      if (!toInt(v, &c->limit) || c->limit < 0) return fail("bad limit '" + a + "'");
    } else if (const char* v2 = value("image=")) {
      if (!toInt(v2, &c->image)) return fail("bad image '" + a + "'");
    } else if (const char* v3 = value("style=")) {
      if (!toInt(v3, &n)) return fail("bad style '" + a + "'");
      c->style |= static_cast<uint32_t>(n);
    } else if (const char* v4 = value("range=")) {
      // Splits at the first colon: "range=-10:10" sets low to -10 and high to 10. Both sides are
      // required, since toInt refuses an empty string.
      const std::string r(v4);
      const size_t colon = r.find(':');
      if (colon == std::string::npos || !toInt(r.substr(0, colon), &c->low) ||
          !toInt(r.substr(colon + 1), &c->high)) {
        return fail("bad range '" + a + "'");
      }
    } else {
      return fail("unknown control attribute '" + a + "'");
    }
    return true;
  }

  bool control(const std::vector<Token>& t, DialogTemplate* d) {
    // control KIND ID X Y W H "text" attributes...
    if (t.size() < 8 || !t[7].quoted) return fail("control needs: kind id x y width height \"text\"");
    ControlTemplate c;
    if (!parseControlKind(t[1].text, &c.kind)) return fail("unknown control kind '" + t[1].text + "'");
    if (!toInt(t[2].text, &c.id) || !toInt(t[3].text, &c.x) || !toInt(t[4].text, &c.y) ||
        !toInt(t[5].text, &c.width) || !toInt(t[6].text, &c.height)) {
      return fail("control numbers must be integers");
    }
    c.text = t[7].text;
    for (size_t i = 8; i < t.size(); ++i) {
      if (!controlAttribute(t[i].text, &c)) return false;
    }
    // Reached only when every attribute was understood, so a faulty control never enters the
    // template.
    d->controls.push_back(std::move(c));
    return true;
  }

  // Collects the block in a local template and gives it to the table at its "end" line. A fault in
  // the middle therefore leaves nothing of this dialog behind, while dialogs finished earlier
  // stay.
  bool dialog(const std::vector<Token>& head) {
    DialogTemplate d;
    int lang = 0;
    if (head.size() != 4 || !toInt(head[1].text, &d.id) || !toInt(head[2].text, &lang) || !head[3].quoted) {
      return fail("dialog needs: dialog ID LANGUAGE \"caption\"");
    }
    d.language = static_cast<uint16_t>(lang);
    d.caption = head[3].text;
    std::vector<Token>* line = nullptr;
    while (next(&line)) {
      const auto& t = *line;
      const std::string& k = t[0].text;
      if (k == "end") {
        table.addDialog(std::move(d));
        return true;
      }
      if (k == "font") {
        if (t.size() != 3 || !toInt(t[1].text, &d.fontPoints) || !t[2].quoted) return fail("font needs: font POINTS \"face\"");
        d.fontFace = t[2].text;
      } else if (k == "size") {
        if (t.size() != 3 || !toInt(t[1].text, &d.width) || !toInt(t[2].text, &d.height)) return fail("size needs: size W H");
      } else if (k == "class") {
        if (t.size() != 2 || !t[1].quoted) return fail("class needs: class \"name\"");
        d.className = t[1].text;
      } else if (k == "style") {
        if (!windowStyle(t, 1, &d.style)) return false;
      } else if (k == "control") {
        if (!control(t, &d)) return false;
      } else {
        return fail("unknown dialog line '" + k + "'");
      }
    }
    return fail("dialog " + std::to_string(d.id) + " has no end");
  }

  // Reads items up to the matching "end". Each pop-up calls this again and that call consumes the
  // pop-up's own "end", so the outer loop resumes on the line after it.
  bool menuItems(std::vector<MenuItemTemplate>* items, int depth) {
    std::vector<Token>* line = nullptr;
    while (next(&line)) {
      const auto& t = *line;
      const std::string& k = t[0].text;
      if (k == "end") return true;
      MenuItemTemplate item;
      if (k == "separator") {
        item.kind = MenuItemTemplate::Kind::Separator;
      } else if (k == "item") {
        if (t.size() < 3 || !toInt(t[1].text, &item.command) || !t[2].quoted) return fail("item needs: item COMMAND \"text\"");
        item.text = t[2].text;
        for (size_t i = 3; i < t.size(); ++i) {
          if (t[i].text == "checked") item.checked = true;
          else if (t[i].text == "grayed") item.grayed = true;
          else return fail("unknown item attribute '" + t[i].text + "'");
        }
      } else if (k == "popup") {
        if (t.size() != 2 || !t[1].quoted) return fail("popup needs: popup \"text\"");
        // Bounds the recursion. The menu itself starts at depth 0, so nine pop-ups may be nested
        // (depths 0 to 8) and a tenth is refused.
        if (depth > 8) return fail("pop-ups nested too deep");
        item.kind = MenuItemTemplate::Kind::Popup;
        item.text = t[1].text;
        if (!menuItems(&item.items, depth + 1)) return false;
      } else {
        return fail("unknown menu line '" + k + "'");
      }
      items->push_back(std::move(item));
    }
    return fail("menu has no end");
  }

  bool menu(const std::vector<Token>& head) {
    MenuTemplate m;
    int lang = 0;
    if (head.size() != 3 || !toInt(head[1].text, &m.id) || !toInt(head[2].text, &lang)) {
      return fail("menu needs: menu ID LANGUAGE");
    }
    m.language = static_cast<uint16_t>(lang);
    if (!menuItems(&m.items, 0)) return false;
    table.addMenu(std::move(m));
    return true;
  }

  // Works in two passes. The whole text is split into tokens first, so an unterminated text on the
  // last line fails before any template is added; faults in the grammar show up only in the second
  // pass, after earlier blocks have been stored.
  bool run(std::string_view text) {
    size_t start = 0;
    int n = 0;
    // The comparison includes the end position, so empty text or text ending in a newline yields
    // one more empty line, which next() skips. The last step sets start to size + 1 and ends the
    // loop.
    while (start <= text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      std::vector<Token> tokens;
      ++n;
      if (!tokenize(text.substr(start, end - start), &tokens)) {
        // next() has not run yet in this pass, so the line number is set by hand for the message.
        lineNo = n;
        return fail("unterminated text");
      }
      lines.push_back(std::move(tokens));
      start = end + 1;
    }
    std::vector<Token>* line = nullptr;
    while (next(&line)) {
      const std::string& k = (*line)[0].text;
      if (k == "dialog") {
        if (!dialog(*line)) return false;
      } else if (k == "menu") {
        if (!menu(*line)) return false;
      } else {
        return fail("expected 'dialog' or 'menu', found '" + k + "'");
      }
    }
    return true;
  }
};

}  // namespace

// The match is exact and case-sensitive, and *kind is left alone when there is none. A new kind
// needs its name both here and in controlKindName, whose spellings parse back to the same kind.
bool parseControlKind(std::string_view name, ControlKind* kind) {
  static const std::pair<const char*, ControlKind> kNames[] = {
      {"static", ControlKind::Static},   {"button", ControlKind::Button},     {"check", ControlKind::Check},
      {"radio", ControlKind::Radio},     {"group", ControlKind::Group},       {"edit", ControlKind::Edit},
      {"combo", ControlKind::Combo},     {"list", ControlKind::List},         {"updown", ControlKind::UpDown},
      {"progress", ControlKind::Progress}, {"ipaddress", ControlKind::IpAddress}, {"picture", ControlKind::Picture},
      {"placeholder", ControlKind::Placeholder},
  };
  for (const auto& [n, k] : kNames) {
    if (name == n) {
      *kind = k;
      return true;
    }
  }
  return false;
}

const char* controlKindName(ControlKind kind) {
  switch (kind) {
    case ControlKind::Static: return "static";
    case ControlKind::Button: return "button";
    case ControlKind::Check: return "check";
    case ControlKind::Radio: return "radio";
    case ControlKind::Group: return "group";
    case ControlKind::Edit: return "edit";
    case ControlKind::Combo: return "combo";
    case ControlKind::List: return "list";
    case ControlKind::UpDown: return "updown";
    case ControlKind::Progress: return "progress";
    case ControlKind::IpAddress: return "ipaddress";
    case ControlKind::Picture: return "picture";
    case ControlKind::Placeholder: return "placeholder";
  }
  return "?";
}

// Each call gets a fresh parser, so line numbers restart at 1 for every source.
bool ResourceTable::addSource(std::string_view text, std::string* error) {
  Parser p{*this, error, 0, {}, 0};
  return p.run(text);
}

// The multimap keeps equal numbers in the order they were added. pickLanguage relies on that: the
// first one added is the fallback, and it also wins when number and language are both repeated.
void ResourceTable::addDialog(DialogTemplate d) { dialogs_.emplace(d.id, std::move(d)); }
void ResourceTable::addMenu(MenuTemplate m) { menus_.emplace(m.id, std::move(m)); }

bool ResourceTable::addPictures(const EmbeddedPicture* pictures, std::size_t count) {
  bool ok = true;
  for (std::size_t i = 0; i < count; ++i) {
    QImage image;
    if (!image.loadFromData(pictures[i].png, static_cast<int>(pictures[i].size), "PNG")) {
      // One picture that does not decode is skipped, and the rest are still added.
      ok = false;
      continue;
    }
    if (pictures[i].type == 'I') addIcon(pictures[i].id, image);
    else addBitmap(pictures[i].id, image);
  }
  return ok;
}

// A second bitmap with the same number replaces the first, whereas icons collect their pictures
// under one number.
void ResourceTable::addBitmap(int id, const QImage& image) { bitmaps_[id] = image; }
void ResourceTable::addIcon(int id, const QImage& image) {
  icons_[id].push_back(image);
  // Drops the icon built from the earlier pictures, so the next icon() call builds one that
  // includes this size.
  madeIcons_.erase(id);
}

// Returns null only when the number is unknown. With 1042 added before 1033, a request for 1041
// gets the 1042 entry. The pointer refers to the map's own element, which later additions do not
// move.
template <class T>
static const T* pickLanguage(const std::multimap<int, T>& all, int id, uint16_t language) {
  auto [b, e] = all.equal_range(id);
  if (b == e) return nullptr;
  for (auto it = b; it != e; ++it) {
    if (it->second.language == language) return &it->second;
  }
  return &b->second;
}

const DialogTemplate* ResourceTable::dialog(int id, uint16_t language) const {
  return pickLanguage(dialogs_, id, language);
}

const MenuTemplate* ResourceTable::menu(int id, uint16_t language) const { return pickLanguage(menus_, id, language); }

QImage ResourceTable::bitmap(int id) const {
  auto it = bitmaps_.find(id);
  return it == bitmaps_.end() ? QImage() : it->second;
}

QIcon ResourceTable::icon(int id) const {
  if (auto made = madeIcons_.find(id); made != madeIcons_.end()) return made->second;
  auto it = icons_.find(id);
  // A miss is not remembered in madeIcons_, so an icon added later under this number is found.
  if (it == icons_.end()) return QIcon();
  QIcon icon;
  for (const QImage& image : it->second) icon.addPixmap(QPixmap::fromImage(image));
  madeIcons_.emplace(id, icon);
  return icon;
}

// Compares widths only and returns the picture unscaled. The strict comparison keeps the earlier
// picture on a tie: with 16 and 32 added in that order, a request for 24 gives 16.
QImage ResourceTable::iconImage(int id, int size) const {
  auto it = icons_.find(id);
  if (it == icons_.end() || it->second.empty()) return QImage();
  const QImage* best = &it->second.front();
  for (const QImage& image : it->second) {
    if (std::abs(image.width() - size) < std::abs(best->width() - size)) best = &image;
  }
  return *best;
}

// Asks for the number alone, in whatever language, which matches the fallback of dialog() and
// menu().
bool ResourceTable::has(ResourceType type, int id) const {
  switch (type) {
    case ResourceType::Bitmap: return bitmaps_.count(id) > 0;
    case ResourceType::Icon: return icons_.count(id) > 0;
    case ResourceType::Dialog: return dialogs_.count(id) > 0;
    case ResourceType::Menu: return menus_.count(id) > 0;
  }
  return false;
}

ImageList::ImageList(int width, int height, Rgb mask) : width_(width), height_(height), mask_(mask) {}

int ImageList::add(const QImage& bitmap) {
  const int first = count();
  // A width of zero must be turned away here, because x would never advance in the loop below. The
  // returned index then equals count() and names no picture yet.
  if (bitmap.isNull() || width_ <= 0) return first;
  // Takes whole cells only: with width 16, a bitmap 40 wide gives cells at 0 and 16, and the last
  // 8 columns are dropped. A bitmap narrower than one cell still gives a single picture.
  for (int x = 0; x + width_ <= bitmap.width() || (x == 0 && bitmap.width() < width_); x += width_) {
    QImage cell(width_, height_, QImage::Format_ARGB32);
    // Transparent pixels of the bitmap let this ground show through, so they end up in the mask
    // colour and maskColour handles them like the bitmap's own masked pixels.
    cell.fill(QColor(mask_.r, mask_.g, mask_.b));
    QPainter p(&cell);
    p.drawImage(0, 0, bitmap.copy(x, 0, width_, height_));
    // The painter has to let go of the cell before maskColour reads it.
    p.end();
    images_.push_back(maskColour(cell, mask_));
    if (bitmap.width() < width_) break;
  }
  return first;
}

QImage ImageList::image(int index) const {
  if (index < 0 || index >= count()) return QImage();
  return images_[static_cast<size_t>(index)];
}

QIcon ImageList::icon(int index) const {
  if (index < 0 || index >= count()) return QIcon();
  // Makes room for pictures added since the last call. add() only appends, so icons made earlier
  // keep their index, and a null entry means not made yet.
  icons_.resize(images_.size());
  QIcon& made = icons_[static_cast<size_t>(index)];
  if (made.isNull()) made = QIcon(QPixmap::fromImage(images_[static_cast<size_t>(index)]));
  return made;
}

}  // namespace qrv::framework
