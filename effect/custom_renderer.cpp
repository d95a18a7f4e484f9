/*
 * Carries a scene renderer from its media to its draw calls, leaving the content to virtual hooks.
 * restore builds the geometry and looks up textures and shader, and render then sets the device up
 * afresh for each frame around the hooks. Until a restore has succeeded, render draws nothing and
 * returns false.
 */
#include "custom_renderer.h"

#include "media_store.h"

namespace tunnelux {

bool CustomRenderer::restore(const MediaStore& media, double appTime, std::vector<std::string>& log) {
    // Later restores keep the filled buffers and only look the media up again and call start.
    if (!vertices_) {
        vertices_ = std::make_unique<VertexBuffer>(setup_.layout, setup_.vertexCount);
        indices_ = std::make_unique<IndexBuffer>(setup_.indexCount);
        fillGeometry(*vertices_, *indices_);
    }
    for (size_t i = 0; i < textures_.size(); ++i) {
        // Textures and shader are held as plain pointers that the renderer does not own.
        textures_[i] = media.texture(setup_.textureMedia[i]);
        if (!textures_[i]) {
            log.push_back("renderer: texture media " + std::to_string(setup_.textureMedia[i]) + " missing");
            return false;
        }
    }
    shader_ = media.vertexShader(setup_.shaderMedia);
    if (!shader_) {
        log.push_back("renderer: vertex shader media " + std::to_string(setup_.shaderMedia) + " missing");
        return false;
    }
    start(appTime);
    return true;
}

int CustomRenderer::primitiveCount() const {
    // Each strip index after the first two adds a triangle: 10 indices make 8 primitives as a
    // strip, but 3 otherwise.
    return setup_.kind == PrimitiveKind::TriangleStrip ? setup_.indexCount - 2 : setup_.indexCount / 3;
}

bool CustomRenderer::render(SoftwareDevice& device, const SceneObject& carrier, const FrameContext& frame) {
    if (!vertices_ || !shader_) return false;
    RenderStates& st = device.states();
    // Layer 2: depth test and writes on, no blending, lighting on.
    st.zEnable = true;
    st.zWrite = true;
    st.alphaBlend = false;
    st.alphaTest = false;
    st.lighting = true;
    // No culling: the camera looks into the funnel's mouth, so the inside of the wall
    // faces it on one side and the outside on the other.
    st.cull = CullMode::Off;
    device.setVertexShader(shader_);
    device.setStreamSource(vertices_.get());
    device.setIndices(indices_.get());
    for (size_t i = 0; i < textures_.size(); ++i) device.setTexture(static_cast<int>(i), textures_[i]);
    // Runs after the layer's defaults so that a renderer can override them.
    setRenderStates(device);
    setConstants(device, carrier, frame);
    bool ok = draw(device, frame);
    // Reached even when draw fails, so changes made by setRenderStates can be undone; the result
    // waits in ok.
    restoreRenderStates(device);
    return ok;
}

bool CustomRenderer::drawGeometry(SoftwareDevice& device) const {
    return device.drawIndexed(setup_.kind, 0, 0, primitiveCount());
}

}  // namespace tunnelux
