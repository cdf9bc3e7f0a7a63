// Whether a level's fuel can last: the start fuel and every fuel can's refill against what a car
// burns driving the route (start, checkpoints, final ramp) at the speed limit. The content checker
// refuses a level whose budget falls short.
#pragma once

#include <string>

namespace Wrenfold::Brimstack::LevelSystem {

struct FuelBudget {
    float routeLength = 0;  // metres
    float startFuel = 0;
    float refills = 0;  // sum over the level's fuel cans
    int cans = 0;
    float needed = 0;  // fuel burnt over the route at the speed limit
    float dryAt = -1;  // metres along the route where the tank runs dry before the next can; -1 never

    // Bonus levels burn nothing (needed 0) and last whatever their cans.
    bool Lasts() const { return routeLength > 0 && startFuel + refills >= needed && dryAt < 0; }
    std::string Describe() const;

    // The budget of the active scene's level; empty (needed 0) without a player car or a route.
    static FuelBudget OfActiveScene();
};

}  // namespace Wrenfold::Brimstack::LevelSystem
