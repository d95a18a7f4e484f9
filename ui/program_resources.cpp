/*
 * Fills a resource table from data compiled into the program: first the resource text, then the
 * two picture sets.
 */
#include "ui/program_resources.h"

#include <string_view>

// Embedded by the build (ui/CMakeLists.txt).
extern const unsigned char kProgramResourceText[];
extern const std::size_t kProgramResourceTextSize;
extern const qrv::framework::EmbeddedPicture kProgramPictures[];
extern const std::size_t kProgramPicturesCount;
extern const qrv::framework::EmbeddedPicture kPagePictures[];
extern const std::size_t kPagePicturesCount;

namespace qrv::ui {

bool loadProgramResources(framework::ResourceTable& table, std::string* error) {
  const std::string_view text(reinterpret_cast<const char*>(kProgramResourceText), kProgramResourceTextSize);
  if (!table.addSource(text, error)) return false;
  // The `||` leaves the page pictures untried once the program pictures fail. Nothing added before
  // a failure is taken out of `table` here.
  if (!table.addPictures(kProgramPictures, kProgramPicturesCount) || !table.addPictures(kPagePictures, kPagePicturesCount)) {
    if (error) *error = "a program picture does not decode";
    return false;
  }
  return true;
}

}  // namespace qrv::ui
