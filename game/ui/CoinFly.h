// The coin-fly animation of the result menus: the coins of a booking leave a start point in pieces,
// scatter a little, fly to the wallet counter and land there one after another. The amounts of the
// pieces always add up to the coins booked.
#pragma once

#include "engine/core/Engine.h"

#include <functional>
#include <vector>

namespace Wrenfold::Brimstack::UI {

class CoinFly {
  public:
    struct Piece {
        int index = 0;   // 1-based; piece k leaves k steps after the start
        int amount = 0;  // coins it carries
        bool sound = false;
        bool last = false;
    };
    struct Timings {
        float step = 0.0195f;        // delay per piece index
        float scatter = 0.195f;      // the first move, to a random point near the start
        float fly = 0.3f;            // the second move, to the end point
        float completeDelay = 1.0f;  // after the last piece lands (real time)
    };
    // The chest menu's slower flight.
    static Timings ChestTimings() { return {0.025f, 0.25f, 0.5f, 0.1f}; }

    // The most pieces one flight makes, however many coins it books.
    static constexpr int MaxPieces = 200;
    // Pieces of 10 coins (25 above 1500 coins, more when 25 would need over MaxPieces pieces), the
    // remainder in a last piece of its own.
    static std::vector<Piece> Pieces(int coins);

    struct Flight {
        const engine::GameObject* coinPrefab = nullptr;
        engine::Transform* parent = nullptr;  // the pieces' parent
        engine::Vec3 from{0.0f};
        engine::Vec3 to{0.0f};
        Timings timings;
        std::function<void(int)> onTakeOff;  // a piece carrying this many coins leaves
        std::function<void(int)> onLand;     // a piece carrying this many coins lands
        std::function<void()> onComplete;
    };
    // Spawns the pieces of `coins` and flies them; the completion is bound to owner. With no coins the
    // completion follows at once (after its delay).
    static void Play(engine::Behaviour& owner, int coins, Flight flight);
};

}  // namespace Wrenfold::Brimstack::UI
