// Device capabilities, candidate devices and the requirement levels a scene asks for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tunnelux {

/// Where vertices are processed on a candidate device.
enum class VertexProcessing { Hardware, Mixed, Software };

/// What a candidate device can do, as far as the requirement levels look at it.
struct DeviceCaps {
    bool srcBlendOne = true;
    bool destBlendOne = true;
    int maxPrimitiveCount = 0;   // primitives per draw call
    bool directionalLights = false;
    bool positionalLights = false;
    bool dotProduct3 = false;    // the dot-product-3 texture operation
    float maxPointSize = 0;
    int vertexShaderMajor = 0;
    int vertexShaderMinor = 0;
};

/// One device the toolkit may create.
struct CandidateDevice {
    VertexProcessing processing = VertexProcessing::Software;
    DeviceCaps caps;
};

/// The display adapter as the toolkit sees it: its description and the capabilities of
/// its own (hardware) vertex processing and rasterization.
struct AdapterDescription {
    std::string description;
    DeviceCaps hardware;
};

/// The description our software device reports for itself.
inline constexpr std::string_view kSoftwareAdapterName = "Tunnelux Software Rasterizer";

/// Capabilities by adapter description: parts whose description contains "INTEL" or
/// "SIS" (any letter case) are treated as the weak integrated chips they usually are
/// (no vertex shaders, no hardware lights, point size 0); anything else, our own
/// software rasterizer included, gets the full set.
AdapterDescription describeAdapter(std::string_view description);

/// The devices to try, in order: hardware, mixed, software vertex processing. The
/// mixed device reports the hardware's caps; the software one the hardware's
/// rasterization caps with lights and vertex shader 1.1 done in software.
std::vector<CandidateDevice> candidateDevices(const AdapterDescription& adapter);

/// True when `device` meets requirement level `level` (0 or 2; other levels are
/// treated as 0 below 2 and as 2 from 2 up).
bool meetsRequirement(const CandidateDevice& device, int level);

/// Picks the first candidate that meets `level`; false when none does.
bool selectDevice(const AdapterDescription& adapter, int level, CandidateDevice& chosen);

}  // namespace tunnelux
