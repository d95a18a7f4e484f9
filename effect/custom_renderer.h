// Base of the scene's own renderers: static buffers filled once, media set before
// drawing, and the states of the layer it draws in.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "software_device.h"

namespace tunnelux {

class MediaStore;
class RandomSource;
struct SceneObject;

/// What a renderer sees of the frame being drawn.
struct FrameContext {
    double appTime = 0;
    double elapsed = 0;
    Mat4 view = Mat4::identity();
    Mat4 projection = Mat4::identity();
    RandomSource* random = nullptr;       // the application's random source
    const MediaStore* media = nullptr;    // the application's media
};

/// A custom renderer. The toolkit calls, in this order: fillGeometry once when the
/// buffers are created, start when the renderer is restored, and every frame
/// setConstants then draw, with the layer's states, the vertex shader, the streams
/// and the five textures (stages 0 to 4) already set on the device.
class CustomRenderer {
public:
    struct Setup {
        PrimitiveKind kind = PrimitiveKind::TriangleStrip;
        int vertexCount = 0;
        int indexCount = 0;
        VertexLayout layout;
        std::array<int, 5> textureMedia{};
        int shaderMedia = 0;
        int layer = 2;
    };

    explicit CustomRenderer(Setup setup) : setup_(std::move(setup)) {}
    virtual ~CustomRenderer() = default;
    CustomRenderer(const CustomRenderer&) = delete;
    CustomRenderer& operator=(const CustomRenderer&) = delete;

    const Setup& setup() const { return setup_; }

    /// Scene hooks.
    virtual void fillGeometry(VertexBuffer& vertices, IndexBuffer& indices) = 0;
    virtual void start(double appTime) = 0;
    virtual void setConstants(SoftwareDevice& device, const SceneObject& carrier, const FrameContext& frame) = 0;
    virtual bool draw(SoftwareDevice& device, const FrameContext& frame) = 0;
    virtual void setRenderStates(SoftwareDevice&) {}
    virtual void restoreRenderStates(SoftwareDevice&) {}

    /// Toolkit side: creates and fills the buffers (first time only), resolves the
    /// media and calls start. False, with a line in `log`, when a medium is missing.
    bool restore(const MediaStore& media, double appTime, std::vector<std::string>& log);

    /// Toolkit side: one frame for `carrier`; returns what draw returned.
    bool render(SoftwareDevice& device, const SceneObject& carrier, const FrameContext& frame);

    /// Primitives in the whole index buffer.
    int primitiveCount() const;

    const VertexBuffer* vertices() const { return vertices_.get(); }
    const IndexBuffer* indices() const { return indices_.get(); }

protected:
    /// Draws the whole index buffer with the device's current states and textures.
    bool drawGeometry(SoftwareDevice& device) const;
    const Texture* stageTexture(int stage) const { return textures_[static_cast<size_t>(stage)]; }

private:
    Setup setup_;
    std::unique_ptr<VertexBuffer> vertices_;
    std::unique_ptr<IndexBuffer> indices_;
    std::array<const Texture*, 5> textures_{};
    const VsProgram* shader_ = nullptr;
};

}  // namespace tunnelux
