/*
 * Runs draws on the CPU: an indexed draw is validated, the whole vertex stream goes through the
 * vertex program into clip-space vertices, and the indices then assemble these into triangles for
 * the rasterizer, which writes the frame and the statistics. Texture, constants and render states
 * persist between calls, so they must be set before the draw that uses them. A two-layer draw
 * derives the second layer's vertices from the first's and, where states and positions allow,
 * rasterizes both layers in one pass. Vertices already in clip space skip the vertex program.
 */
#include "software_device.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "vs_machine.h"

namespace tunnelux {

SoftwareDevice::SoftwareDevice(int width, int height, const CandidateDevice& kind)
    : frame_(width, height), kind_(kind) {}

namespace {

// Fills `count` 32-bit words at `p` with `word`, four at a time where SSE2 is there.
void fillWords(void* p, size_t count, uint32_t word) {
    // Working on bytes lets one routine fill both the integer colour and the float depth array;
    // the stores below need no 16-byte alignment.
    auto* out = static_cast<uint8_t*>(p);
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i four = _mm_set1_epi32(static_cast<int>(word));
    for (; i + 4 <= count; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), four);
#endif
    // Takes what the groups of four leave over, or everything without SSE2: of 10 words, the last
    // two.
    for (; i < count; ++i) std::memcpy(out + 4 * i, &word, 4);
}

}  // namespace

void SoftwareDevice::clear(uint32_t rgb) {
    // The mask keeps the top byte zero, as the frame's 0x00RRGGBB format asks.
    fillWords(frame_.color.data(), frame_.color.size(), rgb & 0xFFFFFFu);
    const float far = 1.0f;
    uint32_t farBits;
    // Depth is filled by bit pattern, so every pixel starts at the far end, 1.0.
    std::memcpy(&farBits, &far, 4);
    fillWords(frame_.depth.data(), frame_.depth.size(), farBits);
}

void SoftwareDevice::setTexture(int stage, const Texture* texture) {
    // Only the pointer is kept, so the texture must outlive the draws that use it. A stage out of
    // range is ignored.
    if (stage >= 0 && stage < kTextureStages) textures_[static_cast<size_t>(stage)] = texture;
}

const Texture* SoftwareDevice::texture(int stage) const {
    return stage >= 0 && stage < kTextureStages ? textures_[static_cast<size_t>(stage)] : nullptr;
}

void SoftwareDevice::setVertexShaderConstant(int reg, const Vec4& value) {
    if (reg >= 0 && reg < kVsConstCount) constants_[static_cast<size_t>(reg)] = value;
}

Vec4 SoftwareDevice::vertexShaderConstant(int reg) const {
    return reg >= 0 && reg < kVsConstCount ? constants_[static_cast<size_t>(reg)] : Vec4{};
}

void SoftwareDevice::setLight(int index, const DirectionalLight& light) {
    if (index < 0) return;
    // Grows the list to reach `index`, filling skipped slots with default lights: index 2 on an
    // empty list makes three entries.
    if (lights_.size() <= static_cast<size_t>(index)) lights_.resize(static_cast<size_t>(index) + 1);
    lights_[static_cast<size_t>(index)] = light;
}

// Matches the program's declared inputs to the stream's elements by usage and usage index, once
// per draw, so the vertex loop needs no search. The first matching element wins; a declaration
// without a match gets no fetch. Program and vertices must be set, which indexedDrawValid checks.
std::vector<SoftwareDevice::InputFetch> SoftwareDevice::inputFetches() const {
    std::vector<InputFetch> fetches;
    for (const VsDeclaration& d : program_->declarations) {
        // fetchInputs indexes the input registers without a check, so bad numbers are dropped
        // here.
        if (d.reg < 0 || d.reg >= kVsInputCount) continue;
        for (const VertexElement& e : vertices_->layout.elements) {
            if (e.usage != d.usage || e.usageIndex != d.usageIndex) continue;
            fetches.push_back({d.reg, e.offset, e.type});
            break;
        }
    }
    return fetches;
}

void SoftwareDevice::fetchInputs(const std::vector<InputFetch>& fetches, const uint8_t* vertex, Vec4* inputs) {
    for (const InputFetch& f : fetches) {
        const uint8_t* p = vertex + f.offset;
        Vec4& in = inputs[f.reg];
        switch (f.type) {
            // Shorter elements overwrite only the leading components; the rest keep what the
            // register already held.
            case VertexElement::Type::Float2: std::memcpy(&in.x, p, 8); break;
            case VertexElement::Type::Float3: std::memcpy(&in.x, p, 12); break;
            case VertexElement::Type::Float4: std::memcpy(&in.x, p, 16); break;
            case VertexElement::Type::Color: {
                uint32_t c;
                // Packed as 0xAARRGGBB and unpacked to red, green, blue, alpha in 0..1: 0x80FF0000
                // gives (1, 0, 0, 0.502).
                std::memcpy(&c, p, 4);
                in = {static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                      static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>(c >> 24) / 255.0f};
                break;
            }
        }
    }
}

// Checks what the draw paths then use unchecked: the bound objects, the index range and every
// vertex number. It runs before any pixel is written, so a refused draw leaves the frame
// untouched.
bool SoftwareDevice::indexedDrawValid(PrimitiveKind kind, int baseVertex, int startIndex, int primitiveCount) const {
    if (!program_ || !vertices_ || !indices_ || primitiveCount <= 0) return false;
    if (primitiveCount > kind_.caps.maxPrimitiveCount) return false;
    // Strip triangles share edges: four triangles take 6 indices as a strip but 12 as a list.
    int needed = kind == PrimitiveKind::TriangleStrip ? primitiveCount + 2 : primitiveCount * 3;
    if (startIndex < 0 || static_cast<size_t>(startIndex + needed) > indices_->indices.size()) return false;
    for (int i = 0; i < needed; ++i) {
        // The base is added before the range test, as the draws do: index 5 with base -3 means
        // vertex 2.
        int v = indices_->indices[static_cast<size_t>(startIndex + i)] + baseVertex;
        if (v < 0 || v >= vertices_->count) return false;
    }
    return true;
}

void SoftwareDevice::transformVertices(VsRunner& runner, std::vector<ClipVertex>& out) const {
    // One result per stream vertex, used or not, so the indices address `out` directly and shared
    // vertices are run once.
    out.resize(static_cast<size_t>(vertices_->count));
    const std::vector<InputFetch> fetches = inputFetches();
    VsOutputs result;
    for (int v = 0; v < vertices_->count; ++v) {
        fetchInputs(fetches, vertices_->bytes.data() + static_cast<size_t>(v) * vertices_->layout.stride,
                    runner.inputs());
        runner.run(result);
        ClipVertex& cv = out[static_cast<size_t>(v)];
        cv.pos = result.position;
        cv.color = result.color[0];
        cv.u = result.tex[0].x;
        cv.v = result.tex[0].y;
    }
}

// `out` holds what an earlier runner made of the stream; `runner` has kept only what
// differs from it.
void SoftwareDevice::updateVertices(VsRunner& runner, std::vector<ClipVertex>& out) const {
    const std::vector<InputFetch> fetches = inputFetches();
    VsOutputs result;
    for (int v = 0; v < vertices_->count; ++v) {
        ClipVertex& cv = out[static_cast<size_t>(v)];
        // The earlier results are loaded first, so outputs the reduced run does not touch come
        // through unchanged.
        result.position = cv.pos;
        result.color[0] = cv.color;
        result.tex[0].x = cv.u;
        result.tex[0].y = cv.v;
        fetchInputs(fetches, vertices_->bytes.data() + static_cast<size_t>(v) * vertices_->layout.stride,
                    runner.inputs());
        runner.update(result);
        cv.pos = result.position;
        cv.color = result.color[0];
        cv.u = result.tex[0].x;
        cv.v = result.tex[0].y;
    }
}

bool SoftwareDevice::drawIndexed(PrimitiveKind kind, int baseVertex, int startIndex, int primitiveCount) {
    if (!indexedDrawValid(kind, baseVertex, startIndex, primitiveCount)) return false;
    VsRunner runner(*program_, constants_.data());
    transformVertices(runner, transformed_);
    // `transformed_` is a member, so its storage is reused from draw to draw.
    drawAssembled(kind, transformed_, indices_->indices.data(), startIndex, primitiveCount, baseVertex);
    return true;
}

namespace {

// Compares bits, not values, so 0.0 and -0.0 count as different; a mismatch merely sends the
// caller down the two-pass path.
bool samePositionsAndColours(const std::vector<ClipVertex>& a, const std::vector<ClipVertex>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i].pos, &b[i].pos, sizeof(Vec4)) != 0 ||
            std::memcmp(&a[i].color, &b[i].color, sizeof(Vec4)) != 0)
            return false;
    return true;
}

}  // namespace

bool SoftwareDevice::drawIndexedTwoLayers(PrimitiveKind kind, int baseVertex, int startIndex, int primitiveCount,
                                          const LayerChange& second) {
    // Every path leaves the device with the second layer's texture, states and constants, as two
    // separate draws would; even a refused draw applies them.
    auto applySecond = [&] {
        textures_[0] = second.texture;
        states_ = second.states;
        for (const auto& [reg, value] : second.constants) setVertexShaderConstant(reg, value);
    };
    if (!indexedDrawValid(kind, baseVertex, startIndex, primitiveCount)) {
        applySecond();
        return false;
    }
    VsRunner firstRunner(*program_, constants_.data());
    // The first layer must be transformed before applySecond overwrites the constants.
    transformVertices(firstRunner, transformed_);
    // Saved because applySecond replaces both, and the first layer is rasterized only later.
    const RenderStates firstStates = states_;
    const Texture* firstTexture = textures_[0];
    applySecond();
    // The second run recomputes only what the changed constants reach (for the tunnel:
    // the texture coordinates).
    VsRunner secondRunner(*program_, constants_.data());
    secondRunner.keepChangesFrom(firstRunner);
    // updateVertices works in place from the first layer's results, so it gets a copy and
    // `transformed_` stays intact for the first layer.
    transformedSecond_ = transformed_;
    updateVertices(secondRunner, transformedSecond_);
    // The fused walk takes position and colour from one set of corners, so both layers must agree
    // on them bit for bit. Otherwise the layers are drawn one after the other.
    if (!layersFuse(firstStates, states_) || !samePositionsAndColours(transformed_, transformedSecond_)) {
        const RenderStates secondStates = states_;
        // drawAssembled reads the member states and texture, so the first layer's are put back for
        // its pass. The constants can stay, since both vertex sets are already computed.
        states_ = firstStates;
        textures_[0] = firstTexture;
        drawAssembled(kind, transformed_, indices_->indices.data(), startIndex, primitiveCount, baseVertex);
        states_ = secondStates;
        textures_[0] = second.texture;
        drawAssembled(kind, transformedSecond_, indices_->indices.data(), startIndex, primitiveCount, baseVertex);
        return true;
    }
    const uint16_t* idx = indices_->indices.data();
    auto at = [&](int i) { return static_cast<size_t>(idx[startIndex + i] + baseVertex); };
    RasterLayer layers[2];
    layers[0].states = &firstStates;
    layers[0].texture = firstTexture;
    layers[1].states = &states_;
    layers[1].texture = second.texture;
    for (int p = 0; p < primitiveCount; ++p) {
        size_t corner[3];
        if (kind == PrimitiveKind::TriangleStrip) {
            bool odd = p & 1;
            // Odd strip triangles swap their first two corners to keep one winding: triangle 1
            // uses indices 2, 1, 3.
            corner[0] = at(odd ? p + 1 : p);
            corner[1] = at(odd ? p : p + 1);
            corner[2] = at(p + 2);
        } else {
            for (int i = 0; i < 3; ++i) corner[i] = at(3 * p + i);
        }
        for (int i = 0; i < 3; ++i) {
            // Only texture coordinates differ between the layers, so only they are gathered for
            // each.
            layers[0].u[i] = transformed_[corner[i]].u;
            layers[0].v[i] = transformed_[corner[i]].v;
            layers[1].u[i] = transformedSecond_[corner[i]].u;
            layers[1].v[i] = transformedSecond_[corner[i]].v;
        }
        rasterizeTriangleLayers(frame_, layers, transformed_[corner[0]], transformed_[corner[1]],
                                transformed_[corner[2]], stats_);
    }
    return true;
}

bool SoftwareDevice::drawClipVertices(PrimitiveKind kind, const ClipVertex* vertices, int count) {
    // Leftover vertices are ignored: five make three strip triangles or one list triangle. Fewer
    // than three give no triangle, and the draw is refused.
    int prims = kind == PrimitiveKind::TriangleStrip ? count - 2 : count / 3;
    if (prims <= 0 || prims > kind_.caps.maxPrimitiveCount) return false;
    const Texture* tex = textures_[0];
    for (int p = 0; p < prims; ++p) {
        int i0 = kind == PrimitiveKind::TriangleStrip ? p : 3 * p;
        // Odd triangles of a strip run the other way round; swap to keep one winding.
        bool odd = kind == PrimitiveKind::TriangleStrip && (p & 1);
        const ClipVertex& a = vertices[odd ? i0 + 1 : i0];
        const ClipVertex& b = vertices[odd ? i0 : i0 + 1];
        rasterizeTriangle(frame_, states_, tex, a, b, vertices[i0 + 2], stats_);
    }
    return true;
}

void SoftwareDevice::drawAssembled(PrimitiveKind kind, const std::vector<ClipVertex>& verts, const uint16_t* idx,
                                   int start, int primitiveCount, int baseVertex) {
    const Texture* tex = textures_[0];
    // No range check here: indexedDrawValid has already covered each index this reaches, with the
    // base added.
    auto at = [&](int i) -> const ClipVertex& { return verts[static_cast<size_t>(idx[start + i] + baseVertex)]; };
    for (int p = 0; p < primitiveCount; ++p) {
        if (kind == PrimitiveKind::TriangleStrip) {
            bool odd = p & 1;
            // The corner order must match the fused path in drawIndexedTwoLayers, or culling would
            // depend on which path was taken.
            rasterizeTriangle(frame_, states_, tex, at(odd ? p + 1 : p), at(odd ? p : p + 1), at(p + 2), stats_);
        } else {
            rasterizeTriangle(frame_, states_, tex, at(3 * p), at(3 * p + 1), at(3 * p + 2), stats_);
        }
    }
}

}  // namespace tunnelux
