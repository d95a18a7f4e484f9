/*
 * Turns a table of media entries into textures and assembled vertex shaders, looked up by media
 * number. configure only stores the module and the table; createAll does the loading, and release
 * empties both maps but keeps the table, so createAll can run again.
 */
#include "media_store.h"

#include "vs_assembler.h"

namespace tunnelux {

void MediaStore::configure(ResourceModule module, std::vector<MediaEntry> table) {
    module_ = std::move(module);
    table_ = std::move(table);
}

// Stops at the first entry that fails and logs why. Entries made before it stay in the maps until
// release.
bool MediaStore::createAll(std::vector<std::string>& log) {
    for (const MediaEntry& e : table_) {
        std::string name = "media " + std::to_string(e.media) + " (resource " + std::to_string(e.resource) + ")";
        if (e.kind == MediaKind::Texture) {
            Image img;
            if (!module_.loadBitmap(e.resource, img)) {
                log.push_back(name + ": no such bitmap");
                return false;
            }
            textures_[e.media] = std::make_unique<Texture>(Texture::fromImage(img, true));
        } else {
            std::string text;
            if (!module_.loadRawData(e.resource, text)) {
                log.push_back(name + ": no such shader data");
                return false;
            }
            auto program = std::make_unique<VsProgram>();
            VsAssembleResult r = VsAssembler::assemble(text, *program);
            // The program is stored only once it has assembled, so vertexShader never returns a
            // half-built one.
            if (!r.ok) {
                log.push_back(name + ": shader does not assemble, line " + std::to_string(r.line) + ": " + r.message);
                return false;
            }
            shaders_[e.media] = std::move(program);
        }
    }
    return true;
}

void MediaStore::release() {
    textures_.clear();
    shaders_.clear();
}

// Null for an unknown number; the store keeps ownership, so the pointer ends with release or a
// repeated createAll.
const Texture* MediaStore::texture(int media) const {
    auto it = textures_.find(media);
    return it == textures_.end() ? nullptr : it->second.get();
}

const VsProgram* MediaStore::vertexShader(int media) const {
    auto it = shaders_.find(media);
    return it == shaders_.end() ? nullptr : it->second.get();
}

}  // namespace tunnelux
