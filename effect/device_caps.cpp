/*
 * Derives assumed capabilities from an adapter's description text and picks the first candidate
 * device that meets a requirement level. The hardware itself is not queried. selectDevice walks
 * the list from candidateDevices and tests each entry with meetsRequirement, so the list order is
 * the order of preference.
 */
#include "device_caps.h"

#include <cctype>

namespace tunnelux {
namespace {

// word must be in upper case, because only text is converted: "SiS" in a description matches
// "SIS".
bool containsNoCase(std::string_view text, std::string_view word) {
    std::string upper(text);
    // toupper is undefined for negative values, hence the cast to unsigned char.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper.find(word) != std::string::npos;
}

}  // namespace

AdapterDescription describeAdapter(std::string_view description) {
    AdapterDescription a;
    a.description = std::string(description);
    DeviceCaps& c = a.hardware;
    c.srcBlendOne = c.destBlendOne = true;
    c.dotProduct3 = true;
    if (containsNoCase(description, "INTEL") || containsNoCase(description, "SIS")) {
        c.maxPrimitiveCount = 65535;
        c.directionalLights = c.positionalLights = false;
        c.maxPointSize = 0;
        c.vertexShaderMajor = c.vertexShaderMinor = 0;
    } else {
        c.maxPrimitiveCount = 1048575;
        c.directionalLights = c.positionalLights = true;
        c.maxPointSize = 64;
        c.vertexShaderMajor = 1;
        c.vertexShaderMinor = 1;
    }
    return a;
}

std::vector<CandidateDevice> candidateDevices(const AdapterDescription& adapter) {
    CandidateDevice software{VertexProcessing::Software, adapter.hardware};
    // maxPointSize keeps the hardware's value, which may be 0.
    software.caps.directionalLights = software.caps.positionalLights = true;
    software.caps.vertexShaderMajor = 1;
    software.caps.vertexShaderMinor = 1;
    return {{VertexProcessing::Hardware, adapter.hardware}, {VertexProcessing::Mixed, adapter.hardware}, software};
}

bool meetsRequirement(const CandidateDevice& device, int level) {
    const DeviceCaps& c = device.caps;
    if (!c.srcBlendOne || !c.destBlendOne || c.maxPrimitiveCount < 8192) return false;
    if (level < 2) return true;
    if (!c.directionalLights || !c.positionalLights || !c.dotProduct3 || c.maxPrimitiveCount < 16384) return false;
    // Software processing is accepted before the point size and shader tests, so a point size of 0
    // does not rule it out.
    if (device.processing == VertexProcessing::Software) return true;
    // The minor version counts only when the major is 1, so 2.0 passes as well.
    bool shader11 = c.vertexShaderMajor > 1 || (c.vertexShaderMajor == 1 && c.vertexShaderMinor >= 1);
    return c.maxPointSize > 0 && shader11;
}

bool selectDevice(const AdapterDescription& adapter, int level, CandidateDevice& chosen) {
    // At level 2 an "INTEL" adapter fails as hardware and mixed for lack of lights, then passes as
    // software since 65535 primitives exceed 16384. Other adapters stop at hardware.
    for (const CandidateDevice& d : candidateDevices(adapter))
        if (meetsRequirement(d, level)) {
            chosen = d;
            return true;
        }
    // chosen is left untouched here.
    return false;
}

}  // namespace tunnelux
