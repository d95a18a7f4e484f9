// The toolkit's media store: creates the scene's textures and vertex shaders from a
// resource module by the numbers of a media table.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "resource_module.h"
#include "texture.h"
#include "vs_program.h"

namespace tunnelux {

enum class MediaKind { Texture, VertexShader };

/// One row of a media table: the medium's number, its kind and the resource it comes from.
struct MediaEntry {
    int media;
    MediaKind kind;
    int resource;
};

/// Holds the created media; owns them until `release` or destruction.
class MediaStore {
public:
    /// Remembers the module and table to create from (copies both).
    void configure(ResourceModule module, std::vector<MediaEntry> table);

    /// Creates every medium of the table. Textures become 32-bit with alpha, with opaque
    /// black as the colour key and a full mip chain; shaders are assembled. Stops at the
    /// first medium that cannot be created, writes why to `log`, and returns false.
    bool createAll(std::vector<std::string>& log);

    /// Frees every created medium (the table stays).
    void release();

    /// The created medium `media`, or null when it is not (yet) created or of another kind.
    const Texture* texture(int media) const;
    const VsProgram* vertexShader(int media) const;

private:
    ResourceModule module_;
    std::vector<MediaEntry> table_;
    std::map<int, std::unique_ptr<Texture>> textures_;
    std::map<int, std::unique_ptr<VsProgram>> shaders_;
};

}  // namespace tunnelux
