// The software device that stands in for the 3D hardware: buffers, states, texture
// stages, vertex programs, lights and drawing into a frame buffer in memory.
#pragma once

#include <array>
#include <utility>
#include <cstdint>
#include <vector>

#include "device_caps.h"
#include "rasterizer.h"
#include "render_states.h"
#include "texture.h"
#include "vs_machine.h"
#include "vs_program.h"

namespace tunnelux {

enum class PrimitiveKind { TriangleList, TriangleStrip };

/// One element of a vertex: where it sits and what shader input usage it feeds.
struct VertexElement {
    enum class Type { Float2, Float3, Float4, Color };
    VsUsage usage;
    int usageIndex;
    int offset;
    Type type;
};

/// Byte layout of a vertex.
struct VertexLayout {
    int stride = 0;
    std::vector<VertexElement> elements;
};

/// Static vertex data; the renderer that creates it fills `bytes` once.
struct VertexBuffer {
    VertexLayout layout;
    int count = 0;
    std::vector<uint8_t> bytes;

    VertexBuffer(VertexLayout l, int n) : layout(std::move(l)), count(n), bytes(static_cast<size_t>(layout.stride) * n) {}
};

/// Static 16-bit index data.
struct IndexBuffer {
    std::vector<uint16_t> indices;
    explicit IndexBuffer(int n) : indices(static_cast<size_t>(n)) {}
};

/// A directional light as kept by the device (colours already scaled, 0..1 per channel).
struct DirectionalLight {
    Vec3 direction;
    Vec4 diffuse, specular, ambient;
    bool enabled = false;
};

inline constexpr int kTextureStages = 8;

/// What a second layer of the same primitives changes: stage 0's texture, the states
/// and some vertex-program constants.
struct LayerChange {
    const Texture* texture = nullptr;
    RenderStates states;
    std::vector<std::pair<int, Vec4>> constants;
};

/// The device. Does not own the textures, programs or buffers set on it; the caller
/// keeps them alive while they are set. Owns its frame buffer.
class SoftwareDevice {
public:
    /// A device of `kind` drawing into a `width` x `height` frame.
    SoftwareDevice(int width, int height, const CandidateDevice& kind);

    FrameBuffer& frame() { return frame_; }
    const FrameBuffer& frame() const { return frame_; }
    const CandidateDevice& kind() const { return kind_; }

    /// Fills the colour with `rgb` (0x00RRGGBB) and the depth with the far value.
    void clear(uint32_t rgb);

    RenderStates& states() { return states_; }

    void setTexture(int stage, const Texture* texture);
    const Texture* texture(int stage) const;

    void setVertexShader(const VsProgram* program) { program_ = program; }
    const VsProgram* vertexShader() const { return program_; }
    void setVertexShaderConstant(int reg, const Vec4& value);
    Vec4 vertexShaderConstant(int reg) const;

    void setStreamSource(const VertexBuffer* vb) { vertices_ = vb; }
    void setIndices(const IndexBuffer* ib) { indices_ = ib; }

    /// Runs the vertex program over the stream and draws `primitiveCount` primitives
    /// from `startIndex`, with `baseVertex` added to every index. Fails (false) without
    /// a program, stream or indices, with an index outside the stream, or with more
    /// primitives than the device takes per call.
    bool drawIndexed(PrimitiveKind kind, int baseVertex, int startIndex, int primitiveCount);

    /// The same as drawIndexed, then applying `second` (which stays applied) and calling
    /// drawIndexed again, with one difference: where the two runs of the vertex program
    /// agree in position and colour and the states allow it (see layersFuse), both layers
    /// are drawn in one walk over the pixels. The picture is the same unless two of the
    /// triangles meet a pixel at exactly the same depth (the second layer is then added
    /// once rather than once per triangle).
    bool drawIndexedTwoLayers(PrimitiveKind kind, int baseVertex, int startIndex, int primitiveCount,
                              const LayerChange& second);

    /// Draws vertices already in clip space (sprites), with stage 0's texture.
    bool drawClipVertices(PrimitiveKind kind, const ClipVertex* vertices, int count);

    /// Light slots (the tunnel lights itself; the light is kept for the renderers that read it).
    void setLight(int index, const DirectionalLight& light);
    const std::vector<DirectionalLight>& lights() const { return lights_; }

    /// Our device is never lost; the loop still asks, as the frame loop does on hardware.
    bool lost() const { return false; }

    const RasterStats& stats() const { return stats_; }
    void resetStats() { stats_ = {}; }

private:
    // Where a vertex's bytes go in the program's inputs: element `type` at `offset`
    // into input register `reg`, for each declaration the layout serves.
    struct InputFetch {
        int reg;
        int offset;
        VertexElement::Type type;
    };
    std::vector<InputFetch> inputFetches() const;
    static void fetchInputs(const std::vector<InputFetch>& fetches, const uint8_t* vertex, Vec4* inputs);
    bool indexedDrawValid(PrimitiveKind kind, int baseVertex, int startIndex, int primitiveCount) const;
    void transformVertices(VsRunner& runner, std::vector<ClipVertex>& out) const;
    void updateVertices(VsRunner& runner, std::vector<ClipVertex>& out) const;
    void drawAssembled(PrimitiveKind kind, const std::vector<ClipVertex>& verts, const uint16_t* idx, int start,
                       int primitiveCount, int baseVertex);

    FrameBuffer frame_;
    CandidateDevice kind_;
    RenderStates states_;
    std::array<const Texture*, kTextureStages> textures_{};
    const VsProgram* program_ = nullptr;
    std::array<Vec4, kVsConstCount> constants_{};
    const VertexBuffer* vertices_ = nullptr;
    const IndexBuffer* indices_ = nullptr;
    std::vector<DirectionalLight> lights_;
    std::vector<ClipVertex> transformed_;
    std::vector<ClipVertex> transformedSecond_;
    RasterStats stats_;
};

}  // namespace tunnelux
