// A random source that replays given draws, for tests of the scene's arithmetic.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "random_source.h"

namespace tunnelux {

/// Returns the scripted draws in order, then repeats the last one; counts the draws.
class ScriptedRandom final : public RandomSource {
public:
    explicit ScriptedRandom(std::vector<int> draws) : draws_(std::move(draws)) {}
    int next() override {
        int v = draws_.empty() ? 0 : draws_[std::min(used, draws_.size() - 1)];
        ++used;
        return v;
    }
    size_t used = 0;

private:
    std::vector<int> draws_;
};

}  // namespace tunnelux
