/*
 * Parses the embedded resource text into a ResourceTable, then adds the embedded pictures to the
 * same table, stopping at the first step that fails.
 */
#include "framework/demo/demo_resources.h"

#include <string_view>

// Embedded by the build (framework/CMakeLists.txt).
extern const unsigned char kDemoResourceText[];
extern const std::size_t kDemoResourceTextSize;
extern const qrv::framework::EmbeddedPicture kDemoPictures[];
extern const std::size_t kDemoPicturesCount;

namespace qrv::framework {

bool loadDemoResources(ResourceTable& table, std::string* error) {
  const std::string_view text(reinterpret_cast<const char*>(kDemoResourceText), kDemoResourceTextSize);
  if (!table.addSource(text, error)) return false;
  if (!table.addPictures(kDemoPictures, kDemoPicturesCount)) {
    // addPictures gives only a yes or no, so the message is set here, and a null error is
    // accepted.
    if (error) *error = "a demo picture does not decode";
    return false;
  }
  return true;
}

}  // namespace qrv::framework
