// effect_render: renders frames of the tunnel scene into PNG files through the
// memory-frame path; needs no display.
//
//   effect_render [--time SECONDS] [--frames N] [--fps RATE] [--size WxH] [--seed N]
//                 [--out PREFIX]
//
// The scene runs from application time 0 at RATE frames per second (so the sprites and
// the glow have their history); frames from SECONDS on are written as PREFIX_NNNN.png.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "png_writer.h"
#include "tunnel_scene.h"

namespace {

struct Options {
    double time = 3.0;
    int frames = 1;
    double fps = 50;
    int width = 320;
    int height = 200;
    unsigned seed = 1;
    std::string out = "tunnel";
};

bool parse(int argc, char** argv, Options& o) {
    // Options come in pairs: a name, then its value.
    for (int i = 1; i < argc; i += 2) {
        std::string a = argv[i];
        if (i + 1 >= argc) return false;
        const char* v = argv[i + 1];
        if (a == "--time") o.time = std::atof(v);
        else if (a == "--frames") o.frames = std::atoi(v);
        else if (a == "--fps") o.fps = std::atof(v);
        else if (a == "--seed") o.seed = static_cast<unsigned>(std::strtoul(v, nullptr, 10));
        else if (a == "--out") o.out = v;
        else if (a == "--size") {
            if (std::sscanf(v, "%dx%d", &o.width, &o.height) != 2) return false;
        } else return false;
    }
    return o.frames > 0 && o.fps > 0 && o.time >= 0 && o.width > 0 && o.height > 0 && o.width <= 4096 &&
           o.height <= 4096;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: effect_render [--time SECONDS] [--frames N] [--fps RATE] [--size WxH] [--seed N] "
                     "[--out PREFIX]\n");
        return 2;
    }
    tunnelux::ManualTimeSource time;
    tunnelux::CountingSleeper sleeper;
    tunnelux::TunnelScene scene;
    scene.setTimeSource(&time);
    scene.setSleeper(&sleeper);
    scene.seedRandom(o.seed);
    bool ok = scene.configure() &&
              scene.createDevice(o.width, o.height, tunnelux::describeAdapter(tunnelux::kSoftwareAdapterName));
    for (const std::string& line : scene.log()) std::fprintf(stderr, "effect_render: %s\n", line.c_str());
    if (!ok) return 1;
    int written = 0;
    for (long frame = 0; written < o.frames; ++frame) {
        time.set(static_cast<double>(frame) / o.fps);
        if (!scene.renderFrame()) {
            std::fprintf(stderr, "effect_render: frame %ld failed to render\n", frame);
            return 1;
        }
        if (time.nowSeconds() + 1e-9 < o.time) continue;
        char name[32];
        std::snprintf(name, sizeof name, "_%04d.png", written);
        std::string path = o.out + name;
        if (!tunnelux_tools::writePng(scene.device()->frame(), path)) {
            std::fprintf(stderr, "effect_render: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s  t=%.3f  %s\n", path.c_str(), time.nowSeconds(), scene.counterText().c_str());
        ++written;
    }
    return 0;
}
